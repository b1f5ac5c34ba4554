#pragma once
// The splash window the frame shows for two seconds at an interactive start.
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

namespace kv {

// The project's notice line, on the splash and in the About box.
inline const QString kNoticeLine = QStringLiteral("Copyright \u00A9 2026 The Kelvane developers");

// Seconds from start to now on the timer, which starts again at 0 at midnight: a now below start
// is on the next day.
double TimerElapsed(double start, double now);

// Runs pending events until the timer says seconds have passed, sleeping briefly between rounds
// so that the wait costs no processor time.
void WaitProcessingEvents(double seconds);

class DllLogo : public QWidget {
    Q_OBJECT
public:
    // A window of its own above the frame, without caption or window buttons.
    explicit DllLogo(QWidget* frame);

    // Sizes the window and places it inside the frame, a little above its centre.
    void Form_Load();

    // Controls, named as the form names them.
    QFrame* pnl;
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label2;

private:
    QWidget* frame_;
};

}  // namespace kv
