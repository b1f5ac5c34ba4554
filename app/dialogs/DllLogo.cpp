/*
 * Builds a borderless splash window and supplies a wait during which the program still handles
 * events. The constructor makes the controls and colours, and Form_Load must follow to give the
 * window its size and position. The wait does not depend on the window; it measures time through
 * TimerElapsed, so it also works across midnight.
 */
#include "DllLogo.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QThread>

#include "Clock.h"
#include "Events.h"
#include "FormUtil.h"
#include "Twips.h"

namespace kv {
namespace {

constexpr int kWidth = 5430;
constexpr int kHeight = 2100;
constexpr double kSecondsPerDay = 24 * 60 * 60;

QLabel* BlueLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0xFF));
    label->setPalette(pal);
    return label;
}

}  // namespace

double TimerElapsed(double start, double now) {
    // Start 86399 and now 1 give -86398, and adding 86400 makes 2 seconds. A single day is added
    // back, so the span measured must be shorter than a day.
    const double elapsed = now - start;
    return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

void WaitProcessingEvents(double seconds) {
    const double start = Timer();
    for (;;) {
        // Events run before the time is tested, so even a wait of 0 handles what is pending once.
        // A slow handler lengthens the wait.
        DoEvents();
        if (TimerElapsed(start, Timer()) >= seconds) return;
        QThread::msleep(10);
    }
}

DllLogo::DllLogo(QWidget* frame)
    : QWidget(frame, Qt::Tool | Qt::FramelessWindowHint), frame_(frame) {
    setObjectName(QStringLiteral("DllLogo"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    pnl = new QFrame(this);
    pnl->setObjectName(QStringLiteral("pnl"));
    pnl->setFrameShape(QFrame::Panel);
    pnl->setFrameShadow(QFrame::Raised);
    pnl->setLineWidth(2);
    pnl->setAutoFillBackground(true);
    QPalette grey = pnl->palette();
    grey.setColor(QPalette::Window, kFormGrey);
    pnl->setPalette(grey);

    Label1 = BlueLabel(QStringLiteral("Kelvane"), pnl, "Label1");
    QFont big(QStringLiteral("Arial"));
    big.setPointSize(30);
    big.setBold(true);
    big.setItalic(true);
    Label1->setFont(big);
    PlaceTwips(Label1, 750, 390, 3705, 675);
    // Starts inside Label1, which ends at 750 + 3705 = 4455; being made later, it lies on top.
    Label3 = BlueLabel(QStringLiteral("(TM)"), pnl, "Label3");
    PlaceTwips(Label3, 4290, 450, 555, 225);
    Label2 = BlueLabel(kNoticeLine, pnl, "Label2");
    PlaceTwips(Label2, 120, 1230, 5235, 285);
}

void DllLogo::Form_Load() {
    // A single border around the white window; the panel fills what is inside it.
    setFixedSize(TwipsToPixels(QSize(kWidth, kHeight)));
    pnl->setGeometry(1, 1, width() - 2, height() - 2);
    // A frame just maximised may not have its new size from the window manager yet; it will fill
    // the screen's free area.
    QRect frame = frame_ ? frame_->geometry() : QRect(QPoint(0, 0), size());
    if (frame_ && (frame_->windowState() & Qt::WindowMaximized)) {
        if (const QScreen* screen = frame_->screen()) frame = screen->availableGeometry();
    }
    // Taken off before halving, so the window rises by half of it: with a frame 800 high, a window
    // of 140 and above at 100, the offset is 280 instead of 330.
    const int above = TwipsToPixelsY(1500);
    move(frame.x() + (frame.width() - width()) / 2,
         frame.y() + (frame.height() - height() - above) / 2);
}

}  // namespace kv
