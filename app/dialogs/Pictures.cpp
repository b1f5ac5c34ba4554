/*
 * Paints the toolbar pictures and window icons with vector calls on transparent pixmaps. Each
 * public picture function hands a drawing routine to Rendered, which makes the pixmap, scales it
 * for the screen and runs the routine in logical coordinates. The routines share small helpers for
 * pages, text lines and layers. Shapes are painted back to front, so the order of calls decides
 * what covers what, and pen and brush stay set on the painter until the next change.
 */
#include "Pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace kv {
namespace {

const QColor kInk(0, 0, 0);
const QColor kPaper(255, 255, 255);
const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kYellow(255, 255, 0);
const QColor kOchre(192, 160, 0);
const QColor kRed(192, 0, 0);
const QColor kGreen(0, 128, 0);

// A transparent square of size logical pixels, with ratio device pixels to each of them.
QPixmap Blank(int size, qreal ratio) {
    // Rounded up so that the drawing is not cut at a fractional ratio: 22 at 1.25 is 27.5 and
    // becomes 28 pixels.
    const int pixels = static_cast<int>(std::ceil(size * ratio));
    QPixmap pixmap(pixels, pixels);
    // With the ratio set on the pixmap, a painter on it works in logical pixels, so the drawing
    // code needs no scaling of its own.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void Pen(QPainter& p, const QColor& color, qreal width = 1.0, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(color, width, style, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
}

// A sheet of paper with a folded top-right corner, at (x, y), w x h.
void Page(QPainter& p, qreal x, qreal y, qreal w, qreal h, bool filled, Qt::PenStyle style) {
    // A page 12 wide gets a fold of 4. The outline cuts the corner off, and the polyline below
    // adds the two edges of the turned-down flap.
    const qreal fold = w / 3.0;
    QPolygonF outline({{x, y}, {x + w - fold, y}, {x + w, y + fold}, {x + w, y + h}, {x, y + h}});
    Pen(p, kInk, 1.0, style);
    p.setBrush(filled ? QBrush(kPaper) : Qt::NoBrush);
    p.drawPolygon(outline);
    p.drawPolyline(QPolygonF({{x + w - fold, y}, {x + w - fold, y + fold}, {x + w, y + fold}}));
}

void PageLines(QPainter& p, qreal x, qreal y, qreal w, qreal h) {
    Pen(p, kNavy);
    // Starts 5 below the top edge and stops short of the bottom one. For y = 1 and h = 16 the
    // lines fall at 6, 8.5, 11 and 13.5; 16 is not below the limit of 16.
    for (qreal ly = y + 5; ly < y + h - 1; ly += 2.5) {
        p.drawLine(QPointF(x + 2, ly), QPointF(x + w - 3, ly));
    }
}

// A white page with lines of text on it.
void LinedPage(QPainter& p, qreal x, qreal y, qreal w, qreal h) {
    Page(p, x, y, w, h, true, Qt::SolidLine);
    PageLines(p, x, y, w, h);
}

// Three flat layers (the module stack) standing at the bottom of the picture.
void Layers(QPainter& p) {
    p.setBrush(kTeal);
    Pen(p, kInk);
    for (int i = 0; i < 3; ++i) {
        // The tops are 13, 16 and 19 and each layer is 2 high, so the stack ends at 21 and the
        // space above 13 is free for the caller's symbol.
        const qreal top = 13.0 + i * 3.0;
        QPolygonF layer({{5, top}, {17, top}, {20, top + 2}, {8, top + 2}});
        p.drawPolygon(layer);
    }
}

void DrawDiskette(QPainter& p) {
    // Body first, then the shutter with its slot, then the label: each covers part of what was
    // painted before it.
    p.setBrush(kNavy);
    Pen(p, kInk);
    p.drawPolygon(QPolygonF({{2, 2}, {18, 2}, {20, 4}, {20, 20}, {2, 20}}));
    p.setBrush(kSilver);
    p.drawRect(QRectF(6, 2, 10, 7));
    p.setBrush(kNavy);
    p.drawRect(QRectF(12, 3, 2, 5));
    p.setBrush(kPaper);
    p.drawRect(QRectF(5, 12, 12, 8));
    Pen(p, kGrey);
    p.drawLine(QPointF(7, 15), QPointF(15, 15));
    p.drawLine(QPointF(7, 17), QPointF(15, 17));
}

void DrawFolder(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(kOchre);
    p.drawPolygon(QPolygonF({{1, 8}, {3, 6}, {8, 6}, {9, 8}, {15, 8}, {15, 19}, {1, 19}}));
    p.setBrush(kYellow);
    // The front of the folder goes over the back, which makes it look open.
    p.drawPolygon(QPolygonF({{1, 19}, {5, 11}, {20, 11}, {15, 19}}));
    // The arrow coming out of the opened folder.
    Pen(p, kGreen, 2.0);
    // drawPath fills with the current brush, even for an open curve; without this the arc would
    // become a yellow patch.
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(10, 9);
    arc.quadTo(12, 2, 18, 3);
    p.drawPath(arc);
    Pen(p, kGreen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({{17, 0}, {21, 3}, {17, 6}}));
}

void DrawPrinter(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(kPaper);
    p.drawRect(QRectF(6, 2, 10, 7));
    p.setBrush(kSilver);
    p.drawPolygon(QPolygonF({{2, 9}, {20, 9}, {20, 17}, {2, 17}}));
    p.setBrush(kGrey);
    p.drawRect(QRectF(4, 17, 14, 2));
    p.setBrush(kPaper);
    // Painted after the grey base, so the printed sheet hangs in front of it.
    p.drawRect(QRectF(6, 13, 10, 7));
    Pen(p, kNavy);
    p.drawLine(QPointF(8, 15), QPointF(14, 15));
    p.drawLine(QPointF(8, 17), QPointF(14, 17));
    p.setBrush(kGreen);
    Pen(p, kGreen);
    p.drawRect(QRectF(16, 11, 2, 1));
}

void DrawTwoPages(QPainter& p, bool enabled) {
    const Qt::PenStyle style = enabled ? Qt::SolidLine : Qt::DotLine;
    Page(p, 1, 1, 12, 16, enabled, style);
    if (enabled) PageLines(p, 1, 1, 12, 16);
    // The pages overlap between x 8 and 13. Enabled, the white fill of the second hides that part
    // of the first; disabled, neither is filled and both dotted outlines show through.
    Page(p, 8, 5, 12, 16, enabled, style);
    if (enabled) PageLines(p, 8, 5, 12, 16);
}

void DrawArrowDown(QPainter& p) {
    Layers(p);
    // Layers leaves its own pen and brush behind, so both are set again before the arrow; the
    // other two symbols over layers do the same.
    Pen(p, kRed);
    p.setBrush(kRed);
    p.drawRect(QRectF(10, 1, 2, 6));
    p.drawPolygon(QPolygonF({{7, 7}, {15, 7}, {11, 11}}));
}

void DrawArrowUp(QPainter& p) {
    Layers(p);
    Pen(p, kGreen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({{7, 5}, {15, 5}, {11, 1}}));
    p.drawRect(QRectF(10, 5, 2, 6));
}

void DrawLightning(QPainter& p) {
    Layers(p);
    Pen(p, kInk);
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF({{13, 0}, {7, 7}, {11, 7}, {7, 13}, {16, 5}, {12, 5}, {16, 0}}));
}

// The drawing in logical pixels, painted at every device pixel of the sharpest screen, so that
// a scaled screen shows it sharp rather than enlarged.
template <typename Draw>
QPixmap Rendered(int size, Draw draw, qreal ratio = PictureRatio()) {
    QPixmap pixmap = Blank(size, ratio);
    QPainter p(&pixmap);
    // At ratio 1 the edges stay hard on whole pixels; smoothing is used only where there are more
    // device pixels to spread it over.
    p.setRenderHint(QPainter::Antialiasing, ratio > 1);
    draw(p);
    return pixmap;
}

}  // namespace

qreal PictureRatio() {
    // Without an application object there is no screen to ask, so the ratio is 1. The
    // application's value is the highest of all its screens.
    return qGuiApp ? std::max<qreal>(1, qGuiApp->devicePixelRatio()) : 1;
}

QPixmap ToolbarPicture(int index, qreal ratio) {
    return Rendered(
        kToolbarPictureSize,
        [index](QPainter& p) {
            switch (index) {
                case 0:
                    DrawDiskette(p);
                    break;
                case 1:
                    DrawFolder(p);
                    break;
                case 2:
                    DrawPrinter(p);
                    break;
                case 3:
                    LinedPage(p, 4, 1, 14, 20);
                    break;
                case 4:
                    DrawTwoPages(p, true);
                    break;
                case 5:
                    DrawArrowDown(p);
                    break;
                case 6:
                    DrawArrowUp(p);
                    break;
                case 7:
                    DrawLightning(p);
                    break;
                default:
                    // An index outside 0 to 7 draws nothing and gives a fully transparent picture
                    // of the usual size.
                    break;
            }
        },
        ratio);
}

QPixmap CompareDisabledPicture() {
    // Same geometry as button 4, so swapping the two pictures does not make the pages jump.
    return Rendered(kToolbarPictureSize, [](QPainter& p) { DrawTwoPages(p, false); });
}

QIcon FrameIcon() {
    return QIcon(Rendered(kIconSize, [](QPainter& p) {
        Pen(p, kInk);
        p.setBrush(kSilver);
        p.drawRect(QRectF(1, 3, 29, 26));
        p.setBrush(kNavy);
        p.drawRect(QRectF(1, 3, 29, 5));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 11, 23, 15));
        Pen(p, kTeal, 2.0);
        // Gives rows at 14, 18 and 22, inside the white area that spans 11 to 26.
        for (int y = 14; y < 25; y += 4) p.drawLine(QPointF(7, y), QPointF(24, y));
    }));
}

QIcon ListIcon() {
    return QIcon(Rendered(kIconSize, [](QPainter& p) {
        Page(p, 4, 1, 22, 29, true, Qt::SolidLine);
        Pen(p, kNavy, 2.0);
        // Five lines, from 10 to 26 in steps of 4; the first lies below the fold, which ends at
        // about 8.3.
        for (int y = 10; y < 28; y += 4) p.drawLine(QPointF(7, y), QPointF(22, y));
    }));
}

QIcon CompareIcon() {
    return QIcon(Rendered(kIconSize, [](QPainter& p) {
        LinedPage(p, 1, 1, 16, 22);
        // Painted second, so it covers the first page's lower right part from x 14 and y 9 on.
        LinedPage(p, 14, 9, 16, 22);
        // The arrow sits in the free lower left corner, under the first page's end at 23 and left
        // of the second page at 14. The shaft is 2 wide; the head goes back to a thin pen so that
        // its tip stays at 14.
        Pen(p, kRed, 2.0);
        p.drawLine(QPointF(5, 27), QPointF(11, 27));
        p.setBrush(kRed);
        Pen(p, kRed);
        p.drawPolygon(QPolygonF({{11, 24}, {14, 27}, {11, 30}}));
    }));
}

}  // namespace kv
