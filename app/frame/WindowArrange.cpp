/*
 * Works out window positions by arithmetic alone and moves nothing itself. Each function returns
 * one entry per window in input order, so the caller can match results to windows by index; no
 * windows give an empty result.
 */
#include "WindowArrange.h"

#include <algorithm>
#include <cmath>

namespace kv {

std::vector<QRect> CascadeLayout(QSize area, int count, QSize designed, int step) {
    std::vector<QRect> out;
    if (count <= 0) return out;
    out.reserve(static_cast<size_t>(count));
    const int others = (count - 1) * step;
    // For an area of 800x600, three windows and step 20, this gives 760x560, and the third, at
    // (40, 40), ends at (800, 600). The area is applied last, so it wins over a larger designed
    // size.
    const QSize shown = (area - QSize(others, others)).expandedTo(designed).boundedTo(area);
    int run = 0;
    for (int i = 0; i < count; ++i) {
        QPoint at(run * step, run * step);
        if (at.x() + shown.width() > area.width() || at.y() + shown.height() > area.height()) {
            run = 0;
            at = QPoint(0, 0);
        }
        out.emplace_back(at, shown);
        ++run;
    }
    return out;
}

std::vector<QRect> TileLayout(QSize area, int count, int minWidth) {
    std::vector<QRect> out;
    if (count <= 0) return out;
    // Five windows give a square of 3. With width 1000 and minWidth 200, fit is 5 but is held to 3
    // columns, making 2 rows: three windows 333 wide, then two 500 wide.
    const int square = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int fit = minWidth > 0 ? std::max(1, area.width() / minWidth) : square;
    const int columns = std::clamp(fit, 1, square);
    const int rows = (count + columns - 1) / columns;
    const int height = area.height() / rows;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int inRow = row == rows - 1 ? count - row * columns : columns;
        const int width = area.width() / inRow;
        out.emplace_back((i % columns) * width, row * height, width, height);
    }
    return out;
}

std::vector<QPoint> IconLayout(QSize area, const std::vector<QSize>& icons) {
    std::vector<QPoint> out;
    out.reserve(icons.size());
    int x = 0;
    int bottom = area.height();  // the bottom edge of the row being filled
    int rowHeight = 0;
    for (const QSize& icon : icons) {
        // The test for x > 0 keeps an icon wider than the area in the row it starts, instead of
        // leaving an empty row below it.
        if (x > 0 && x + icon.width() > area.width()) {
            bottom -= rowHeight;
            x = 0;
            rowHeight = 0;
        }
        out.emplace_back(x, bottom - icon.height());
        x += icon.width();
        rowHeight = std::max(rowHeight, icon.height());
    }
    return out;
}

}  // namespace kv
