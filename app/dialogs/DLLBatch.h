#pragma once
// The autoload explanation window: how to have Kelvane load libraries when the user logs in.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace kv {

// The explanation, in its nine pieces with CR LF line ends and the examples indented.
QString AutoloadExplanation();

class DLLBatch : public QDialog {
    Q_OBJECT
public:
    explicit DLLBatch(QWidget* parent = nullptr);

    void Form_Load();

    // Controls, named as the form names them.
    QPlainTextEdit* Text1;
    QPushButton* Command1;

private:
    void Command1_Click();
    void FitTextHeight(const QString& text);
};

// Shows the window modally over the frame.
void ShowAutoloadExplanation();

}  // namespace kv
