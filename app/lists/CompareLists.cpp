#include "CompareLists.h"

#include <algorithm>
#include <deque>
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

// The rows of one section as offsets into the comparison's store (for a changed module, the
// older row's; the newer row's follows it), held in a deque so that each block of them is freed
// as the result takes it; and whether they came in ascending order without regard to case, as
// they do unless a file was edited by hand.
struct Section {
    std::deque<uint32_t> rows;
    bool sorted = true;
    QString last;  // the text of the last row, kept in a buffer of its own

    void Note(const QString& row) {
        if (!rows.empty() && CompareNoCase(row, last) < 0) sorted = false;
        last.resize(0);
        last.append(row.constData(), row.size());
    }
};

struct Sections {
    bool anyRow = false;
    RowList store;  // the text of every row kept; rows hold no offsets
    Section added, removed, changed;
    std::deque<uint32_t> newer;  // the newer row of each changed module, in changed's order

    void Keep(Section& section, const QString& row) {
        section.Note(row);
        section.rows.push_back(store.Store(Capped(row)));
    }
};

// One pass over both feeds, the rows of each that differ into their sections.
void MergeFeeds(const RowFeed& older, const RowFeed& newer, Sections& sections) {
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
            sections.Keep(sections.removed, *a);
            a = older();
        } else if (c > 0) {
            sections.Keep(sections.added, *b);
            b = newer();
        } else {
            if (*a != *b) {
                sections.Keep(sections.changed, kOlderMark + *a);
                sections.newer.push_back(sections.store.Store(Capped(kNewerMark + *b)));
            }
            a = older();
            b = newer();
        }
    }
}

// A section in ascending order without regard to case, its rows' partners (if any) along.
void SortSection(Section& section, const RowList& store, std::deque<uint32_t>* partners) {
    if (section.sorted) return;
    std::vector<uint32_t> order(section.rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    const std::deque<uint32_t>& rows = section.rows;
    // Compared where they are stored, so that the sort copies no text.
    std::stable_sort(order.begin(), order.end(), [&store, &rows](uint32_t x, uint32_t y) {
        return store.VisitAt(rows[x], [&store, &rows, y](auto a) {
            return store.VisitAt(rows[y], [a](auto b) { return CompareNoCaseOf(a, b) < 0; });
        });
    });
    const auto reorder = [&order](std::deque<uint32_t>& kept) {
        std::deque<uint32_t> sorted;
        for (uint32_t i : order) sorted.push_back(kept[i]);
        kept = std::move(sorted);
    };
    reorder(section.rows);
    if (partners != nullptr) reorder(*partners);
}

// Moves rows onto the end of out, freeing them as it goes.
void MoveRows(std::deque<uint32_t>& rows, RowList& out) {
    while (!rows.empty()) {
        out.AppendStored(rows.front());
        rows.pop_front();
    }
}

}  // namespace

RowFeed FeedOf(const RowList& rows) {
    return [&rows, next = qsizetype{0}, row = QString()]() mutable -> const QString* {
        if (next >= rows.size()) return nullptr;
        row = rows[next++];
        return &row;
    };
}

void CompareLists(const RowList& older, const RowList& newer, RowList& result) {
    CompareRows(FeedOf(older), FeedOf(newer), result);
}

void CompareRows(const RowFeed& older, const RowFeed& newer, RowList& result) {
    Sections sections;
    MergeFeeds(older, newer, sections);
    if (!sections.anyRow) return;
    RowList& store = sections.store;
    SortSection(sections.added, store, nullptr);
    SortSection(sections.removed, store, nullptr);
    SortSection(sections.changed, store, &sections.newer);

    const uint32_t blank = store.Store(u'\t' + kCompareSeparator);
    const auto heading = [&store](const QString& text) { return store.Store(u'\t' + text); };
    const uint32_t addedHeading = heading(kAddedHeading);
    const uint32_t removedHeading = heading(kRemovedHeading);
    const uint32_t changedHeading = heading(kChangedHeading);
    RowList rows = std::move(store);
    rows.reserve(static_cast<qsizetype>(sections.added.rows.size() + sections.removed.rows.size() +
                                        2 * sections.changed.rows.size() + 5));
    rows.AppendStored(addedHeading);
    MoveRows(sections.added.rows, rows);
    rows.AppendStored(blank);
    rows.AppendStored(removedHeading);
    MoveRows(sections.removed.rows, rows);
    rows.AppendStored(blank);
    rows.AppendStored(changedHeading);
    for (size_t i = 0; i < sections.changed.rows.size(); ++i) {
        rows.AppendStored(sections.changed.rows[i]);
        rows.AppendStored(sections.newer[i]);
    }
    if (result.isEmpty()) {
        result = std::move(rows);
    } else {
        result.append(rows);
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
