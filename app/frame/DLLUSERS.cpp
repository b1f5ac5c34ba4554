/*
 * Lists, in a modal dialog, the processes that FindFileUsers reports for one file.
 * ShowProcessesWindow creates the dialog and calls Form_Load before exec, because path_ is empty
 * until Form_Load stores it. The first fill and the Refresh button run the same slot, so a refresh
 * repeats the search for path_ and replaces the rows and the count line together.
 */
#include "DLLUSERS.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "FormUtil.h"
#include "ModuleWalk.h"
#include "MousePointer.h"
#include "PathText.h"
#include "ProcessUsers.h"

namespace kv {

namespace {

// Upper limit in pixels for the command line column: content needing 1200 is cut to 380, content
// needing 200 keeps 200.
constexpr int kCommandWidth = 380;

QString Shown(const std::string& bytes) {
    return ShownText(TextFromBytes(bytes));
}

}  // namespace

DLLUSERS::DLLUSERS(QWidget* parent) : QDialog(parent) {
    SetUpReadOnlyWindow(this, QStringLiteral("DLLUSERS"), QStringLiteral("Processes Using"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = AddTitleLine(this, layout);

    lstProcesses = new QTreeWidget(this);
    lstProcesses->setObjectName(QStringLiteral("lstProcesses"));
    lstProcesses->setRootIsDecorated(false);
    lstProcesses->setUniformRowHeights(true);
    lstProcesses->setSortingEnabled(false);
    lstProcesses->setHeaderLabels({QStringLiteral("Process"), QStringLiteral("User"),
                                   QStringLiteral("Command Line"), QStringLiteral("Mapped As")});
    lstProcesses->header()->setStretchLastSection(true);
    lstProcesses->setMinimumSize(900, 320);
    layout->addWidget(lstProcesses);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    layout->addWidget(lblCount);

    auto* buttons = new QHBoxLayout;
    cmdRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdOkay = new QPushButton(QStringLiteral("OK"), this);
    cmdOkay->setObjectName(QStringLiteral("cmdOkay"));
    cmdOkay->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cmdRefresh);
    buttons->addWidget(cmdOkay);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(cmdRefresh, &QPushButton::clicked, this, &DLLUSERS::cmdRefresh_Click);
    connect(cmdOkay, &QPushButton::clicked, this, &QDialog::accept);
}

void DLLUSERS::Form_Load(const std::string& path) {
    path_ = path;
    lblTitle->setText(Shown(path));
    // Needs path_, set above. It also fills the list before adjustSize, and the size must be
    // settled before the window is centred.
    cmdRefresh_Click();
    adjustSize();
    CenterOverFrame(this);
}

void DLLUSERS::cmdRefresh_Click() {
    // No return stands between here and the reset at the end, so a failed search restores the
    // pointer too.
    SetMousePointer(vbHourglass);
    std::vector<FileUser> users;
    std::string problem;
    const bool found = FindFileUsers(path_, GetWalkSettings().procRoot, &users, &problem);
    // Rows are rebuilt whatever found says; a failed search still lists what it put into users,
    // and found only chooses the text of the count line.
    lstProcesses->clear();
    // Kept beside the tree, which owns the items once they are added, so that the tooltip loop can
    // go over them again.
    QList<QTreeWidgetItem*> items;
    for (const FileUser& user : users) {
        items.append(new QTreeWidgetItem({QString::number(user.pid), Shown(user.user),
                                          Shown(user.commandLine), Shown(user.path)}));
    }
    lstProcesses->addTopLevelItems(items);
    // The fourth column is left out because the header stretches its last section over the
    // remaining width.
    for (int column = 0; column < 3; ++column) lstProcesses->resizeColumnToContents(column);
    // A long command line stays in its column (whole as its tooltip), so that the path shows.
    lstProcesses->setColumnWidth(2, std::min(lstProcesses->columnWidth(2), kCommandWidth));
    for (QTreeWidgetItem* item : items) item->setToolTip(2, item->text(2));
    if (!found) {
        lblCount->setText(QString::fromLocal8Bit(problem.c_str()));
    } else {
        lblCount->setText(users.empty()       ? QStringLiteral("No process maps this file")
                          : users.size() == 1 ? QStringLiteral("1 process")
                                              : QStringLiteral("%1 processes").arg(users.size()));
    }
    SetMousePointer(vbDefault);
}

void ShowProcessesWindow(const std::string& path, QWidget* parent) {
    // The parent owns the dialog and may be destroyed while exec runs, taking the dialog with it.
    // The QPointer is then null and the delete below does nothing.
    QPointer<DLLUSERS> window = new DLLUSERS(parent ? parent : FrameWindow());
    window->Form_Load(path);
    window->exec();
    delete window.data();
}

}  // namespace kv
