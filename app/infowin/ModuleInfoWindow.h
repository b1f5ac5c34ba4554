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

class ModuleInfoWindow : public QDialog {
    Q_OBJECT
public:
    explicit ModuleInfoWindow(QWidget* parent = nullptr);

    // Reads the file at path (its real bytes) and fills the window; a file that cannot be read
    // says so in the window.
    void Form_Load(const QString& path);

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

// Hourglass, load, normal pointer, show modally.
void ShowModuleInfoWindow(const QString& path, QWidget* parent = nullptr);

}  // namespace kv
