#pragma once
// The print options dialog: print the entire list, or only the rows the type filter displays.
// Shown modally by the print command before a list (not a comparison) is printed.
#include <QDialog>
#include <QString>
#include <array>
#include <optional>

class QFrame;
class QPushButton;
class QRadioButton;

namespace kv {

class DLLPDlg : public QDialog {
    Q_OBJECT
public:
    explicit DLLPDlg(QWidget* parent = nullptr);

    // Centres the dialog over the frame, on the screen, with "Print entire list" selected.
    void Form_Load();

    // The results, read once the dialog is closed: whether Okay closed it, and the scope then
    // ("ALL" or "DISPLAYED").
    bool Accepted() const { return accepted_; }
    QString Scope() const { return scope_; }

    QFrame* Frame3D1;
    std::array<QRadioButton*, 2> optPrint{};
    QPushButton* cmdOkay;
    QPushButton* cmdCancel;

public slots:
    // Escape and every other way of closing the dialog cancel it.
    void reject() override;

private:
    void cmdOkay_Click();
    void cmdCancel_Click();

    bool accepted_ = false;
    QString scope_;
};

// Shows the print options dialog modally over the frame: the scope chosen, nothing when
// cancelled.
std::optional<QString> ChoosePrintScope();

}  // namespace kv
