#pragma once
// The About box: the program's version, its notice and where its source and help are, and the
// system's mode, free memory and free resources as they are when the box opens.
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

class QLabel;
class QPushButton;

namespace kv {

inline const QString kVersionText = QStringLiteral(KELVANE_VERSION);

// Where a box at box goes so that it ends on the screen: moved up, or left, by what it reaches
// past the bottom or right edge.
QPoint FitOnScreen(const QRect& box, const QSize& screen);

// The three figures as the box writes them.
QString ModeText(uint32_t winFlags);     // "Enhanced Mode", "Standard Mode" or "Mode"
QString MemoryText(uint64_t freeBytes);  // " 1234 KB Free" (thousands of bytes)
QString ResourcesText(int freePercent);  // " 87% Free"

class KELVANEA : public QDialog {
    Q_OBJECT
public:
    explicit KELVANEA(QWidget* parent = nullptr);

    void Form_Load();

    // Controls, named as the form names them.
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* lblNotice;
    QLabel* lblSource;
    QLabel* lblHelp;
    QLabel* lblMode;
    QLabel* Label5;
    QLabel* lblMemory;
    QLabel* Label6;
    QLabel* lblResources;
    QPushButton* cmdOkay;

private:
    void cmdOkay_Click();
};

// Shows the About box modally over the frame.
void ShowAboutBox();

}  // namespace kv
