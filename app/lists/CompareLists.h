#pragma once
// Comparing two lists: the modules only in the newer list ("Added"), only in the older one
// ("Removed"), and in both with any field changed ("Use count changed", the old row marked
// "(1)" directly followed by the new one marked "(2)").
#include <QString>
#include <QStringList>
#include <functional>

#include "ModuleList.h"

namespace kv {

inline const QString kAddedHeading = QStringLiteral("**** Added: ****");
inline const QString kRemovedHeading = QStringLiteral("**** Removed: ****");
inline const QString kChangedHeading = QStringLiteral("**** Use count changed: ****");
inline const QString kCompareSeparator = QStringLiteral("             ");  // 13 spaces
inline constexpr int kMaxCompareRowLength = 200;
// The older and the newer row of a changed module carry these right before the name
// ("(2)libc.so.6"); the comparison's title marks the two stamps the same way.
inline const QString kOlderMark = QStringLiteral("(1)");
inline const QString kNewerMark = QStringLiteral("(2)");

enum class RowMark { None, Older, Newer };
// The mark a row's name begins with.
RowMark MarkOf(QStringView name);
// The name without its mark, and without a blank after the mark (a hand-made list file may have
// one); a name without a mark as it is.
QString UnmarkedName(const QString& name);

// Appends to result the comparison of older and newer, each in ascending name order without
// regard to case: the "Added" heading and rows, a blank row, the "Removed" heading and rows,
// a blank row, the "Use count changed" heading and pairs; headings and blank rows have an empty
// name. One pass over both lists; rows match by name without regard to case, two rows of one
// name in one list pairing with those of the other in their order. Rows keep at most 200
// characters. Nothing when both lists are empty.
void CompareLists(const RowList& older, const RowList& newer, RowList& result);

// The rows of a list one at a time in its order: the next, kept until the next call, or nullptr
// after the last.
using RowFeed = std::function<const QString*()>;
RowFeed FeedOf(const RowList& rows);
// CompareLists of rows that come from feeds; it keeps only the rows that differ, so that two
// lists read from files are compared without holding either.
void CompareRows(const RowFeed& older, const RowFeed& newer, RowList& result);

// "Compare <older stamp>(1) -> <newer stamp>(2)".
QString CompareTitle(const QString& olderTitle, const QString& newerTitle);

struct ListPair {
    ModuleList* older;
    ModuleList* newer;
};
// The two lists in time order: first is the newer only when its stamp is later.
ListPair OrderByStamp(ModuleList& first, ModuleList& second);

// Makes result the comparison of first and second in time order, their rows coming from the
// feeds: kind "COMPARE", base rows and the title as its caption.
void CompareInto(ModuleList& first, const RowFeed& firstRows, ModuleList& second,
                 const RowFeed& secondRows, ModuleList& result);

// Fills the new comparison window result with the comparison of first and second (CompareInto
// of their base rows), its grid through every type with row 1 selected.
void MakeComparison(ModuleList& first, ModuleList& second, ModuleList& result);

}  // namespace kv
