#include "ListPrint.h"

#include <algorithm>
#include <cstring>

#include "GridModel.h"
#include "ListStore.h"
#include "MessageBox.h"
#include "MousePointer.h"
#include "PathText.h"
#include "Printer.h"
#include "SavedListFile.h"

namespace kv {
namespace {

// The blanks that follow a column, the same in a list's and in a comparison's row line.
int Gap(size_t column) {
    return static_cast<int>(std::strlen(kColumns[column].list.after));
}

// A grid that shows no row holds its header and one empty row.
bool ShowsNoRow(const GridModel& grid) {
    if (grid.Rows() != 2) return false;
    for (int col = 0; col < grid.Cols(); ++col) {
        if (!grid.TextMatrix(1, col).isEmpty()) return false;
    }
    return true;
}

// Paths may carry bytes that are not UTF-8; the paper shows them as the grid does.
int Print(const QString& line) {
    return PrinterPrint(ShownText(line));
}

// The rows in scope: the grid's as it displays them, or the list's base rows.
RowList RowsInScope(ModuleList& window, const QString& scope) {
    if (scope != kScopeDisplayed) return window.BaseRows();
    const GridModel& grid = window.Grid();
    RowList rows;
    if (ShowsNoRow(grid)) return rows;
    rows.reserve(grid.Rows() - 1);
    for (int row = 1; row < grid.Rows(); ++row) rows << grid.RowText(row);
    return rows;
}

// The grid prints in the columns of a saved list, whatever kind of list it shows.
QString PrintedKind(ModuleList& window, const QString& scope) {
    return scope == kScopeDisplayed ? kKindList : window.Tag();
}

int PrintLines(ModuleList& window, const QString& scope, const TypeBoxes& ticked) {
    const RowList rows = RowsInScope(window, scope);
    const PrintColumns columns = PrintedColumns(rows, PrintedKind(window, scope));
    PrinterSetLineColumns(columns.LineWidth());
    const bool compare = window.Tag() == kKindCompare;
    const QString title = window.Tag() == kKindMain ? window.Title() : window.Caption();
    const QString blank = QStringLiteral(" ");
    QStringList heading{QStringLiteral("List Title: ") + title,
                        QStringLiteral("Description: ") + window.Description()};
    if (!compare) {
        heading << QStringLiteral("Modules listed: ") +
                       (scope == kScopeDisplayed ? ListedTypes(ticked) : kScopeAll);
    }
    heading << blank << PrintedHeading(columns) << blank;
    for (const QString& line : heading) {
        if (const int error = Print(line)) return error;
    }
    for (const QString& row : rows) {
        if (const int error = Print(FormatRowForPrint(row, columns))) return error;
    }
    return 0;
}

}  // namespace

QString ListedTypes(const TypeBoxes& ticked) {
    QString out;
    for (int i = 0; i < kTypeCount; ++i) {
        if (!ticked[i]) continue;
        if (!out.isEmpty()) out += QStringLiteral(", ");
        out += kTypeCodes[i];
    }
    return out;
}

int PrintColumns::LineWidth() const {
    int width = 0;
    for (size_t i = 0; i < kColumns.size(); ++i) width += widths[i] + Gap(i);
    return width;
}

PrintColumns PrintedColumns(const RowList& rows, const QString& kind) {
    PrintColumns out;
    out.kind = kind;
    const bool compare = kind == kKindCompare;
    for (size_t i = 0; i < kColumns.size(); ++i)
        out.widths[i] = (compare ? kColumns[i].compare : kColumns[i].list).Width();
    for (const QString& row : rows) {
        const QStringList fields = row.split(u'\t');
        if (fields.size() < 3) continue;  // a section heading of a comparison, or no row
        for (size_t i = 0; i < kColumns.size() && i < static_cast<size_t>(fields.size()); ++i) {
            const qsizetype length = TrimSpaces(fields[static_cast<qsizetype>(i)]).size();
            out.widths[i] = std::max(out.widths[i], static_cast<int>(length));
        }
    }
    return out;
}

QString PrintedHeading(const PrintColumns& columns) {
    QString line;
    int start = 0;  // 0-based, where the column begins on the printed line
    for (size_t i = 0; i < kColumns.size(); ++i) {
        // Each caption keeps its designed place over a comparison's column, moved with it.
        const int at = start + kColumns[i].headingAt - kColumns[i].compare.first;
        line = line.leftJustified(std::max(at, static_cast<int>(line.size()) + (i ? 1 : 0)));
        line += QString::fromUtf16(kColumns[i].caption);
        start += columns.widths[i] + Gap(i);
    }
    return line;
}

QString FormatRowForPrint(const QString& row, const PrintColumns& columns) {
    const QStringList fields = row.split(u'\t');
    if (fields.size() < 3) return FormatRowForFile(row, columns.kind);
    QString line;
    for (size_t i = 0; i < kColumns.size(); ++i) {
        const QString field = i < static_cast<size_t>(fields.size())
                                  ? TrimSpaces(fields[static_cast<qsizetype>(i)])
                                  : QString();
        line += field.leftJustified(columns.widths[i]);
        line += QLatin1StringView(kColumns[i].list.after);
    }
    return line;
}

QString FormatRowForPrint(const QString& row, const QString& kind) {
    return FormatRowForPrint(row, PrintedColumns({row}, kind));
}

QString FormatGridRow(const GridModel& grid, int row) {
    return FormatRowForPrint(grid.RowText(row), kKindList);
}

int PrintListBody(ModuleList& window, const QString& scope, const TypeBoxes& ticked) {
    const int error = PrintLines(window, scope, ticked);
    const int ended = PrinterEndDoc();
    const int failure = error ? error : ended;
    if (failure) {
        // The message never shows under the hourglass.
        SetMousePointer(vbDefault);
        MsgBox(QStringLiteral("Error ") + QString::number(failure) + QStringLiteral(": ") +
               PrinterErrorText(failure));
    }
    return failure;
}

void PrintList(ModuleList& window, const PrintSteps& steps) {
    QString scope = kScopeAll;
    if (window.Tag() != kKindCompare) {
        const std::optional<QString> chosen = steps.chooseScope ? steps.chooseScope() : kScopeAll;
        if (!chosen) return;
        scope = *chosen;
    }
    if (steps.repaintActive) steps.repaintActive();
    const TypeBoxes ticked = steps.tickedTypes ? steps.tickedTypes() : TypeBoxes{};
    SetMousePointer(vbHourglass);
    PrintListBody(window, scope, ticked);
    SetMousePointer(vbDefault);
}

}  // namespace kv
