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
template <typename Row, typename Less>
void SortSection(std::vector<Row>& rows, Less less) {
    if (!std::is_sorted(rows.begin(), rows.end(), less)) {
        std::stable_sort(rows.begin(), rows.end(), less);
    }
}

// A row kept from a feed, which may write its next row into the same string.
QString Kept(const QString& row) {
    return QString(row.constData(), row.size());
}

struct ChangedPair {
    QString older;
    QString newer;
};

struct Sections {
    bool anyRow = false;
    std::vector<QString> added, removed;
    std::vector<ChangedPair> changed;
};

// One pass over both feeds, the rows of each that differ into their sections.
Sections MergeFeeds(const RowFeed& older, const RowFeed& newer) {
    Sections sections;
    const QString* a = older();
    const QString* b = newer();
    sections.anyRow = a != nullptr || b != nullptr;
    while (a != nullptr || b != nullptr) {
        int c = 0;
        if (a == nullptr) {
            c = 1;
        } else if (b == nullptr) {
            c = -1;
        } else {
            c = CompareNoCase(KeyOf(*a), KeyOf(*b));
        }
        if (c < 0) {
            sections.removed.push_back(Kept(*a));
            a = older();
        } else if (c > 0) {
            sections.added.push_back(Kept(*b));
            b = newer();
        } else {
            if (*a != *b) sections.changed.push_back({Kept(*a), Kept(*b)});
            a = older();
            b = newer();
        }
    }
    return sections;
}

}  // namespace

RowFeed FeedOf(const QStringList& rows) {
    return [&rows, next = qsizetype{0}]() mutable {
        return next < rows.size() ? &rows[next++] : nullptr;
    };
}

void CompareLists(const QStringList& older, const QStringList& newer, QStringList& result) {
    CompareRows(FeedOf(older), FeedOf(newer), result);
}

void CompareRows(const RowFeed& older, const RowFeed& newer, QStringList& result) {
    Sections sections = MergeFeeds(older, newer);
    if (!sections.anyRow) return;
    std::vector<QString>& added = sections.added;
    std::vector<QString>& removed = sections.removed;
    std::vector<ChangedPair>& changed = sections.changed;
    SortSection(added, NoCaseLess);
    SortSection(removed, NoCaseLess);
    SortSection(changed, [](const ChangedPair& a, const ChangedPair& b) {
        return NoCaseLess(a.older, b.older);
    });

    const QString blank = u'\t' + kCompareSeparator;
    result.reserve(result.size() +
                   static_cast<qsizetype>(added.size() + removed.size() + 2 * changed.size() + 5));
    result.append(u'\t' + kAddedHeading);
    for (QString& row : added) result.append(Capped(std::move(row)));
    result.append(blank);
    result.append(u'\t' + kRemovedHeading);
    for (QString& row : removed) result.append(Capped(std::move(row)));
    result.append(blank);
    result.append(u'\t' + kChangedHeading);
    for (const ChangedPair& pair : changed) {
        result.append(Capped(kOlderMark + pair.older));
        result.append(Capped(kNewerMark + pair.newer));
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

void CompareInto(ModuleList& first, const RowFeed& firstRows, ModuleList& second,
                 const RowFeed& secondRows, ModuleList& result) {
    const ListPair pair = OrderByStamp(first, second);
    const bool inOrder = pair.older == &first;
    result.SetTag(kKindCompare);
    CompareRows(inOrder ? firstRows : secondRows, inOrder ? secondRows : firstRows,
                result.BaseRows());
    result.SetCaption(CompareTitle(pair.older->Title(), pair.newer->Title()));
}

void MakeComparison(ModuleList& first, ModuleList& second, ModuleList& result) {
    CompareInto(first, FeedOf(first.BaseRows()), second, FeedOf(second.BaseRows()), result);
    result.SetFilter(kAllTypes);
    FillListGrid(result);
    SelectGridRow(result.Grid(), 1);
}

}  // namespace kv
