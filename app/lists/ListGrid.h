#pragma once
// The grid of a list window: filling it from rows through a filter, its layout, whole-row
// selection and keyboard movement, and the filter as the frame's six type check boxes show it.
#include <QString>
#include <QStringList>
#include <array>

#include "ModuleList.h"
#include "ModuleTypes.h"

namespace kv {

class GridModel;

// The count text: "57 rows displayed", "1 rows displayed", "0 rows displayed".
QString CountText(int rows);

// Rebuilds grid from the rows that pass filter, in their order, while the grid is hidden and
// in one batch. With none, the grid holds the header and one empty row and is disabled.
// Returns the count text.
QString FillGrid(GridModel& grid, const RowList& rows, const QString& filter);
// The same with the rows' types kept in types, for a list that is filled again.
QString FillGrid(GridModel& grid, const RowList& rows, RowTypes& types, const QString& filter);
// FillGrid of a window's grid from its base rows, their types and its filter, with its count
// text.
void FillListGrid(ModuleList& window);
// FillListGrid again over the same base rows in the same order (after some rows' marks changed):
// the selection, the current cell and the top row stay where they were.
void RefillListGrid(ModuleList& window);

// Sets the window's kind and lays out the seven columns under their headers at their designed
// widths (DesignedWidths: "M"s of the window's font, Size ten digits, Version twenty characters).
void SetupListGrid(GridModel& grid, ModuleList& window, const QString& kind);

// Selects data row n as a whole row, the current cell going to row 0; nothing when n < 1.
void SelectGridRow(GridModel& grid, int n);

// Selects the row of a module by name, spaces trimmed: the first data row that is not before it
// in name order without regard to case, or the last row when every row is. Then topRow becomes
// the first row shown (-1: the selected row), but never below the selected row nor so low that
// the grid, showing visibleRows data rows, would end before its last row.
void SelectModuleRow(GridModel& grid, const QString& name, int topRow, int visibleRows);

// Arrow, page, Home and End keys (Qt key codes, with or without Ctrl) over a grid that shows
// visibleRows data rows at once; sets key to 0 when it handled it. Up and Down move the
// selection a row, scrolling at the edge; Page Up and Page Down move the selection and the view
// a page (the rows shown, less one); Home and End select the first and the last data row and bring
// it into view; Left and Right do nothing (the grid never scrolls sideways by key).
void MoveGridSelection(GridModel& grid, int& key, int visibleRows);

// The window's filter becomes the codes of the checked boxes.
void FilterFromToolbar(ModuleList& window, const TypeBoxes& boxes);
// The boxes that the window's filter checks.
TypeBoxes ShowFilterOnToolbar(const ModuleList& window);

}  // namespace kv
