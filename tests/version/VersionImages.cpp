/*
 * Turns Node trees into the binary images that the version tests read. Emit writes a tree as a
 * version block in the 16-bit or the PE layout. ResourceSection or EmptyDirectoriesSection wraps
 * PE blocks in a resource tree and BuildPe32 puts that section behind PE headers, while BuildNe
 * places 16-bit blocks in an NE file. The section builders and BuildPe32 must agree that the
 * section is mapped at 0x1000. WriteTemp saves finished bytes for tests that need a path.
 */
#include "VersionImages.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kvtest {
namespace {

// Rounds up to a multiple of 4, so 13 becomes 16 and 16 stays. The count runs from the start of
// the string, so a block has to begin at an aligned position in it.
void Pad4(std::string* s) {
    s->resize((s->size() + 3) & ~size_t{3}, '\0');
}
void Add16(std::string* s, uint32_t v) {
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Add32(std::string* s, uint32_t v) {
    Add16(s, v & 0xFFFF);
    Add16(s, v >> 16);
}

// ASCII and Latin-1 (as UTF-8) to UTF-16LE.
std::string Wide(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        uint32_t c = static_cast<uint8_t>(utf8[i]);
        // A two-byte sequence: C2 A9 gives (2 << 6) | 0x29 = 0xA9. The increment of i also steps
        // over the second byte.
        if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            c = ((c & 0x1F) << 6) | (static_cast<uint8_t>(utf8[++i]) & 0x3F);
        }
        Add16(&out, c);
    }
    return out;
}

void Emit(const Node& node, bool pe, std::string* out) {
    size_t start = out->size();
    // The two lengths are known only once the value and the children are written, so zeros hold
    // their place until the end.
    Add16(out, 0);
    Add16(out, 0);
    // A type set by a test wins over the usual 1 for text and 0 for binary. The 16-bit layout has
    // no such word.
    if (pe) Add16(out, node.type >= 0 ? node.type : node.text ? 1 : 0);
    out->append(pe ? Wide(node.key) : node.key);
    out->append(pe ? 2 : 1, '\0');
    Pad4(out);
    size_t valueLength = 0;
    if (node.text) {
        std::string v = pe ? Wide(node.value) : node.value;
        out->append(v);
        out->append(pe ? 2 : 1, '\0');
        valueLength = pe ? v.size() / 2 + 1 : v.size() + 1;
    } else {
        out->append(node.value);
        valueLength = node.value.size();
    }
    for (const Node& child : node.children) {
        // Padding goes before a child, so it counts in the parent's length, and nothing is added
        // after the last child.
        Pad4(out);
        Emit(child, pe, out);
    }
    // A length set by a test replaces the true one in the header alone; the bytes themselves are
    // laid out as usual.
    Put16(out, start, node.length >= 0 ? node.length : out->size() - start);
    Put16(out, start + 2, node.valueLength >= 0 ? node.valueLength : valueLength);
}

}  // namespace

// Overwrites two bytes that must already exist; the string does not grow.
void Put16(std::string* s, size_t at, uint32_t value) {
    (*s)[at] = static_cast<char>(value & 0xFF);
    (*s)[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string* s, size_t at, uint32_t value) {
    Put16(s, at, value & 0xFFFF);
    Put16(s, at + 2, value >> 16);
}

Node Text(const std::string& key, const std::string& value) {
    Node n;
    n.key = key;
    n.value = value;
    n.text = true;
    return n;
}

Node Fixed(uint32_t fileMS, uint32_t fileLS, uint32_t flagsMask, uint32_t flags, uint32_t os,
           uint32_t type, uint32_t subtype) {
    Node n;
    n.key = "VS_VERSION_INFO";
    // Thirteen words, 52 bytes: signature, structure version, then the file version twice, since
    // the product version repeats it. The two zeros at the end are the date.
    for (uint32_t v : {0xFEEF04BDu, 0x10000u, fileMS, fileLS, fileMS, fileLS, flagsMask, flags, os,
                       type, subtype, 0u, 0u}) {
        Add32(&n.value, v);
    }
    return n;
}

Node Translations(const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
    Node var;
    var.key = "Translation";
    for (auto [lang, page] : pairs) {
        Add16(&var.value, lang);
        Add16(&var.value, page);
    }
    Node set;
    set.key = "VarFileInfo";
    set.children.push_back(var);
    return set;
}

// The fixed node itself becomes the root. String tables are added before translations, and tests
// that reach into children by index rely on that order. An empty list leaves its node out.
Node Root(const Node& fixed, const std::vector<std::pair<std::string, std::vector<Node>>>& tables,
          const std::vector<std::pair<uint16_t, uint16_t>>& translations) {
    Node root = fixed;
    if (!tables.empty()) {
        Node set;
        set.key = "StringFileInfo";
        for (const auto& [key, values] : tables) {
            Node table;
            table.key = key;
            table.children = values;
            set.children.push_back(table);
        }
        root.children.push_back(set);
    }
    if (!translations.empty()) root.children.push_back(Translations(translations));
    return root;
}

std::string Build16(const Node& root) {
    std::string out;
    Emit(root, false, &out);
    return out;
}

std::string BuildPe(const Node& root) {
    std::string out;
    Emit(root, true, &out);
    return out;
}

// MZ header (64 bytes, new header at 0x40), NE header (64 bytes) whose resource table starts at
// 0x80 and ends where the resident name table begins, then the resources, each aligned to
// 1 << shift.
std::string BuildNe(const std::vector<NeResource>& resources, NeOptions options) {
    std::string file(0x80, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    Put32(&file, 0x3C, 0x40);
    file[0x40] = 'N';
    file[0x41] = 'E';

    std::string table;
    Add16(&table, options.shift);
    // Positions within the table, kept because names and data are placed only after the entries
    // are written.
    std::vector<size_t> entryAt, nameAt;
    for (const NeResource& r : resources) {
        nameAt.push_back(table.size());
        Add16(&table, r.type);
        Add16(&table, 1);
        Add32(&table, 0);
        entryAt.push_back(table.size());
        table.append(12, '\0');
    }
    // A type word of 0 ends the list of types.
    Add16(&table, 0);
    for (size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].typeName.empty()) continue;
        // A named type holds the offset of its name from the start of the table, where a length
        // byte comes before the characters.
        Put16(&table, nameAt[i], table.size());
        table.push_back(static_cast<char>(resources[i].typeName.size()));
        table.append(resources[i].typeName);
    }
    // Counted from the NE header, so 0x40 here means 0x80 in the file.
    Put16(&file, 0x40 + 0x24, 0x40);
    Put16(&file, 0x40 + 0x26, 0x40 + table.size());
    size_t tableStart = file.size();
    file.append(table);
    file.push_back('\0');  // resident name table: empty

    size_t unit = size_t{1} << options.shift;
    for (size_t i = 0; i < resources.size(); ++i) {
        // With one unnamed resource the file is 153 bytes long here; shift 4 raises that to 160,
        // which the entry stores as 10.
        file.resize((file.size() + unit - 1) / unit * unit, '\0');
        // The entry drops the bits of the offset below the shift, so a nonzero extraOffset has to
        // be a multiple of the unit.
        file.append(options.extraOffset, '\0');
        size_t at = file.size();
        file.append(resources[i].data);
        Put16(&file, tableStart + entryAt[i], at >> options.shift);
        Put16(&file, tableStart + entryAt[i] + 2,
              (resources[i].data.size() + unit - 1) >> options.shift);
    }
    return file;
}

std::string BuildPe32(const std::string& resourceSection, bool plus) {
    // Both sizes include 16 data directories of 8 bytes: 96 + 128 = 224 and 112 + 128 = 240.
    size_t optionalSize = plus ? 240 : 224;
    std::string file(0x40, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    Put32(&file, 0x3C, 0x40);
    file.append("PE\0\0", 4);
    std::string coff(20, '\0');
    Put16(&coff, 0, plus ? 0x8664 : 0x14C);
    Put16(&coff, 2, 1);
    Put16(&coff, 16, optionalSize);
    file.append(coff);
    std::string optional(optionalSize, '\0');
    Put16(&optional, 0, plus ? 0x20B : 0x10B);
    size_t directories = plus ? 112 : 96;
    Put32(&optional, directories - 4, 16);
    // The third directory entry, 16 bytes in, is the one for resources.
    Put32(&optional, directories + 16, 0x1000);
    Put32(&optional, directories + 20, resourceSection.size());
    file.append(optional);
    std::string section(40, '\0');
    section.replace(0, 5, ".rsrc");
    Put32(&section, 8, resourceSection.size());
    Put32(&section, 12, 0x1000);
    Put32(&section, 16, resourceSection.size());
    Put32(&section, 20, 0x200);
    file.append(section);
    // The headers end at 0x160, or 0x170 for PE32+, so this only ever adds bytes up to the raw
    // offset given above.
    file.resize(0x200, '\0');
    file.append(resourceSection);
    return file;
}

// Directory layout: root (1 entry) at 0, names (1 entry) at 24, languages (n entries) at 48,
// data entries after them, then the blocks.
std::string ResourceSection(const std::vector<std::pair<uint16_t, std::string>>& languages) {
    std::string s;
    auto directory = [&](size_t entries) {
        s.append(12, '\0');
        Add16(&s, 0);
        Add16(&s, entries);
    };
    directory(1);
    // Type 16 is a version resource. The high bit in the next word marks its target as a
    // directory.
    Add32(&s, 16);
    Add32(&s, 0x80000000u | 24);
    directory(1);
    Add32(&s, 1);
    Add32(&s, 0x80000000u | 48);
    directory(languages.size());
    // The entries still to be written come first: with one language, 64 + 8 = 72.
    size_t dataEntries = s.size() + 8 * languages.size();
    for (size_t i = 0; i < languages.size(); ++i) {
        Add32(&s, languages[i].first);
        Add32(&s, dataEntries + 16 * i);
    }
    size_t blockAt = dataEntries + 16 * languages.size();
    for (const auto& language : languages) {
        Add32(&s, 0x1000 + blockAt);
        Add32(&s, language.second.size());
        Add32(&s, 0);
        Add32(&s, 0);
        // Has to round just as Pad4 does below, or the addresses of later blocks would be off.
        blockAt = (blockAt + language.second.size() + 3) & ~size_t{3};
    }
    for (const auto& language : languages) {
        s.append(language.second);
        Pad4(&s);
    }
    return s;
}

// Root at 0, the empty directories after its entries, then the version's tree and its block.
std::string EmptyDirectoriesSection(size_t empties, const std::string& block) {
    const size_t entries = empties + (block.empty() ? 0 : 1);
    const size_t emptyAt = 16 + 8 * entries, treeAt = emptyAt + 16 * empties;
    std::string s(treeAt, '\0');
    // The count is a 16-bit field, so empties and the version together may not exceed 65535.
    Put16(&s, 14, entries);
    for (size_t i = 0; i < empties; ++i) {
        // Each empty directory is filed under type 16 as well, so the type alone does not rule it
        // out.
        Put32(&s, 16 + 8 * i, 16);
        Put32(&s, 20 + 8 * i, 0x80000000u | (emptyAt + 16 * i));
    }
    if (block.empty()) return s;
    Put32(&s, 16 + 8 * empties, 16);
    Put32(&s, 20 + 8 * empties, 0x80000000u | treeAt);
    // names at treeAt, languages at treeAt + 24, the data entry at treeAt + 48, the block after.
    s.resize(treeAt + 64, '\0');
    Put16(&s, treeAt + 14, 1);
    Put32(&s, treeAt + 16, 1);
    Put32(&s, treeAt + 20, 0x80000000u | (treeAt + 24));
    Put16(&s, treeAt + 24 + 14, 1);
    Put32(&s, treeAt + 40, 0x0409);
    Put32(&s, treeAt + 44, treeAt + 48);
    // Data entries hold a mapped address, unlike the directory targets above, which count from the
    // start of the section.
    Put32(&s, treeAt + 48, 0x1000 + treeAt + 64);
    Put32(&s, treeAt + 52, block.size());
    s.append(block);
    return s;
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    // One folder for the run, removed when the test program ends.
    static const struct Folder {
        // The process id keeps test programs running at the same time out of each other's folder.
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("kelvane_version_" + std::to_string(getpid()));
        ~Folder() {
            std::error_code ignored;
            // The overload with an error code does not throw on a failed removal, which would end
            // the program from inside a destructor.
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    const auto& dir = folder.path;
    std::filesystem::create_directories(dir);
    auto path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace kvtest
