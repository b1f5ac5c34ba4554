#include "SortedList.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kv {

namespace {

// An item's first 12 units in comparison order, four to a word, zero past its end; with its
// place in the list. Comparing these small records first keeps a sort of many long rows in the
// cache; only items with equal beginnings are compared in full.
struct SortKey {
    std::array<uint64_t, 3> prefix;
    qsizetype index;
};

SortKey MakeKey(const QString& text, qsizetype index) {
    SortKey key{{}, index};
    const qsizetype n = std::min<qsizetype>(text.size(), 12);
    for (qsizetype i = 0; i < n; ++i) {
        const uint64_t unit = OrderUnit(text[i].unicode());
        key.prefix[static_cast<size_t>(i / 4)] |= unit << (16 * (3 - i % 4));
    }
    return key;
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
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(items_.size()));
    for (qsizetype i = 0; i < items_.size(); ++i) keys.push_back(MakeKey(items_[i], i));
    // Stable: the sorted front keeps its order and equal newcomers stay behind it.
    std::stable_sort(keys.begin(), keys.end(), [this](const SortKey& x, const SortKey& y) {
        if (x.prefix != y.prefix) return x.prefix < y.prefix;
        return CompareNoCase(items_[x.index], items_[y.index]) < 0;
    });
    QStringList sorted;
    sorted.reserve(items_.size());
    for (const SortKey& key : keys) sorted.append(items_[key.index]);
    items_ = std::move(sorted);
    sortedCount_ = items_.size();
}

}  // namespace kv
