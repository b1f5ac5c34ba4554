#pragma once
// The version window: the fixed information and the twelve text values of one translation of a
// module file's version resource, with the list of its languages. Opened modally by the list
// windows through ShowVersionWindow.
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "VersionReader.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

struct VersionColumns;

class DLLVER : public QDialog {
    Q_OBJECT
public:
    explicit DLLVER(QWidget* parent = nullptr);

    // Reads the file named by PendingPath and sets LoadSucceeded: false (after its message) when
    // the window is not to be shown.
    void Form_Load();

    QGroupBox* fraFixed;
    QGroupBox* fraString;
    QLabel* lblTitle;
    QPushButton* cmdOkay;
    QLabel* lblFileVersion;
    QLabel* lblProductVersion;
    QLabel* lblFileDateHi;
    QLabel* lblFileDateLo;
    QLabel* lblFileFlags;
    QLabel* lblOperatingSystem;
    QLabel* lblFileType;
    QComboBox* cboLanguage;
    QLabel* lblOriginalFilename;
    QLabel* lblStringFileVersion;
    QLabel* lblInternalName;
    QLabel* lblProductName;
    QLabel* lblStringProductVersion;
    QLabel* lblCompanyName;
    QLineEdit* txtCopyright;
    QLineEdit* txtTrademarks;
    QLineEdit* txtFileDescription;
    QLineEdit* txtPrivateBuild;
    QLineEdit* txtSpecialBuild;
    QLineEdit* txtComments;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildFixedFrame(const VersionColumns& columns);
    void BuildStringFrame(const VersionColumns& columns);
    void FillLanguageList();
    void CentreTitleAndButton();
    void Form_Activate();
    void cmdOkay_Click();
    void cboLanguage_Click(int index);
    void ShowFixedInfo();
    void ShowStringInfo();

    FixedInfoText fixed_;
    VersionStrings strings_;
    std::vector<std::string> names_;
    QString path_;
};

// The opening protocol: hourglass, PendingPath = path, load, show modally when the load
// succeeded, normal pointer. Returns whether the window was shown.
bool ShowVersionWindow(const QString& path, QWidget* parent = nullptr);

}  // namespace kv
