#include "CompareLists.h"

#include <algorithm>
#include <vector>

#include "GridModel.h"
#include "ListGrid.h"
#include "ListStore.h"
#include "ModuleMarks.h"
#include "SortedList.h"

namespace kv {

namespace {

QStringView KeyOf(const QString& row) {
    const qsizetype tab = row.indexOf(u'\t');
    return tab < 0 ? QStringView(row) : QStringView(row).left(tab);
}

// At most 200 characters, never splitting a surrogate pair; a mark field is no shown text and
// stays with its row.
QString Capped(QString row) {
    if (row.size() <= kMaxCompareRowLength) return row;
    const QStringView markField = MarkFieldOf(row);
    const QString mark =
        ReadModuleMark(markField) != kNoMark ? u'\t' + markField.toString() : QString();
    qsizetype end = std::min<qsizetype>(kMaxCompareRowLength, row.size() - mark.size());
    if (row[end - 1].isHighSurrogate()) --end;
    row.truncate(end);
    if (mark.isEmpty()) return row;
    // The fields cut away stay empty, so that the mark field is still the eighth.
    return row + QString(kListColumns - 1 - row.count(u'\t'), u'\t') + mark;
}

bool NoCaseLess(const QString& a, const QString& b) {
    return CompareNoCase(a, b) < 0;
}

// Rows of a section in ascending order without regard to case. They come in their list's
// order, which is that order already unless a file was edited by hand.
void SortSection(std::vector<const QString*>& rows) {
    const auto less = [](const QString* a, const QString* b) { return NoCaseLess(*a, *b); };
    if (!std::is_sorted(rows.begin(), rows.end(), less)) {
        std::stable_sort(rows.begin(), rows.end(), less);
    }
}

struct ChangedPair {
    const QString* older;
    const QString* newer;
};

}  // namespace

void CompareLists(const QStringList& older, const QStringList& newer, QStringList& result) {
    if (older.isEmpty() && newer.isEmpty()) return;
    std::vector<const QString*> added, removed;
    std::vector<ChangedPair> changed;
    qsizetype i = 0, j = 0;
    while (i < older.size() || j < newer.size()) {
        int c = 0;
        if (i >= older.size()) {
            c = 1;
        } else if (j >= newer.size()) {
            c = -1;
        } else {
            c = CompareNoCase(KeyOf(older[i]), KeyOf(newer[j]));
        }
        if (c < 0) {
            removed.push_back(&older[i++]);
        } else if (c > 0) {
            added.push_back(&newer[j++]);
        } else {
            if (older[i] != newer[j]) changed.push_back({&older[i], &newer[j]});
            ++i;
            ++j;
        }
    }
    SortSection(added);
    SortSection(removed);
    const auto pairLess = [](const ChangedPair& a, const ChangedPair& b) {
        return NoCaseLess(*a.older, *b.older);
    };
    if (!std::is_sorted(changed.begin(), changed.end(), pairLess)) {
        std::stable_sort(changed.begin(), changed.end(), pairLess);
    }

    const QString blank = u'\t' + kCompareSeparator;
    result.reserve(result.size() +
                   static_cast<qsizetype>(added.size() + removed.size() + 2 * changed.size() + 5));
    result.append(u'\t' + kAddedHeading);
    for (const QString* row : added) result.append(Capped(*row));
    result.append(blank);
    result.append(u'\t' + kRemovedHeading);
    for (const QString* row : removed) result.append(Capped(*row));
    result.append(blank);
    result.append(u'\t' + kChangedHeading);
    for (const ChangedPair& pair : changed) {
        result.append(Capped(kOlderMark + *pair.older));
        result.append(Capped(kNewerMark + *pair.newer));
    }
}

RowMark MarkOf(QStringView name) {
    if (name.startsWith(kOlderMark)) return RowMark::Older;
    if (name.startsWith(kNewerMark)) return RowMark::Newer;
    return RowMark::None;
}

QString UnmarkedName(const QString& name) {
    if (MarkOf(name) == RowMark::None) return name;
    const qsizetype from = kOlderMark.size();
    return name.mid(name.size() > from && name[from] == u' ' ? from + 1 : from);
}

QString CompareTitle(const QString& olderTitle, const QString& newerTitle) {
    return QStringLiteral("Compare ") + TimeStamp(olderTitle) + kOlderMark +
           QStringLiteral(" -> ") + TimeStamp(newerTitle) + kNewerMark;
}

ListPair OrderByStamp(ModuleList& first, ModuleList& second) {
    if (IsLaterStamp(first.Title(), second.Title())) return {&second, &first};
    return {&first, &second};
}

void MakeComparison(ModuleList& first, ModuleList& second, ModuleList& result) {
    const ListPair pair = OrderByStamp(first, second);
    result.SetTag(kKindCompare);
    CompareLists(pair.older->BaseRows(), pair.newer->BaseRows(), result.BaseRows());
    result.SetFilter(kAllTypes);
    FillListGrid(result);
    SelectGridRow(result.Grid(), 1);
    result.SetCaption(CompareTitle(pair.older->Title(), pair.newer->Title()));
}

}  // namespace kv
