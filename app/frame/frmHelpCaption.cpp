/*
 * Draws the toolbar caption as a window that takes neither focus nor mouse clicks. The constructor
 * fixes font and colours, ShowCaption stores the text and places the window at the pointer, and
 * paintEvent draws from that stored state. WidthFor measures with the same font that paintEvent
 * uses, so the two must stay in step.
 */
#include "frmHelpCaption.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "Twips.h"
#include "WindowPos.h"

namespace kv {

frmHelpCaption::frmHelpCaption(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("frmHelpCaption"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Information only: a click on the part of a button that the caption covers reaches the
    // button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QFont captionFont(QStringLiteral("MS Sans Serif"));
    captionFont.setStyleHint(QFont::SansSerif);
    captionFont.setPointSizeF(8.25);
    setFont(captionFont);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x80));  // &H0080FFFF
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

int frmHelpCaption::WidthFor(const QString& text) const {
    const int twipsPerPixel = TwipsPerPixelX();
    const double textTwips =
        static_cast<double>(QFontMetrics(font()).horizontalAdvance(text)) * twipsPerPixel;
    // The margin is added in twips before rounding: at 15 twips per pixel, a text 100 pixels wide
    // gives (1500 + 120) / 15 = 108.
    return static_cast<int>(std::lround((textTwips + kTextMargin) / twipsPerPixel));
}

void frmHelpCaption::ShowCaption(const QString& text) {
    text_ = text;
    const QPoint pointer = GetCursorPos();
    ShowWindowNoActivate(this,
                         QRect(pointer.x(), pointer.y() + kBelowPointer, WidthFor(text), kHeight));
    // Repaints a caption that is already visible, even if the new text leaves its size unchanged.
    update();
}

// The thin border is the window's outermost pixel; the text stands 30 twips inside it.
void frmHelpCaption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both are
    // reduced to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics metrics(font());
    const int x = 1 + TwipsToPixelsX(kTextAt);
    const int y = 1 + TwipsToPixelsY(kTextAt);
    // drawText takes the baseline, so the ascent is added to put the top of the text at y.
    painter.drawText(x, y + metrics.ascent(), text_);
}

}  // namespace kv
