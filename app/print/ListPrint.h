#pragma once
// Printing a list window on the program's printer: three heading lines (two for a comparison),
// the column heading line between blank lines, and one line per row, all rows of the list or
// those its grid displays. The rows stand in the columns of a saved list file, each column
// widened to the widest field printed in it, so that every printed row names its module whole;
// the printer fits the widest line to the page.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "ListColumns.h"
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

// The printed columns' widths in characters, in kColumns order, for rows of a list of kind.
struct PrintColumns {
    QString kind;
    std::array<int, kListColumns> widths{};
    // A whole row line, separators included.
    int LineWidth() const;
};

// Each column as wide as the widest of its trimmed fields in rows, never narrower than its
// column in a saved list's row line of that kind. Rows of fewer than three fields (a
// comparison's section headings) do not count.
PrintColumns PrintedColumns(const RowList& rows, const QString& kind);
// The column heading line: each caption over its column, where the saved file's header line
// puts it over a comparison's column.
QString PrintedHeading(const PrintColumns& columns);
// The printed line of a base row: its trimmed fields in columns, each filled with blanks to its
// width; a row of fewer than three fields as a saved list file writes it.
QString FormatRowForPrint(const QString& row, const PrintColumns& columns);
// The same, in the columns that this one row needs.
QString FormatRowForPrint(const QString& row, const QString& kind);
// The printed line of grid row row, in the columns of a saved list that the row needs.
QString FormatGridRow(const GridModel& grid, int row);

}  // namespace kv
