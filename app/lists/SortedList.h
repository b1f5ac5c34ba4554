#pragma once
// The sorted scratch list (lstSorted): items in ascending order without regard to case, items
// that compare equal in the order they were added.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>

namespace kv {

// The one comparison "without regard to case": the texts as bytes (UTF-8), unsigned, with A-Z
// folded to a-z, as strcasecmp does in the C locale; so "_" sorts before letters. Negative,
// zero or positive.
int CompareNoCase(QStringView a, QStringView b);

// A UTF-16 unit mapped so that units compare in code point order, which is UTF-8 byte order:
// surrogates (U+D800-DFFF, the halves of code points above U+FFFF) move above U+E000-FFFF.
inline char32_t OrderUnit(char16_t u) {
    if (u >= u'A' && u <= u'Z') return u + (u'a' - u'A');
    if (u >= 0xD800 && u <= 0xDFFF) return u + 0x2000;
    if (u >= 0xE000) return u - 0x800;
    return u;
}

// CompareNoCase of texts in any of Qt's views (QStringView, QLatin1StringView), none copied.
template <typename A, typename B>
int CompareNoCaseOf(A a, B b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t ua = OrderUnit(QChar(a[i]).unicode()), ub = OrderUnit(QChar(b[i]).unicode());
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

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
