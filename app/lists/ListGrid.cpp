#include "ListGrid.h"

#include <Qt>
#include <algorithm>

#include "ColumnFit.h"
#include "GridModel.h"
#include "SortedList.h"

namespace kv {

namespace {

void ScrollDown(GridModel& grid, int visibleRows) {
    const int row = grid.SelStartRow();
    if (row >= grid.Rows() - 1) return;
    SelectGridRow(grid, row + 1);
    if (row + 1 > grid.TopRow() + visibleRows - 1) grid.SetTopRow(grid.TopRow() + 1);
}

void ScrollUp(GridModel& grid) {
    const int row = grid.SelStartRow();
    if (row <= 1) return;
    SelectGridRow(grid, row - 1);
    if (row - 1 < grid.TopRow()) grid.SetTopRow(grid.TopRow() - 1);
}

// The view moves a page less one row, so that the row at its edge stays in sight; the selection
// moves as far, stopping at the first or the last data row, and stays in view.
void MovePage(GridModel& grid, int visibleRows, bool down) {
    const int lastRow = grid.Rows() - 1;
    if (lastRow < 1) return;
    const int step = std::max(1, visibleRows - 1);
    const int lowestTop = std::max(1, grid.Rows() - visibleRows + 1);
    int top = std::clamp(grid.TopRow() + (down ? step : -step), 1, lowestTop);
    const int from = std::max(1, grid.SelStartRow());
    const int selected = std::clamp(from + (down ? step : -step), 1, lastRow);
    if (selected < top) top = selected;
    if (selected > top + visibleRows - 1) top = std::max(1, selected - visibleRows + 1);
    SelectGridRow(grid, selected);
    grid.SetTopRow(top);
}

// Home and End: the first or the last data row, brought into view.
void SelectEnd(GridModel& grid, bool last, int visibleRows) {
    const int lastRow = grid.Rows() - 1;
    if (lastRow < 1) return;
    SelectGridRow(grid, last ? lastRow : 1);
    grid.SetTopRow(last ? std::max(1, grid.Rows() - visibleRows) : 1);
}

}  // namespace

QString CountText(int rows) {
    return QString::number(rows) + QStringLiteral(" rows displayed");
}

QString FillGrid(GridModel& grid, const RowList& rows, const QString& filter) {
    RowTypes types;
    return FillGrid(grid, rows, types, filter);
}

QString FillGrid(GridModel& grid, const RowList& rows, RowTypes& types, const QString& filter) {
    grid.SetVisible(false);
    // With every type shown (as a restored list is) no row needs its type. The shown rows share
    // the list's text, and all of the list's rows where the filter hides none of them.
    RowList shown;
    if (FilterShowsAll(filter)) {
        shown = rows;
    } else {
        const TypeBoxes boxes = FilterBoxes(filter);
        const std::vector<TypeIndex>& typeOf = types.Of(rows);
        // Counted first, from the types alone, so that the list is made once at its size.
        const qsizetype count = std::count_if(typeOf.begin(), typeOf.end(),
                                              [&boxes](TypeIndex type) { return boxes[type]; });
        if (count == rows.size()) {
            shown = rows;
        } else {
            shown = RowList::RowsOf(rows, count, [&boxes, &typeOf](qsizetype i) {
                return boxes[typeOf[static_cast<size_t>(i)]];
            });
        }
    }
    grid.SetRows(1);
    const bool any = !shown.isEmpty();
    if (any) {
        grid.AddItems(shown);
    } else {
        grid.SetRows(2);  // the header and one empty row
    }
    grid.SetEnabled(any);
    grid.SetVisible(true);
    return CountText(any ? grid.Rows() - 1 : 0);
}

void FillListGrid(ModuleList& window) {
    window.SetCountText(
        FillGrid(window.Grid(), window.BaseRows(), window.BaseTypes(), window.Filter()));
}

void RefillListGrid(ModuleList& window) {
    GridModel& grid = window.Grid();
    const int row = grid.Row(), col = grid.Col(), top = grid.TopRow();
    const int selStart = grid.SelStartRow(), selEnd = grid.SelEndRow();
    const int selStartCol = grid.SelStartCol(), selEndCol = grid.SelEndCol();
    FillListGrid(window);
    grid.SetSelection(selStart, selEnd, selStartCol, selEndCol);
    grid.SetCurrentCell(row, col);
    grid.SetTopRow(top);
}

void SetupListGrid(GridModel& grid, ModuleList& window, const QString& kind) {
    window.SetTag(kind);
    grid.SetCols(kListColumns);
    const ColumnWidths widths = DesignedWidths(window);
    for (int col = 0; col < kListColumns; ++col)
        grid.SetColWidth(col, widths[static_cast<size_t>(col)]);
    grid.SetCurrentCell(0, 0);
    for (int col = 0; col < kListColumns; ++col)
        grid.SetTextMatrix(0, col, QString::fromUtf16(kColumns[static_cast<size_t>(col)].caption));
}

void SelectGridRow(GridModel& grid, int n) {
    if (n < 1) return;
    grid.SetSelection(n, n, 0, grid.Cols() - 1);
    grid.SetCurrentCell(0, 0);
}

void SelectModuleRow(GridModel& grid, const QString& name, int topRow, int visibleRows) {
    const QString key = name.trimmed();
    const int last = grid.Rows() - 1;  // the last data row
    int found = last;
    for (int r = 1; r <= last; ++r) {
        if (CompareNoCase(grid.TextMatrix(r, 0), key) >= 0) {
            found = r;
            break;
        }
    }
    SelectGridRow(grid, found);
    // The grid's row count, header included, less the rows it shows: the top row that shows
    // the last row at the bottom.
    const int lowestTop = grid.Rows() - visibleRows;
    int top = topRow;
    if (top == -1 || top > found) top = found;
    if (top > lowestTop) top = lowestTop;
    if (top < 1) top = 1;
    grid.SetTopRow(top);
}

void MoveGridSelection(GridModel& grid, int& key, int visibleRows) {
    switch (key) {
        case Qt::Key_Down:
            ScrollDown(grid, visibleRows);
            break;
        case Qt::Key_Up:
            ScrollUp(grid);
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            break;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            MovePage(grid, visibleRows, key == Qt::Key_PageDown);
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            SelectEnd(grid, key == Qt::Key_End, visibleRows);
            break;
        default:
            return;
    }
    key = 0;
}

void FilterFromToolbar(ModuleList& window, const TypeBoxes& boxes) {
    QString filter;
    for (int i = 0; i < kTypeCount; ++i) {
        if (boxes[static_cast<size_t>(i)]) filter += kTypeCodes[static_cast<size_t>(i)];
    }
    window.SetFilter(filter);
}

TypeBoxes ShowFilterOnToolbar(const ModuleList& window) {
    return FilterBoxes(window.Filter());
}

}  // namespace kv
