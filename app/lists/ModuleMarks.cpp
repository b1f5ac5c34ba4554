/*
 * Writes and reads the mark field that follows a row's seven fields, and words the tooltip it
 * leads to. MarkField builds the text and ReadModuleMark finds its key in kModuleMarks, where a
 * mark's value is its index. ModuleMarkTip joins the two ends: it reads the mark from the row,
 * then calls that entry's tip function.
 */
#include "ModuleMarks.h"

#include "GridModel.h"
#include "ListColumns.h"

namespace kv {

namespace {

// The col-th TAB-separated field of a row; empty when it has fewer.
QStringView FieldOf(QStringView row, size_t col) {
    qsizetype from = 0;
    for (size_t i = 0; i < col; ++i) {
        const qsizetype tab = row.indexOf(u'\t', from);
        if (tab < 0) return {};
        from = tab + 1;
    }
    const qsizetype end = row.indexOf(u'\t', from);
    // A length of -1 takes the rest of the row, for a last field with no TAB after it.
    return row.mid(from, end < 0 ? -1 : end - from);
}

// The key of a mark field and its detail.
struct MarkParts {
    // Both are views into the caller's text and hold no copy, so they must not outlive it.
    QStringView key;
    QStringView detail;
};
MarkParts PartsOf(QStringView field) {
    const qsizetype blank = field.indexOf(u' ');
    // Only the first blank splits, so a detail may itself hold blanks.
    if (blank < 0) return {field, {}};
    return {field.left(blank), field.mid(blank + 1)};
}

}  // namespace

QString ReplacedTip(QStringView usage, QStringView detail) {
    // The usage "0003" gives 3; text that is not a number gives 0.
    const int processes = usage.trimmed().toInt();
    QString tip =
        QStringLiteral("Replaced since it was loaded: ") +
        (processes == 1 ? QStringLiteral("1 process still runs this copy.")
                        : QStringLiteral("%1 processes still run this copy.").arg(processes));
    if (!detail.isEmpty()) tip += QStringLiteral("\nReplaced by version %1.").arg(detail);
    return tip + QStringLiteral("\nActions > Processes Running Replaced Code... names them.");
}

QString ModifiedTip(QStringView, QStringView detail) {
    return QStringLiteral("Modified on disk: differs from the sum %1 recorded.").arg(detail);
}

QString MarkField(ModuleMark mark, QStringView detail) {
    if (mark == kNoMark) return {};
    QString field = QString::fromUtf16(kModuleMarks[mark].key);
    if (detail.isEmpty()) return field;
    field += u' ';
    // A TAB or line break left in the detail would end the field or the row early.
    for (const QChar c : detail) field += c.unicode() < 0x20 || c.unicode() == 0x7F ? u'?' : c;
    return field;
}

uint8_t ReadModuleMark(QStringView field) {
    const QStringView key = PartsOf(field).key;
    for (size_t mark = 1; mark < kModuleMarks.size(); ++mark) {
        if (key == QStringView(kModuleMarks[mark].key)) return static_cast<uint8_t>(mark);
    }
    return kNoMark;
}

QStringView MarkFieldOf(QStringView row) {
    return FieldOf(row, kListColumns);
}

QString ModuleMarkTip(QStringView row) {
    const QStringView field = MarkFieldOf(row);
    const uint8_t mark = ReadModuleMark(field);
    // The entry for kNoMark has a null tip function, so this return must come before the call.
    if (mark == kNoMark) return {};
    return kModuleMarks[mark].tip(FieldOf(row, kUsageColumn), PartsOf(field).detail);
}

void ReadMarksOfRows(GridModel& grid) {
    grid.SetMarkReader(&ReadModuleMark);
}

}  // namespace kv
