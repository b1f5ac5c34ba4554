#include "SortedList.h"

#include <algorithm>

namespace kv {

namespace {

// A UTF-16 unit mapped so that units compare in code point order, which is UTF-8 byte order:
// surrogates (U+D800-DFFF, the halves of code points above U+FFFF) move above U+E000-FFFF.
inline char32_t OrderUnit(char16_t u) {
    if (u >= u'A' && u <= u'Z') return u + (u'a' - u'A');
    if (u >= 0xD800 && u <= 0xDFFF) return u + 0x2000;
    if (u >= 0xE000) return u - 0x800;
    return u;
}

}  // namespace

int CompareNoCase(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t ua = OrderUnit(pa[i]), ub = OrderUnit(pb[i]);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

void SortedList::AddItem(const QString& text) {
    items_.append(text);
}

void SortedList::Clear() {
    items_.clear();
    sortedCount_ = 0;
}

int SortedList::ListCount() const {
    return static_cast<int>(items_.size());
}

QString SortedList::List(int index) const {
    if (index < 0 || index >= items_.size()) return {};
    return Items().at(index);
}

const QStringList& SortedList::Items() const {
    if (sortedCount_ != items_.size()) Sort();
    return items_;
}

void SortedList::Sort() const {
    // Stable: the sorted front keeps its order and equal newcomers stay behind it.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const QString& x, const QString& y) { return CompareNoCase(x, y) < 0; });
    sortedCount_ = items_.size();
}

}  // namespace kv
