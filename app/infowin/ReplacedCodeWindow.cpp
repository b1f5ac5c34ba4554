/*
 * Turns a report of processes running replaced code into a tree of units, processes and files, and
 * offers the restart command of the selected row for copying. cmdRefresh_Click gets a report and
 * hands it to ShowReport, which rebuilds the tree and the count text and selects the first unit.
 * The commands travel inside the tree items: UnitItems stores one in each row, and lstUnits_Change
 * reads it back into the text box, from which cmdCopy_Click takes it.
 */
#include "ReplacedCodeWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ContextHelp.h"
#include "FormUtil.h"
#include "MousePointer.h"
#include "PathText.h"
#include "ReplacedCodeText.h"

namespace kv {

namespace {

// Cleans the text before converting it for display; the rows, the restart commands and the count
// lines all pass through here.
QString Shown(const std::string& text) {
    return ShownBytes(CleanedString(text));
}

// The restart command goes into column 0's user data, where lstUnits_Change looks for it. The item
// has no owner until the caller adds it to a parent or to the tree.
QTreeWidgetItem* NewItem(const std::string& text, const std::string& detail,
                         const QString& restart) {
    auto* item = new QTreeWidgetItem({Shown(text), Shown(detail)});
    item->setData(0, Qt::UserRole, restart);
    item->setToolTip(0, item->text(0));
    return item;
}

// A process's item with an item for each of its replaced files.
QTreeWidgetItem* ProcessItem(const StaleProcess& process, const QString& restart) {
    QTreeWidgetItem* item = NewItem(ProcessLine(process), {}, restart);
    // File rows carry their process's command too, so selecting a row at any depth fills the
    // restart box.
    for (const StaleModule& module : process.modules)
        item->addChild(NewItem(module.path, PackageText(module), restart));
    return item;
}

// The units in their order, the processes of each under it, as kvlist stale --by unit lists them.
QList<QTreeWidgetItem*> UnitItems(const StaleReport& report) {
    // Compares each heading only with the one before, so processes of one unit must arrive next to
    // each other. Headings A, A, B give two units, the first with two processes; A, B, A would
    // give three.
    QList<QTreeWidgetItem*> units;
    std::string heading;
    for (const StaleProcess* process : OrderedProcesses(report, "unit")) {
        const QString restart = Shown(RestartCommandOf(*process));
        // The isEmpty test makes the first process open a unit even if its heading is empty and so
        // equals the initial one; without it units.last() would run on an empty list. The unit row
        // takes the command of its first process.
        if (std::string next = UnitHeading(*process); units.isEmpty() || next != heading) {
            heading = std::move(next);
            units.append(NewItem(heading, {}, restart));
        }
        units.last()->addChild(ProcessItem(*process, restart));
    }
    return units;
}

// "2 processes run replaced code.", the kernel's line, and what could not be read.
QString CountText(const StaleReport& report) {
    QStringList lines{Shown(StaleCountText(report.processes.size()))};
    // Kernel and unreadable lines appear only when there is something to say, so a report without
    // them or problems gives a single line.
    if (const std::string kernel = KernelText(report.kernel); !kernel.empty())
        lines << Shown(kernel);
    if (report.unreadable > 0)
        lines << QStringLiteral(
                     "%1 processes of other users could not be read; run as root to "
                     "see them all.")
                     .arg(report.unreadable);
    for (const std::string& problem : report.problems) lines << Shown(problem);
    return lines.join(u'\n');
}

}  // namespace

ReplacedCodeWindow::ReplacedCodeWindow(QWidget* parent) : QDialog(parent) {
    SetUpReadOnlyWindow(this, QStringLiteral("ReplacedCodeWindow"),
                        QStringLiteral("Processes Running Replaced Code"));
    SetHelpContext(this, kHelpReplacedCode);
    auto* layout = new QVBoxLayout(this);

    lstUnits = new QTreeWidget(this);
    lstUnits->setObjectName(QStringLiteral("lstUnits"));
    lstUnits->setUniformRowHeights(true);
    lstUnits->setHeaderLabels({QStringLiteral("Service, Process, File"),
                               QStringLiteral("Package: Running and Installed Version")});
    lstUnits->header()->setStretchLastSection(true);
    lstUnits->setMinimumSize(900, 360);
    layout->addWidget(lstUnits);

    auto* restart = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Restart &command:"), this);
    txtRestart = new QLineEdit(this);
    txtRestart->setObjectName(QStringLiteral("txtRestart"));
    MakeReadOnly(txtRestart);
    // The buddy makes Alt+C, from the label's ampersand, move the focus to the restart box.
    label->setBuddy(txtRestart);
    cmdCopy = new QPushButton(QStringLiteral("Co&py"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    restart->addWidget(label);
    restart->addWidget(txtRestart, 1);
    restart->addWidget(cmdCopy);
    layout->addLayout(restart);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    // Keeps problem texts from being taken for HTML, and the line breaks from CountText as they
    // are.
    lblCount->setTextFormat(Qt::PlainText);
    layout->addWidget(lblCount);

    const RefreshButtons buttons = AddRefreshButtons(this, layout);
    cmdRefresh = buttons.refresh;
    cmdOkay = buttons.okay;
    connect(lstUnits, &QTreeWidget::currentItemChanged, this, &ReplacedCodeWindow::lstUnits_Change);
    connect(cmdCopy, &QPushButton::clicked, this, &ReplacedCodeWindow::cmdCopy_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &ReplacedCodeWindow::cmdRefresh_Click);
}

// Replaces whatever was shown before, so it can be called repeatedly.
void ReplacedCodeWindow::ShowReport(const StaleReport& report) {
    lstUnits->clear();
    lstUnits->addTopLevelItems(UnitItems(report));
    // Expanded before the column is measured, so that the nested rows count towards its width.
    lstUnits->expandAll();
    lstUnits->resizeColumnToContents(0);
    lblCount->setText(CountText(report));
    // Making the first unit current fires currentItemChanged, which fills the restart box.
    if (lstUnits->topLevelItemCount() > 0) {
        lstUnits->setCurrentItem(lstUnits->topLevelItem(0));
    } else {
        // An empty tree may emit no such signal, so the box and the Copy button are updated
        // directly; otherwise a first, empty report would leave Copy enabled.
        lstUnits_Change();
    }
}

void ReplacedCodeWindow::cmdRefresh_Click() {
    SetMousePointer(vbHourglass);
    ShowReport(FindStaleProcesses());
    SetMousePointer(vbDefault);
}

// With no current item, or one without a command, the box is emptied and Copy disabled.
void ReplacedCodeWindow::lstUnits_Change() {
    const QTreeWidgetItem* item = lstUnits->currentItem();
    txtRestart->setText(item ? item->data(0, Qt::UserRole).toString() : QString());
    cmdCopy->setEnabled(!txtRestart->text().isEmpty());
}

void ReplacedCodeWindow::cmdCopy_Click() {
    QApplication::clipboard()->setText(txtRestart->text());
}

void ShowReplacedCodeWindow(QWidget* parent) {
    QPointer<ReplacedCodeWindow> window = new ReplacedCodeWindow(parent ? parent : FrameWindow());
    // The tree is filled before the window is sized, and sized before it is centred. The refresh
    // also restores the pointer, so exec starts with the normal one.
    window->cmdRefresh_Click();
    window->adjustSize();
    CenterOverFrame(window);
    window->exec();
    // Does nothing if the window was already deleted along with its parent, as the QPointer is
    // then null.
    delete window.data();
}

}  // namespace kv
