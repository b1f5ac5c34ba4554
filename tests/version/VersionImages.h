#pragma once
// Builders of version blocks and of whole NE and PE file images for the tests: the NE files have
// no tool chain on Linux, and the hostile cases need lengths and offsets that no tool writes.
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// One node of a version block. Text values get a terminating NUL; binary ones are raw bytes.
struct Node {
    std::string key;
    std::string value;
    bool text = false;
    std::vector<Node> children;
    int length = -1;       // when set, written instead of the real total length
    int valueLength = -1;  // when set, written instead of the real value length
    int type = -1;         // PE only: when set, written instead of wType
};

Node Text(const std::string& key, const std::string& value);
Node Fixed(uint32_t fileMS, uint32_t fileLS, uint32_t flagsMask = 0x3F, uint32_t flags = 0,
           uint32_t os = 0x40004, uint32_t type = 2, uint32_t subtype = 0);
Node Translations(const std::vector<std::pair<uint16_t, uint16_t>>& pairs);
// A whole root: fixed information, one string table per key, a translation table when given.
Node Root(const Node& fixed, const std::vector<std::pair<std::string, std::vector<Node>>>& tables,
          const std::vector<std::pair<uint16_t, uint16_t>>& translations);

std::string Build16(const Node& root);  // 16-bit layout, 8-bit keys
std::string BuildPe(const Node& root);  // PE layout, UTF-16 keys and texts

struct NeResource {
    uint16_t type = 0x8010;  // integer type with the top bit; RT_VERSION
    std::string typeName;    // when not empty, a named type instead
    std::string data;
};
struct NeOptions {
    uint16_t shift = 4;
    uint32_t extraOffset = 0;  // bytes added before each resource (odd offsets with shift 0)
};
std::string BuildNe(const std::vector<NeResource>& resources, NeOptions options = {});

// A PE32 (or PE32+) image with one section .rsrc at RVA 0x1000 holding resourceSection.
std::string BuildPe32(const std::string& resourceSection, bool plus = false);
// A resource section whose tree is RT_VERSION → name 1 → the given languages, each with a data
// entry pointing at its own block (placed after the tree, RVA based at 0x1000).
std::string ResourceSection(const std::vector<std::pair<uint16_t, std::string>>& languages);

// A resource section whose root holds `empties` RT_VERSION entries, each pointing at another
// empty directory, and then, when block is not empty, one more entry whose tree (name 1, US
// English) leads to it.
std::string EmptyDirectoriesSection(size_t empties, const std::string& block);

void Put16(std::string* s, size_t at, uint32_t value);
void Put32(std::string* s, size_t at, uint32_t value);

std::string WriteTemp(const std::string& name, const std::string& bytes);

}  // namespace kvtest
