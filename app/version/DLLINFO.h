#pragma once
// The module information window: what an ELF file or a kernel module says about itself, its
// package and its mapping, read-only, in the version window's manner. Opened modally by the
// version window's opening protocol for files that have no Windows version resource.
#include <QDialog>
#include <QString>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv {

struct ModuleInformation;

class DLLINFO : public QDialog {
    Q_OBJECT
public:
    explicit DLLINFO(QWidget* parent = nullptr);

    // Reads the file named by PendingPath and fills the window; sets LoadSucceeded.
    void Form_Load();

    QLabel* lblTitle;
    QGroupBox* fraInfo;
    QLabel* lblProblem;
    QLabel* lblList;
    QListWidget* lstItems;
    QPushButton* cmdOkay;
    // One read-only box a fact, named "txt" and its caption's letters ("txtSONAME").
    std::vector<QLineEdit*> values;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill(const ModuleInformation& info);
};

// The value box's name for a caption: "Build ID:" gives "txtBuildID".
QString InfoBoxName(const QString& caption);

// Hourglass, PendingPath = path, load, show modally, normal pointer; whether it was shown.
bool ShowModuleInfoWindow(const QString& path, QWidget* parent = nullptr);

}  // namespace kv
