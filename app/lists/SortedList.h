#pragma once
// The sorted scratch list (lstSorted): items in ascending order without regard to case, items
// that compare equal in the order they were added.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kv {

// The one comparison "without regard to case": the texts as bytes (UTF-8), unsigned, with A-Z
// folded to a-z, as strcasecmp does in the C locale; so "_" sorts before letters. Negative,
// zero or positive.
int CompareNoCase(QStringView a, QStringView b);

class SortedList {
public:
    void AddItem(const QString& text);
    void Clear();
    int ListCount() const;
    QString List(int index) const;  // empty outside the list
    // Every item in order. Adding only appends; the order is made once when it is next read,
    // so n additions cost one n log n sort instead of n insertions.
    const QStringList& Items() const;

private:
    void Sort() const;

    mutable QStringList items_;
    mutable qsizetype sortedCount_ = 0;  // items_[0, sortedCount_) are in order
};

}  // namespace kv
