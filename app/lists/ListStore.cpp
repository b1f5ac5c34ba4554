/*
 * Text and row helpers for the list windows: trimming, cutting stamps from titles and comparing
 * them, copying base rows, and reading a grid's selected or current row. A title is expected to
 * begin with its stamp, which is taken by length and not checked.
 */
#include "ListStore.h"

#include "GridModel.h"
#include "ModuleList.h"

namespace kv {

bool GridClicked = false;
float NextTop = 0;
float NextLeft = 0;

namespace {

// mm-dd-yyyy hh:mm:ss -> yyyymmddhh:mm:ss; parts beyond a short stamp's end are empty.
QString SortableStamp(const QString& stamp) {
    const QString s = TimeStamp(stamp);
    // 01-21-2025 10:15:30 becomes 2025012110:15:30, so that plain text comparison follows time.
    return s.mid(6, 4) + s.mid(0, 2) + s.mid(3, 2) + s.mid(11);
}

}  // namespace

// Strips only the space character; TABs stay, and a text of spaces alone comes out empty.
QString TrimSpaces(QStringView text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == u' ') ++start;
    while (end > start && text[end - 1] == u' ') --end;
    return text.mid(start, end - start).toString();
}

QString TimeStamp(const QString& title) {
    return title.left(kStampLength);
}

bool IsLaterStamp(const QString& a, const QString& b) {
    return SortableStamp(a) > SortableStamp(b);
}

void CopyListRows(ModuleList& destination, ModuleList& source) {
    const RowList rows = source.BaseRows();  // a copy, should both be the same list
    destination.BaseRows().append(rows);
}

SelectedItem SelectedModule(const GridModel& grid) {
    const int row = grid.SelStartRow();
    // Row 0 is the header, so it counts as no selection.
    if (row < 1 || row >= grid.Rows()) return {};
    return {TrimSpaces(grid.TextMatrix(row, kNameColumn)),
            TrimSpaces(grid.TextMatrix(row, kPathColumn))};
}

QString SelectedModuleName(const GridModel& grid) {
    return SelectedModule(grid).name;
}

// Takes the row of the current cell, not the selected row; a TAB follows the last field too.
QString GridRowText(const GridModel& grid) {
    QString text;
    for (int col = 0; col < kListColumns; ++col) {
        text += grid.TextMatrix(grid.Row(), col);
        text += u'\t';
    }
    return text;
}

QString CloseQuestion(const QString& kind, const QString& title) {
    if (kind == kKindCompare)
        return QStringLiteral("Are you sure you want to delete the compare list?");
    return QStringLiteral("Are you sure you want to delete the module list from ") +
           TimeStamp(title) + QStringLiteral("?");
}

}  // namespace kv
