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

// The rows of one section as offsets into the comparison's store (for a changed module, the
// older row's; the newer row's is in Sections::newer), and whether they came in ascending order
// without regard to case, as they do unless a file was edited by hand.
struct Section {
    QList<uint32_t> rows;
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
    QList<uint32_t> newer;  // the newer row of each changed module, in changed's order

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
void SortSection(Section& section, const RowList& store, QList<uint32_t>* partners) {
    if (section.sorted) return;
    std::vector<uint32_t> order(static_cast<size_t>(section.rows.size()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    const QList<uint32_t>& rows = section.rows;
    // Compared where they are stored, so that the sort copies no text.
    std::stable_sort(order.begin(), order.end(), [&store, &rows](uint32_t x, uint32_t y) {
        return store.VisitAt(rows[x], [&store, &rows, y](auto a) {
            return store.VisitAt(rows[y], [a](auto b) { return CompareNoCaseOf(a, b) < 0; });
        });
    });
    const auto reorder = [&order](QList<uint32_t>& kept) {
        QList<uint32_t> sorted;
        sorted.reserve(kept.size());
        for (uint32_t i : order) sorted.append(kept[i]);
        kept = std::move(sorted);
    };
    reorder(section.rows);
    if (partners != nullptr) reorder(*partners);
}

// Each changed module's older row followed by its newer one, made in place of the older rows
// (from the end, so that no row is overwritten before it is moved).
void Interleave(QList<uint32_t>& older, QList<uint32_t>& newer) {
    const qsizetype n = older.size();
    older.resize(2 * n);
    for (qsizetype i = n - 1; i >= 0; --i) {
        older[2 * i + 1] = newer[i];
        older[2 * i] = older[i];
    }
    newer = {};
}

// The pieces one after another. The largest piece's list becomes the whole: it grows at its end
// and its rows move up in place to make room for the pieces before it, and each other piece is
// freed once it is copied in, so that rows are held about once rather than twice (a file of a
// million equal rows is a million rows of one section).
QList<uint32_t> Joined(std::vector<QList<uint32_t>>& pieces) {
    const auto largest = static_cast<size_t>(
        std::max_element(pieces.begin(), pieces.end(),
                         [](const auto& a, const auto& b) { return a.size() < b.size(); }) -
        pieces.begin());
    qsizetype before = 0, total = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        total += pieces[i].size();
        if (i < largest) before += pieces[i].size();
    }
    QList<uint32_t> out = std::move(pieces[largest]);
    const qsizetype kept = out.size();
    out.resize(total);
    std::copy_backward(out.begin(), out.begin() + kept, out.begin() + before + kept);
    qsizetype at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i == largest) {
            at += kept;
            continue;
        }
        std::copy(pieces[i].cbegin(), pieces[i].cend(), out.begin() + at);
        at += pieces[i].size();
        pieces[i] = {};
    }
    return out;
}

}  // namespace

RowFeed FeedOf(const RowList& rows) {
    return [&rows, next = qsizetype{0}, row = QString()]() mutable -> const QString* {
        if (next >= rows.size()) return nullptr;
        rows.ReadInto(next++, row);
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
    Interleave(sections.changed.rows, sections.newer);
    std::vector<QList<uint32_t>> pieces;
    pieces.push_back({addedHeading});
    pieces.push_back(std::move(sections.added.rows));
    pieces.push_back({blank, removedHeading});
    pieces.push_back(std::move(sections.removed.rows));
    pieces.push_back({blank, changedHeading});
    pieces.push_back(std::move(sections.changed.rows));
    RowList rows = std::move(store);
    rows.SetStored(Joined(pieces));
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
