#pragma once
// Printing a list window on the program's printer: three heading lines (two for a comparison),
// the column heading line between blank lines, and one line per row in the 101 columns of a
// saved list file, all rows of the list or those its grid displays.
#include <QString>
#include <functional>
#include <optional>

#include "ListGrid.h"
#include "ModuleList.h"

namespace kv {

class GridModel;

inline const QString kScopeAll = QStringLiteral("ALL");
inline const QString kScopeDisplayed = QStringLiteral("DISPLAYED");

// What the print command needs of the windows.
struct PrintSteps {
    // The print options dialog: the scope chosen, nothing when cancelled.
    std::function<std::optional<QString>()> chooseScope;
    // The frame's type check boxes as they are ticked now.
    std::function<TypeBoxes()> tickedTypes;
    // Repaints the frame's active child, so that nothing of the dialog stays on the screen.
    std::function<void()> repaintActive;
};

// The print command: a comparison is printed whole; any other list after the print options
// dialog, in the scope chosen there, and not at all when it was cancelled. Under the hourglass.
void PrintList(ModuleList& window, const PrintSteps& steps);

// Prints the list in scope ("ALL", or "DISPLAYED" with the types ticked) and ends the document.
// Any error stops the printing, still ends the document (so that what was printed is sent) and
// says "Error N: text". Returns 0 or the error number.
int PrintListBody(ModuleList& window, const QString& scope, const TypeBoxes& ticked);

// The third heading line's types: the ticked codes in their order, joined by ", ".
QString ListedTypes(const TypeBoxes& ticked);

// The printed line of grid row row: its seven cells in the columns of a saved list's row line.
QString FormatGridRow(const GridModel& grid, int row);
// The printed line of a base row of a list of that kind: the 101 columns of its saved line, a
// text too long for its column cut, a usage or size too wide printed whole (the rest moving on).
QString FormatRowForPrint(const QString& row, const QString& kind);

}  // namespace kv
