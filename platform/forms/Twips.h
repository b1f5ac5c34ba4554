#pragma once
// Twips (1/1440 inch) and pixels by the primary screen's logical resolution: 15 twips a pixel at
// 96 dots per inch. Without a screen 96 dots per inch is assumed.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kv {

double LogicalDpiX();
double LogicalDpiY();
int TwipsPerPixelX();  // rounded, e.g. 15 at 96 dpi, 12 at 120 dpi
int TwipsPerPixelY();

int TwipsToPixelsX(int twips);  // to the nearest pixel
int TwipsToPixelsY(int twips);
int PixelsToTwipsX(int pixels);
int PixelsToTwipsY(int pixels);

QRect TwipsToPixels(int left, int top, int width, int height);
QSize TwipsToPixels(QSize twips);
QRect PixelsToTwips(const QRect& pixels);

// Places w (relative to its parent, or on the screen for a window) at a rectangle in twips.
void PlaceTwips(QWidget* w, int left, int top, int width, int height);
void MoveTwips(QWidget* w, int left, int top);

// The screen's size in twips.
QSize ScreenTwips();

}  // namespace kv
