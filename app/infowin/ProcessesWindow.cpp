/*
 * Lists the processes that have one file mapped, in two tables of the same shape. Form_Load stores
 * the path and runs the same scan as the Refresh button, so the first display and later ones share
 * one way through the code. Each scan yields a single vector, which is split at UserCount: the
 * front part fills the upper table and the remainder the data-only table, which is hidden with its
 * heading when empty.
 */
#include "ProcessesWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "ContextHelp.h"
#include "FormUtil.h"
#include "ModuleWalk.h"
#include "MousePointer.h"
#include "PathText.h"
#include "ProcessUsers.h"

namespace kv {

namespace {

// The widest the command line column may start out, in pixels.
constexpr int kCommandWidth = 380;

// Sorting stays off, so rows keep the order in which they are added.
QTreeWidget* NewProcessList(QWidget* parent, const QString& name) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSortingEnabled(false);
    list->setHeaderLabels({QStringLiteral("Process"), QStringLiteral("User"),
                           QStringLiteral("Command Line"), QStringLiteral("Mapped As")});
    list->header()->setStretchLastSection(true);
    return list;
}

// One row a process and path; a long command line stays in its column (whole as its tooltip),
// so that the path shows.
void FillProcessList(QTreeWidget* list, std::span<const FileUser> users) {
    // Deletes the rows of the previous scan, as this runs again on each refresh.
    list->clear();
    QList<QTreeWidgetItem*> items;
    for (const FileUser& user : users) {
        items.append(new QTreeWidgetItem({QString::number(user.pid), ShownBytes(user.user),
                                          ShownBytes(user.commandLine), ShownBytes(user.path)}));
    }
    list->addTopLevelItems(items);
    // The last column is left out because it stretches over the remaining width.
    for (int column = 0; column < 3; ++column) list->resizeColumnToContents(column);
    // A command column of 700 pixels is cut to 380, while one of 150 stays at 150.
    list->setColumnWidth(2, std::min(list->columnWidth(2), kCommandWidth));
    for (QTreeWidgetItem* item : items) item->setToolTip(2, item->text(2));
}

}  // namespace

ProcessesWindow::ProcessesWindow(QWidget* parent) : QDialog(parent) {
    SetUpReadOnlyWindow(this, QStringLiteral("ProcessesWindow"), QStringLiteral("Processes Using"));
    SetHelpContext(this, kHelpProcessesUsing);
    auto* layout = new QVBoxLayout(this);
    lblTitle = AddTitleLine(this, layout);

    lstProcesses = NewProcessList(this, QStringLiteral("lstProcesses"));
    lstProcesses->setMinimumSize(900, 320);
    layout->addWidget(lstProcesses);

    lblDataOnly = new QLabel(QString::fromLatin1(kDataOnlyHeading), this);
    lblDataOnly->setObjectName(QStringLiteral("lblDataOnly"));
    layout->addWidget(lblDataOnly);
    lstDataOnly = NewProcessList(this, QStringLiteral("lstDataOnly"));
    lstDataOnly->setMinimumSize(900, 120);
    layout->addWidget(lstDataOnly);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    layout->addWidget(lblCount);

    const RefreshButtons buttons = AddRefreshButtons(this, layout);
    cmdRefresh = buttons.refresh;
    cmdOkay = buttons.okay;
    connect(cmdRefresh, &QPushButton::clicked, this, &ProcessesWindow::cmdRefresh_Click);
}

// The path must be stored before cmdRefresh_Click, which reads it from path_. Sizing comes last
// because the scan decides whether the data-only table takes up room.
void ProcessesWindow::Form_Load(const std::string& path) {
    path_ = path;
    lblTitle->setText(ShownBytes(path));
    cmdRefresh_Click();
    adjustSize();
    CenterOverFrame(this);
}

void ProcessesWindow::cmdRefresh_Click() {
    SetMousePointer(vbHourglass);
    std::vector<FileUser> users;
    std::string problem;
    const bool found = FindFileUsers(path_, GetWalkSettings().procRoot, &users, &problem);
    // The split relies on the data-only entries standing behind the others: with 5 entries and a
    // count of 3, the first 3 go to the upper table and the last 2 to the lower.
    const size_t userCount = UserCount(users);
    // A view into users, which must stay unchanged until both tables are filled.
    const std::span<const FileUser> all(users);
    FillProcessList(lstProcesses, all.first(userCount));
    FillProcessList(lstDataOnly, all.subspan(userCount));
    lblDataOnly->setVisible(userCount < users.size());
    lstDataOnly->setVisible(userCount < users.size());
    // When the scan fails, the reason takes the place of the counts.
    lblCount->setText(
        found ? QString::fromStdString(UserCountText(userCount, users.size() - userCount))
              : QString::fromLocal8Bit(problem.c_str()));
    SetMousePointer(vbDefault);
}

void ShowProcessesWindow(const std::string& path, QWidget* parent) {
    // The hourglass is set and reset within Form_Load's scan, so the pointer is normal while the
    // window is open.
    QPointer<ProcessesWindow> window = new ProcessesWindow(parent ? parent : FrameWindow());
    window->Form_Load(path);
    window->exec();
    // The QPointer is null here if the parent's destruction already deleted the window.
    delete window.data();
}

}  // namespace kv
