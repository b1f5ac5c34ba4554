/*
 * Converts between twips and pixels, each axis by its own resolution. The resolution is read from
 * the primary screen on each call, so nothing is cached and results follow a change of screen. The
 * rectangle, size and widget functions are built on the four single-value conversions.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace kv {
namespace {

constexpr double kTwipsPerInch = 1440.0;

// Halves round away from zero. At 96 dpi 7 twips (0.47 pixel) give 0 and 8 twips (0.53) give 1.
int Round(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

double LogicalDpiX() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s && s->logicalDotsPerInchX() > 0 ? s->logicalDotsPerInchX() : 96.0;
}

double LogicalDpiY() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s && s->logicalDotsPerInchY() > 0 ? s->logicalDotsPerInchY() : 96.0;
}

int TwipsPerPixelX() {
    // A whole number, so multiplying by it can drift: at 110 dpi it is 13, making 1000 pixels
    // 13000 twips, where PixelsToTwipsX gives 13091.
    return Round(kTwipsPerInch / LogicalDpiX());
}
int TwipsPerPixelY() {
    return Round(kTwipsPerInch / LogicalDpiY());
}

int TwipsToPixelsX(int twips) {
    return Round(twips * LogicalDpiX() / kTwipsPerInch);
}
int TwipsToPixelsY(int twips) {
    return Round(twips * LogicalDpiY() / kTwipsPerInch);
}
int PixelsToTwipsX(int pixels) {
    return Round(pixels * kTwipsPerInch / LogicalDpiX());
}
int PixelsToTwipsY(int pixels) {
    return Round(pixels * kTwipsPerInch / LogicalDpiY());
}

QRect TwipsToPixels(int left, int top, int width, int height) {
    // Position and size are rounded separately, so the right edge can differ from the converted
    // sum: at 96 dpi left 7 and width 7 both give 0, though 14 twips give 1.
    return QRect(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width),
                 TwipsToPixelsY(height));
}

QSize TwipsToPixels(QSize twips) {
    return QSize(TwipsToPixelsX(twips.width()), TwipsToPixelsY(twips.height()));
}

QRect PixelsToTwips(const QRect& pixels) {
    return QRect(PixelsToTwipsX(pixels.left()), PixelsToTwipsY(pixels.top()),
                 PixelsToTwipsX(pixels.width()), PixelsToTwipsY(pixels.height()));
}

void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left, top, width, height));
}

void MoveTwips(QWidget* w, int left, int top) {
    w->move(TwipsToPixelsX(left), TwipsToPixelsY(top));
}

QSize ScreenTwips() {
    const QScreen* s = QGuiApplication::primaryScreen();
    const QSize px = s ? s->geometry().size() : QSize(1024, 768);
    return QSize(PixelsToTwipsX(px.width()), PixelsToTwipsY(px.height()));
}

}  // namespace kv
