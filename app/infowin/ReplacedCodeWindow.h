#pragma once
// The window of the processes that run replaced code (a library or program deleted or replaced
// since they mapped it), grouped by their service as kvlist stale groups them: each unit with
// the command that restarts it, its processes, and each one's replaced files with their package
// and versions. The selected unit's command stands in a box to select and copy; Kelvane never
// restarts anything itself. Refresh walks again. Opened modally from the current list's Actions
// menu (Processes Running Replaced Code...).
#include <QDialog>

#include "ReplacedCode.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kv {

class ReplacedCodeWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReplacedCodeWindow(QWidget* parent = nullptr);

    // Shows a report: the program walks the system (cmdRefresh_Click), tests may give one.
    void ShowReport(const StaleReport& report);
    void cmdRefresh_Click();

    // One top-level item a unit, its processes below it, their replaced files below them; each
    // item holds its unit's restart command in Qt::UserRole of column 0.
    QTreeWidget* lstUnits;
    QLineEdit* txtRestart;  // the restart command of the selected item's unit
    QPushButton* cmdCopy;   // copies it to the clipboard
    QLabel* lblCount;       // how many processes, the kernel, processes not read
    QPushButton* cmdRefresh;
    QPushButton* cmdOkay;

private:
    void lstUnits_Change();
    void cmdCopy_Click();
};

// Hourglass, walk, show modally, normal pointer.
void ShowReplacedCodeWindow(QWidget* parent = nullptr);

}  // namespace kv
