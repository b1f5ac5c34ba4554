#pragma once
// How wide a list grid's columns stand. Each column has its designed width; Name and Path widen
// to show their longest texts whole while the view has blank room for them, sharing it when it
// is short; a width the user dragged holds in every list grid laid out after it, for the rest of
// the run (nothing is kept between runs). All widths in twips, in kColumns order.
#include <array>

#include "ListColumns.h"

namespace kv {

class ModuleList;

using ColumnWidths = std::array<int, kListColumns>;

// The designed widths: each column's count of "M" in the window's font, a column of numbers
// at least as wide as its digits in the grid's font.
ColumnWidths DesignedWidths(const ModuleList& window);

// What Name and Path need to show every cell of the window's grid whole, in its font, measured
// on the few longest cells of each (0 for the other columns and for an empty column).
ColumnWidths ContentWidths(ModuleList& window);

// The widths in a view viewTwips wide: a dragged width (above 0) where the user set one, else the
// designed width; then Name and Path, unless dragged, take what they need beyond it out of the
// room the others leave, the one that needs less first, each never more than an equal share of
// what is left while the other needs more.
ColumnWidths FitColumnWidths(const ColumnWidths& designed, const ColumnWidths& content,
                             const ColumnWidths& dragged, int viewTwips);

// The widths the user dragged in this run (0: none), and recording one.
const ColumnWidths& DraggedWidths();
void RememberDraggedWidth(int col, int twips);
void ForgetDraggedWidths();

// Sets the window's grid widths to FitColumnWidths of its designed widths, content and the
// run's dragged widths.
void FitListColumns(ModuleList& window, const ColumnWidths& content, int viewTwips);

}  // namespace kv
