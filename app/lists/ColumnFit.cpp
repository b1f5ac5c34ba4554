/*
 * Computes list grid column widths in steps: designed widths and measured content go into a pure
 * calculation, and the result is applied to the grid. The dragged widths are one array shared by
 * all windows and read at each layout, so a drag recorded after a layout shows only at the next
 * one. Content is measured separately and passed in, so a caller can lay out again without
 * measuring.
 */
#include "ColumnFit.h"

#include <algorithm>
#include <numeric>

#include "GridModel.h"
#include "ModuleList.h"

namespace kv {
namespace {

// Longer texts than these are rare enough that measuring them covers the widest in any font.
constexpr int kMeasuredCells = 16;
constexpr std::array<size_t, 2> kFittedColumns = {kNameColumn, kPathColumn};

ColumnWidths& Dragged() {
    static ColumnWidths widths{};
    return widths;
}

}  // namespace

ColumnWidths DesignedWidths(const ModuleList& window) {
    const int m = window.MWidthTwips();
    ColumnWidths widths{};
    for (size_t col = 0; col < kColumns.size(); ++col) {
        const int digits = window.CellWidthTwips(QString(kColumns[col].digits, u'0'));
        widths[col] = std::max(kColumns[col].widthInM * m, digits);
    }
    return widths;
}

ColumnWidths ContentWidths(ModuleList& window) {
    ColumnWidths widths{};
    const GridModel& grid = window.Grid();
    for (size_t col : kFittedColumns) {
        const int c = static_cast<int>(col);
        for (int row : grid.LongestRows(c, kMeasuredCells))
            widths[col] = std::max(widths[col], window.CellWidthTwips(grid.TextMatrix(row, c)));
    }
    return widths;
}

ColumnWidths FitColumnWidths(const ColumnWidths& designed, const ColumnWidths& content,
                             const ColumnWidths& dragged, int viewTwips) {
    ColumnWidths widths{};
    for (size_t col = 0; col < widths.size(); ++col)
        widths[col] = dragged[col] > 0 ? dragged[col] : designed[col];
    // Negative when the columns already overfill the view; the loop below is then skipped and no
    // column shrinks.
    int room = viewTwips - std::accumulate(widths.begin(), widths.end(), 0);
    // What each fitted column needs beyond its width, the smaller need served first.
    std::array<size_t, kFittedColumns.size()> order = kFittedColumns;
    const auto need = [&](size_t col) {
        return dragged[col] > 0 ? 0 : std::max(0, content[col] - widths[col]);
    };
    // Smaller need first, so that what it leaves of its share passes to the other: with room 200
    // and needs 50 and 300, the shares are 100 and then 150, giving 50 and 150.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return need(a) < need(b); });
    for (size_t i = 0; i < order.size() && room > 0; ++i) {
        const int share = room / static_cast<int>(order.size() - i);
        const int given = std::min(need(order[i]), share);
        widths[order[i]] += given;
        room -= given;
    }
    return widths;
}

const ColumnWidths& DraggedWidths() {
    return Dragged();
}

void RememberDraggedWidth(int col, int twips) {
    // A column outside the grid is ignored, which keeps the array index valid.
    if (col >= 0 && col < kListColumns) Dragged()[static_cast<size_t>(col)] = twips;
}

void ForgetDraggedWidths() {
    Dragged() = {};
}

void FitListColumns(ModuleList& window, const ColumnWidths& content, int viewTwips) {
    const ColumnWidths widths =
        FitColumnWidths(DesignedWidths(window), content, DraggedWidths(), viewTwips);
    GridModel& grid = window.Grid();
    for (int col = 0; col < kListColumns; ++col) {
        // Columns already at their width are not set again.
        if (grid.ColWidth(col) != widths[static_cast<size_t>(col)])
            grid.SetColWidth(col, widths[static_cast<size_t>(col)]);
    }
}

}  // namespace kv
