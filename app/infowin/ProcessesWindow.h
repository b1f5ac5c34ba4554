#pragma once
// The window of the processes that map one module: process id, user, command line and the path
// through which each maps it, found by the file's device and inode; below them, apart, those
// that map it only as data, which are not its users. Refresh scans again. Opened modally from
// the current list's Actions menu (Processes Using...).
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kv {

class ProcessesWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProcessesWindow(QWidget* parent = nullptr);

    // Scans for the processes that map the module at path (its real bytes).
    void Form_Load(const std::string& path);

    QLabel* lblTitle;
    QTreeWidget* lstProcesses;
    QLabel* lblDataOnly;
    QTreeWidget* lstDataOnly;  // shown with its label only when some process maps it as data
    QLabel* lblCount;
    QPushButton* cmdRefresh;
    QPushButton* cmdOkay;

private:
    void cmdRefresh_Click();

    std::string path_;
};

// Hourglass, scan, show modally, normal pointer.
void ShowProcessesWindow(const std::string& path, QWidget* parent = nullptr);

}  // namespace kv
