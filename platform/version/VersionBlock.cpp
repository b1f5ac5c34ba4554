#include "VersionBlock.h"

#include <algorithm>
#include <cstring>

#include "Utf8.h"

namespace kv {
namespace {

constexpr size_t Align4(size_t n) {
    return (n + 3) & ~static_cast<size_t>(3);
}
constexpr int kMaxDepth = 8;  // real blocks have four levels: root, table set, table, value

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// One 16-bit node laid over the block, every part inside [start, end).
struct Node {
    std::string_view key;
    size_t valueOffset = 0;
    uint16_t valueLength = 0;
    size_t childOffset = 0;
    size_t end = 0;
};

// Reads the node at start whose parent ends at limit; false when its length is zero or too
// large (which ends the level) or its key is not terminated inside it. The root (cut) is only
// cut to what is held: a truncated block still reads as far as it goes.
bool ReadNode(const uint8_t* block, size_t start, size_t limit, Node* node, bool cut = false) {
    if (start + 4 > limit) return false;
    size_t length = LoadU16(block + start);
    if (cut) length = std::min(length, limit - start);
    if (length < 5 || length > limit - start) return false;
    node->end = start + length;
    const uint8_t* keyStart = block + start + 4;
    const void* nul = std::memchr(keyStart, 0, node->end - (start + 4));
    if (nul == nullptr) return false;
    size_t keyLength = static_cast<const uint8_t*>(nul) - keyStart;
    node->key = std::string_view(reinterpret_cast<const char*>(keyStart), keyLength);
    node->valueOffset = std::min(Align4(start + 4 + keyLength + 1), node->end);
    size_t declared = LoadU16(block + start + 2);
    node->valueLength = static_cast<uint16_t>(std::min(declared, node->end - node->valueOffset));
    node->childOffset = std::min(Align4(node->valueOffset + declared), node->end);
    return true;
}

bool FindChild(const uint8_t* block, const Node& parent, std::string_view name, Node* found) {
    size_t at = parent.childOffset;
    while (at < parent.end) {
        Node child;
        if (!ReadNode(block, at, parent.end, &child)) {
            // A zero or oversized length ends the level; an unterminated key skips its node.
            size_t length = at + 4 <= parent.end ? LoadU16(block + at) : 0;
            if (length < 5 || length > parent.end - at) return false;
            at = Align4(at + length);
            continue;
        }
        if (EqualNoCase(child.key, name)) {
            *found = child;
            return true;
        }
        at = Align4(child.end);
    }
    return false;
}

// UTF-16LE text of at most units code units (stopping at NUL) as UTF-8.
std::string Utf16ToUtf8(const uint8_t* p, size_t units, size_t* consumedUnits) {
    std::string out;
    size_t i = 0;
    for (; i < units; ++i) {
        uint32_t c = LoadU16(p + 2 * i);
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            uint32_t low = LoadU16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(&out, c);
    }
    if (consumedUnits) *consumedUnits = i;
    return out;
}

void PadTo4(std::string* out) {
    out->resize(Align4(out->size()), '\0');
}

void StoreU16(std::string* out, size_t at, size_t value) {
    (*out)[at] = static_cast<char>(value & 0xFF);
    (*out)[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Converts the PE node at start (inside [0, limit)) and appends it to out; false when the node
// is unusable (too short, too long for its parent, key unterminated, nesting too deep). The
// fixed information and the Var values are binary whatever their wType claims (some linkers
// mark them as text).
bool ConvertNode(const uint8_t* data, size_t start, size_t limit, int depth, bool binary,
                 std::string* out) {
    if (depth > kMaxDepth || start + 6 > limit) return false;
    size_t length = LoadU16(data + start);
    if (depth == 0) length = std::min(length, limit - start);  // the root is cut to what is held
    if (length < 6 || length > limit - start) return false;
    size_t end = start + length;
    size_t declared = LoadU16(data + start + 2);
    bool text = !binary && LoadU16(data + start + 4) == 1;

    size_t keyUnits = (end - (start + 6)) / 2, used = 0;
    std::string key = Utf16ToUtf8(data + start + 6, keyUnits, &used);
    if (used == keyUnits) return false;  // no NUL inside the node
    size_t valueAt = std::min(Align4(start + 6 + 2 * (used + 1)), end);
    size_t valueBytes = std::min(text ? 2 * declared : declared, end - valueAt);
    size_t childAt = std::min(Align4(valueAt + valueBytes), end);

    size_t nodeStart = out->size();
    out->append(4, '\0');
    out->append(key);
    out->push_back('\0');
    PadTo4(out);
    size_t valueLength = 0;
    if (text && valueBytes > 0) {
        std::string value = Utf16ToUtf8(data + valueAt, valueBytes / 2, nullptr);
        valueLength = value.size() + 1;
        out->append(value);
        out->push_back('\0');
    } else if (!text) {
        valueLength = valueBytes;
        out->append(reinterpret_cast<const char*>(data + valueAt), valueBytes);
    }
    if (out->size() - nodeStart > 0xFFFF) {
        out->resize(nodeStart);
        return false;
    }
    size_t nodeEnd = out->size();
    while (childAt + 6 <= end) {
        size_t childLength = LoadU16(data + childAt);
        if (childLength < 6 || childLength > end - childAt) break;
        PadTo4(out);
        size_t before = out->size();
        bool binaryChild = depth == 1 && EqualNoCase(key, "VarFileInfo");
        if (ConvertNode(data, childAt, end, depth + 1, binaryChild, out) &&
            out->size() - nodeStart <= 0xFFFF) {
            nodeEnd = out->size();
        } else {
            out->resize(before);  // an unusable child, or one that no longer fits: leave it out
        }
        childAt = Align4(childAt + childLength);
    }
    out->resize(nodeEnd);
    StoreU16(out, nodeStart, nodeEnd - nodeStart);
    StoreU16(out, nodeStart + 2, valueLength);
    return true;
}

}  // namespace

uint32_t BlockLength(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    size_t length = LoadU16(data);
    if (length < 5) return 0;
    return static_cast<uint32_t>(std::min(length, size));
}

bool FindValue(const uint8_t* block, size_t size, std::string_view subBlock, size_t* offset,
               uint16_t* length) {
    Node node;
    size_t limit = std::min<size_t>(size, 0xFFFF);
    if (limit < 5) return false;
    if (!ReadNode(block, 0, limit, &node, true)) return false;
    bool any = false;
    while (!subBlock.empty()) {
        size_t slash = subBlock.find('\\');
        std::string_view name = subBlock.substr(0, slash);
        subBlock =
            slash == std::string_view::npos ? std::string_view() : subBlock.substr(slash + 1);
        if (name.empty()) continue;
        if (!FindChild(block, node, name, &node)) return false;
        any = true;
    }
    // The root's own value is the fixed information; a root without one has none to give.
    if (!any && node.valueLength == 0) return false;
    *offset = node.valueOffset;
    *length = node.valueLength;
    return true;
}

std::string ConvertPeBlock(const uint8_t* data, size_t size) {
    std::string out;
    if (!ConvertNode(data, 0, std::min<size_t>(size, 0xFFFF), 0, true, &out)) return {};
    return out;
}

}  // namespace kv
