/*
 * Keeps rows of text packed in one byte store, with a 32-bit offset per row in place of a string
 * object. Appending encodes a text behind a small header, as Latin-1 when it fits and UTF-16
 * otherwise, and reading decodes it from its offset into a new QString. The store only grows until
 * the list is cleared or takes over another list's store, so offsets stay valid, and several rows
 * may point at one text. Copies share the store until one of them writes, which lets rows pass
 * between such lists as bare offsets.
 */
#include "RowList.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kv {

namespace {

bool FitsLatin1(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

}  // namespace

RowList::RowList(std::initializer_list<QString> rows) {
    offsets_.reserve(static_cast<qsizetype>(rows.size()));
    for (const QString& row : rows) append(row);
}

RowList::RowList(const QStringList& rows) {
    offsets_.reserve(rows.size());
    for (const QString& row : rows) append(row);
}

// Reads the header seven bits a byte, lowest first: the bytes C8 01 give 72 + 128 = 200, whose low
// bit 0 means Latin-1 and whose rest is the length, 100. The result points into store_, so it
// holds only until the store next changes.
RowList::Stored RowList::StoredAt(uint32_t offset) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(store_.constData());
    qsizetype at = offset;
    uint64_t header = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = bytes[at++];
        header |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) break;
    }
    const bool wide = (header & 1) != 0;
    // Must skip the same padding byte that StoreNew writes to start UTF-16 text at an even
    // position.
    if (wide) at += at & 1;
    return {store_.constData() + at, static_cast<qsizetype>(header >> 1), wide};
}

uint32_t RowList::StoreNew(QStringView text) {
    const bool wide = !FitsLatin1(text);
    const qsizetype bytes = wide ? 2 * text.size() : text.size();
    // The header takes at most 10 bytes, and a UTF-16 text one more for its padding.
    if (store_.size() + bytes + 11 > std::numeric_limits<uint32_t>::max()) qBadAlloc();
    const auto offset = static_cast<uint32_t>(store_.size());
    for (uint64_t header = (static_cast<uint64_t>(text.size()) << 1) | (wide ? 1 : 0);;) {
        const auto low = static_cast<char>(header & 0x7f);
        header >>= 7;
        store_.append(header != 0 ? static_cast<char>(low | 0x80) : low);
        if (header == 0) break;
    }
    if (wide && (store_.size() & 1) != 0) store_.append('\0');
    if (wide) {
        store_.append(reinterpret_cast<const char*>(text.utf16()), bytes);
    } else {
        const qsizetype at = store_.size();
        store_.resize(at + bytes);
        char* out = store_.data() + at;
        for (QChar c : text) *out++ = static_cast<char>(c.unicode());
    }
    return offset;
}

bool RowList::SameText(const Stored& a, const Stored& b) {
    if (a.length != b.length) return false;
    if (a.wide == b.wide)
        return std::memcmp(a.chars, b.chars, static_cast<size_t>(a.wide ? 2 : 1) * a.length) == 0;
    const Stored& wide = a.wide ? a : b;
    const Stored& narrow = a.wide ? b : a;
    return QStringView(reinterpret_cast<const char16_t*>(wide.chars), wide.length) ==
           QLatin1StringView(narrow.chars, narrow.length);
}

uint32_t RowList::Store(QStringView text) {
    // Marked wide even when it would fit Latin-1, so the comparison needs no conversion first;
    // this is why SameText handles mixed widths.
    const Stored given{reinterpret_cast<const char*>(text.utf16()), text.size(), true};
    // Only a repeat of the last stored text is shared: "ab", "ab", "c", "ab" get offsets 0, 0, 3,
    // 5.
    if (last_ != kNone && SameText(StoredAt(last_), given)) return last_;
    last_ = StoreNew(text);
    return last_;
}

QString RowList::TextAt(uint32_t offset) const {
    const Stored text = StoredAt(offset);
    if (text.wide) return QString(reinterpret_cast<const QChar*>(text.chars), text.length);
    return QString::fromLatin1(text.chars, text.length);
}

const QString RowList::at(qsizetype i) const {
    return TextAt(offsets_[i]);
}

qsizetype RowList::Length(qsizetype i) const {
    return StoredAt(offsets_[i]).length;
}

void RowList::append(const QString& row) {
    offsets_.append(Store(row));
}

void RowList::append(const RowList& rows) {
    offsets_.reserve(size() + rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) AppendRowOf(rows, i);
}

void RowList::AppendRowOf(const RowList& from, qsizetype i) {
    if (isEmpty()) {
        store_ = from.store_;
        // The old offset belonged to the store just replaced.
        last_ = kNone;
    }
    if (store_.isSharedWith(from.store_)) {
        // Holds until either list stores a new text and so detaches; later rows are then copied as
        // text.
        offsets_.append(from.offsets_[i]);
    } else {
        append(from.at(i));
    }
}

void RowList::Set(qsizetype i, const QString& row) {
    // The old text stays in the store, since other rows may point at it.
    offsets_[i] = StoreNew(row);
}

void RowList::resize(qsizetype rows) {
    if (rows <= 0) {
        clear();  // a list without rows keeps no store that another list shares
        return;
    }
    if (rows <= size()) {
        offsets_.resize(rows);
        return;
    }
    offsets_.reserve(rows);
    // All the added rows share one empty text.
    const uint32_t empty = Store(QStringView());
    while (size() < rows) offsets_.append(empty);
}

void RowList::clear() {
    // Not QList::clear, which gives a list shared with another an empty one of the same capacity.
    offsets_ = {};
    store_ = {};
    last_ = kNone;
}

QStringList RowList::ToStringList() const {
    QStringList rows;
    rows.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) rows.append(at(i));
    return rows;
}

bool RowList::IsSharedWith(const RowList& other) const {
    return store_.isSharedWith(other.store_) &&
           offsets_.constData() == other.offsets_.constData() && size() == other.size();
}

// Counts capacity, not use, and counts a shared store in full for each list.
qsizetype RowList::HeldBytes() const {
    return store_.capacity() + offsets_.capacity() * static_cast<qsizetype>(sizeof(uint32_t));
}

bool operator==(const RowList& a, const RowList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Equal offsets prove equal texts only within one store; different offsets may still hold
        // the same text.
        if (a.offsets_[i] == b.offsets_[i] && a.store_.isSharedWith(b.store_)) continue;
        if (!RowList::SameText(a.StoredAt(a.offsets_[i]), b.StoredAt(b.offsets_[i]))) return false;
    }
    return true;
}

}  // namespace kv
