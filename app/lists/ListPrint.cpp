#include "ListPrint.h"

#include "GridModel.h"
#include "ListStore.h"
#include "MessageBox.h"
#include "MousePointer.h"
#include "PathText.h"
#include "Printer.h"
#include "SavedListFile.h"

namespace kv {
namespace {

// The columns printed whole stand next to each other, from kFirstWhole up to the column
// kAfterWhole that follows them, in the same place for every kind of list.
constexpr size_t WholeFrom(size_t i, bool whole) {
    while (i < kColumns.size() && kColumns[i].printedWhole != whole) ++i;
    return i;
}
constexpr size_t kFirstWhole = WholeFrom(0, true);
constexpr size_t kAfterWhole = WholeFrom(kFirstWhole, false);
static_assert(kAfterWhole < kColumns.size() && WholeFrom(kAfterWhole, true) == kColumns.size());
static_assert([] {
    for (size_t i = kFirstWhole; i <= kAfterWhole; ++i) {
        if (kColumns[i].list.first != kColumns[i].compare.first) return false;
    }
    return true;
}());

// Whether a field printed whole is wider than its column.
bool TooWide(const QStringList& fields) {
    for (size_t i = kFirstWhole; i < kAfterWhole; ++i) {
        if (TrimSpaces(fields[static_cast<qsizetype>(i)]).size() > kColumns[i].list.Width())
            return true;
    }
    return false;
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

int PrintRows(ModuleList& window, const QString& scope) {
    if (scope == kScopeDisplayed) {
        const GridModel& grid = window.Grid();
        if (ShowsNoRow(grid)) return 0;
        for (int row = 1; row < grid.Rows(); ++row) {
            if (const int error = Print(FormatGridRow(grid, row))) return error;
        }
        return 0;
    }
    const QString kind = window.Tag();
    for (const QString& row : window.BaseRows()) {
        if (const int error = Print(FormatRowForPrint(row, kind))) return error;
    }
    return 0;
}

int PrintLines(ModuleList& window, const QString& scope, const TypeBoxes& ticked) {
    const bool compare = window.Tag() == kKindCompare;
    const QString title = window.Tag() == kKindMain ? window.Title() : window.Caption();
    const QString blank = QStringLiteral(" ");
    QStringList heading{QStringLiteral("List Title: ") + title,
                        QStringLiteral("Description: ") + window.Description()};
    if (!compare) {
        heading << QStringLiteral("Modules listed: ") +
                       (scope == kScopeDisplayed ? ListedTypes(ticked) : kScopeAll);
    }
    heading << blank << kListFileHeader << blank;
    for (const QString& line : heading) {
        if (const int error = Print(line)) return error;
    }
    return PrintRows(window, scope);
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

QString FormatRowForPrint(const QString& row, const QString& kind) {
    QString line = FormatRowForFile(row, kind);
    // A saved list carries a long field's full text after a TAB; the paper keeps the columns.
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0) return line;
    line.truncate(tab);
    // A name or directory may be cut on paper, a number never: a usage or size wider than its
    // column is printed whole and moves the rest of the line on.
    const QStringList fields = row.split(u'\t');
    if (fields.size() < kListColumns || !TooWide(fields)) return line;
    QString printed = line.left(kColumns[kFirstWhole].list.first - 1);
    for (size_t i = kFirstWhole; i < kAfterWhole; ++i) {
        const FileColumn& column = kColumns[i].list;
        printed += TrimSpaces(fields[static_cast<qsizetype>(i)]).leftJustified(column.Width());
        printed += QLatin1StringView(column.after);
    }
    return printed + line.mid(kColumns[kAfterWhole].list.first - 1);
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
