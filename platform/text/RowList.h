#pragma once
// A list of row texts held compactly, for lists of millions of rows read from other users'
// files: every row's text is kept once in one append-only store of bytes and the list is one
// 32-bit offset a row into it.
//
// A text in the store is a length, then its characters: one byte each where every character
// is Latin-1 (most rows are ASCII), else its UTF-16 code units as they are, so that any QString
// (lone surrogates included) comes back unchanged. The length is a base-128 number of the
// character count, shifted left once, with its low bit set for UTF-16:
//
//   0x0e 'l' 'i' 'b' 'c' '.' 's' 'o'      "libc.so", 7 Latin-1 characters
//   0x05 (pad) 0x2e 0x4e 0x3d 0x00 ...    2 UTF-16 units, padded to an even offset
//
// A text stored right after the same text shares it, so a run of equal rows (empty rows of a
// hostile file) costs one offset a row. Copies share both the store and the
// offsets (Qt's implicit sharing), and a list made of some rows of another shares its store:
// a grid filled from a list's rows keeps no second copy of their text. Changing a list whose
// store is shared copies the store first, as any Qt container does.
#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace kv {

class RowList {
public:
    RowList() = default;
    RowList(std::initializer_list<QString> rows);
    RowList(const QStringList& rows);  // NOLINT(google-explicit-constructor): a list of texts

    qsizetype size() const { return offsets_.size(); }
    bool isEmpty() const { return offsets_.isEmpty(); }
    // Row i as a QString of its own; const so that an assignment to it does not compile.
    const QString at(qsizetype i) const;
    const QString operator[](qsizetype i) const { return at(i); }
    const QString back() const { return at(size() - 1); }
    // Row i into out, in out's own buffer: a loop over the rows that reads each into one
    // QString allocates only when a row is longer than any before it.
    void ReadInto(qsizetype i, QString& out) const;
    // Calls visit with row i's text as a QLatin1StringView or a QStringView into the store,
    // valid while the list is not changed; nothing is copied.
    template <typename Visitor>
    decltype(auto) Visit(qsizetype i, Visitor&& visit) const;
    // Visit of the text stored at offset (see Store).
    template <typename Visitor>
    decltype(auto) VisitAt(uint32_t offset, Visitor&& visit) const;
    // The number of characters of row i.
    qsizetype Length(qsizetype i) const;

    void append(const QString& row);
    void append(const RowList& rows);
    RowList& operator<<(const QString& row) {
        append(row);
        return *this;
    }
    // Appends row i of from, sharing its text when both lists share a store (or this one is
    // empty), copying it otherwise.
    void AppendRowOf(const RowList& from, qsizetype i);
    // The rows i of from for which keep(i) holds, in their order, sharing from's text; count is
    // how many keep will take, so that the list is made once at its size (a wrong count costs
    // only memory: never more than count rows are taken).
    template <typename Keep>
    static RowList RowsOf(const RowList& from, qsizetype count, Keep keep);
    void Set(qsizetype i, const QString& row);
    void reserve(qsizetype rows) { offsets_.reserve(rows); }
    void clear();
    // Cut to rows, or extended with empty rows.
    void resize(qsizetype rows);
    void removeAt(qsizetype i) { offsets_.removeAt(i); }
    void removeFirst() { offsets_.removeFirst(); }
    void removeLast() { offsets_.removeLast(); }
    template <typename Predicate>
    void removeIf(Predicate drop);

    // For a builder that orders rows itself: Store puts a text into the store (sharing the last
    // text stored when it is the same) and gives its offset, which AppendStored then appends as
    // a row; TextAt reads a stored text back.
    uint32_t Store(QStringView text);
    void AppendStored(uint32_t offset) { offsets_.append(offset); }
    // Replaces the rows by the texts stored at offsets, in their order.
    void SetStored(QList<uint32_t> offsets) { offsets_ = std::move(offsets); }
    QString TextAt(uint32_t offset) const;

    QStringList ToStringList() const;
    // Whether both hold the same rows without a copy between them.
    bool IsSharedWith(const RowList& other) const;
    // The bytes the list holds: its store and its offsets.
    qsizetype HeldBytes() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = const QString;
        const_iterator(const RowList* list, qsizetype i) : list_(list), i_(i) {}
        const QString operator*() const { return list_->at(i_); }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const RowList* list_;
        qsizetype i_;
    };
    using iterator = const_iterator;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const RowList& a, const RowList& b);
    friend bool operator==(const RowList& a, const QStringList& b) { return a == RowList(b); }

private:
    struct Stored {
        const char* chars;  // the first character
        qsizetype length;   // in characters
        bool wide;          // UTF-16 units, else Latin-1 bytes
    };
    Stored StoredAt(uint32_t offset) const;
    uint32_t StoreNew(QStringView text);
    static bool SameText(const Stored& a, const Stored& b);

    static constexpr uint32_t kNone = UINT32_MAX;

    QByteArray store_;
    QList<uint32_t> offsets_;
    uint32_t last_ = kNone;  // the offset of the text stored last
};

template <typename Visitor>
decltype(auto) RowList::Visit(qsizetype i, Visitor&& visit) const {
    return VisitAt(offsets_[i], visit);
}

template <typename Visitor>
decltype(auto) RowList::VisitAt(uint32_t offset, Visitor&& visit) const {
    const Stored text = StoredAt(offset);
    if (text.wide)
        return visit(QStringView(reinterpret_cast<const char16_t*>(text.chars), text.length));
    return visit(QLatin1StringView(text.chars, text.length));
}

inline void RowList::ReadInto(qsizetype i, QString& out) const {
    Visit(i, [&out](auto text) {
        out.resize(0);
        out.append(text);
    });
}

template <typename Keep>
RowList RowList::RowsOf(const RowList& from, qsizetype count, Keep keep) {
    RowList rows;
    if (count <= 0) return rows;
    rows.store_ = from.store_;
    rows.offsets_.resize(count);
    uint32_t* out = rows.offsets_.data();
    const uint32_t* const first = out;
    const uint32_t* const last = out + count;
    const uint32_t* in = from.offsets_.constData();
    for (qsizetype i = 0; i < from.size() && out != last; ++i) {
        if (keep(i)) *out++ = in[i];
    }
    if (out == first) return {};  // a list without rows keeps no store
    rows.offsets_.resize(out - first);
    return rows;
}

template <typename Predicate>
void RowList::removeIf(Predicate drop) {
    QList<uint32_t> kept;
    for (qsizetype i = 0; i < size(); ++i) {
        if (!drop(at(i))) kept.append(offsets_[i]);
    }
    offsets_ = std::move(kept);
}

}  // namespace kv
