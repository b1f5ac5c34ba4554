#include "PeReader.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "LittleEndian.h"
#include "VersionBlock.h"

namespace kv {
namespace {

constexpr uint32_t kVersionType = 16;  // RT_VERSION
constexpr uint32_t kSubdirectory = 0x80000000u;
constexpr size_t kMaxSections = 96;  // the most a loader accepts
// The work of one file's resource walk, at most: each directory costs one, and one more for each
// of its entries. Real files need a few dozen; a hostile one stops here, however it is built.
constexpr size_t kWalkBudget = 65536;

struct Section {
    uint32_t address, virtualSize, rawSize, rawPointer;
};

// RVA → file offset, through the section that holds it in its raw data; false when none does.
bool MapAddress(const std::vector<Section>& sections, uint32_t rva, uint64_t* offset,
                uint64_t* available) {
    for (const Section& s : sections) {
        uint64_t span = std::max(s.virtualSize, s.rawSize);
        if (rva < s.address || rva - s.address >= span) continue;
        uint64_t into = rva - s.address;
        if (into >= s.rawSize) return false;  // uninitialised data: nothing in the file
        *offset = static_cast<uint64_t>(s.rawPointer) + into;
        *available = s.rawSize - into;
        return true;
    }
    return false;
}

// The resource tree: IMAGE_RESOURCE_DIRECTORY (16 bytes: characteristics, time stamp, version,
// u16 named entries, u16 id entries) followed by 8-byte entries (u32 name or id, u32 offset;
// the top bit of the offset marks a subdirectory). Offsets count from the tree's start.
class ResourceTree {
public:
    ResourceTree(ByteSource& file, uint64_t base, uint64_t limit)
        : file_(file), base_(base), limit_(limit) {}

    struct Entry {
        uint32_t name, offset;
    };
    // The entries of the directory at offset, or none when it was visited already, lies outside
    // the tree or would break the budget.
    std::vector<Entry> Directory(uint32_t offset) {
        std::vector<Entry> entries;
        if (spent_ >= kWalkBudget || !visited_.insert(offset).second) return entries;
        ++spent_;
        uint8_t header[16];
        if (offset > limit_ || limit_ - offset < 16 || !file_.Read(base_ + offset, header, 16)) {
            return entries;
        }
        size_t count = static_cast<size_t>(LoadU16(header + 12)) + LoadU16(header + 14);
        if (count > (limit_ - offset - 16) / 8) return entries;
        if (count > kWalkBudget - spent_) {
            spent_ = kWalkBudget;  // a directory larger than what is left ends the walk
            return entries;
        }
        spent_ += count;
        if (count == 0) return entries;
        std::vector<uint8_t> raw(count * 8);
        if (!file_.Read(base_ + offset + 16, raw.data(), raw.size())) return entries;
        entries.resize(count);
        for (size_t i = 0; i < count; ++i) {
            entries[i] = {LoadU32(raw.data() + 8 * i), LoadU32(raw.data() + 8 * i + 4)};
        }
        return entries;
    }
    // IMAGE_RESOURCE_DATA_ENTRY: u32 data RVA, u32 size, u32 code page, u32 reserved.
    bool DataEntry(uint32_t offset, uint32_t* rva, uint32_t* size) {
        uint8_t entry[16];
        if (offset > limit_ || limit_ - offset < 16) return false;
        if (!file_.Read(base_ + offset, entry, sizeof entry)) return false;
        *rva = LoadU32(entry);
        *size = LoadU32(entry + 4);
        return true;
    }

private:
    ByteSource& file_;
    uint64_t base_, limit_;
    std::unordered_set<uint32_t> visited_;
    size_t spent_ = 0;
};

// Walks type → name → language (three levels, never deeper) and picks the version resource's
// data entry: language 0 first, then 0x0409, then the first found.
bool ChooseVersionEntry(ResourceTree& tree, uint32_t* dataEntry) {
    bool haveFirst = false, haveUs = false;
    uint32_t first = 0, us = 0;
    for (const auto& type : tree.Directory(0)) {
        if (type.name != kVersionType || !(type.offset & kSubdirectory)) continue;
        for (const auto& name : tree.Directory(type.offset & ~kSubdirectory)) {
            if (!(name.offset & kSubdirectory)) continue;
            for (const auto& lang : tree.Directory(name.offset & ~kSubdirectory)) {
                if (lang.offset & kSubdirectory) continue;
                if (lang.name == 0) {
                    *dataEntry = lang.offset;
                    return true;
                }
                if (lang.name == 0x0409 && !haveUs) us = lang.offset, haveUs = true;
                if (!haveFirst) first = lang.offset, haveFirst = true;
            }
        }
    }
    if (haveUs || haveFirst) *dataEntry = haveUs ? us : first;
    return haveUs || haveFirst;
}

bool ReadSections(ByteSource& file, uint64_t at, size_t count, std::vector<Section>* sections) {
    if (count > kMaxSections) return false;
    std::vector<uint8_t> raw(count * 40);
    if (!file.Read(at, raw.data(), raw.size())) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = raw.data() + 40 * i;
        sections->push_back({LoadU32(s + 12), LoadU32(s + 8), LoadU32(s + 16), LoadU32(s + 20)});
    }
    return true;
}

}  // namespace

std::string ReadPeVersionBlock(ByteSource& file, uint32_t peOffset) {
    // "PE\0\0", then the COFF header: u16 machine, u16 sections, u32 time, u32 symbols,
    // u32 symbol count, u16 optional header size, u16 characteristics; then the optional header
    // (magic 0x10B PE32 with data directories at 96, 0x20B PE32+ with them at 112).
    uint8_t coff[24];
    if (!file.Read(peOffset, coff, sizeof coff)) return std::string();
    size_t sectionCount = LoadU16(coff + 6);
    size_t optionalSize = LoadU16(coff + 20);
    uint8_t optional[240] = {};
    size_t optionalRead = std::min(optionalSize, sizeof optional);
    if (optionalRead < 2 || !file.Read(peOffset + 24, optional, optionalRead)) return {};
    uint16_t magic = LoadU16(optional);
    size_t directories = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
    if (directories == 0 || optionalRead < directories + 3 * 8) return std::string();
    if (LoadU32(optional + directories - 4) < 3) return std::string();  // NumberOfRvaAndSizes
    uint32_t resourceRva = LoadU32(optional + directories + 16);
    if (resourceRva == 0) return std::string();

    std::vector<Section> sections;
    if (!ReadSections(file, peOffset + 24 + optionalSize, sectionCount, &sections)) return {};
    uint64_t base = 0, available = 0;
    if (!MapAddress(sections, resourceRva, &base, &available) || base >= file.Size()) return {};
    ResourceTree tree(file, base, std::min(available, file.Size() - base));

    uint32_t entryOffset = 0, dataRva = 0, dataSize = 0;
    if (!ChooseVersionEntry(tree, &entryOffset) ||
        !tree.DataEntry(entryOffset, &dataRva, &dataSize))
        return std::string();
    uint64_t dataOffset = 0, dataAvailable = 0;
    if (!MapAddress(sections, dataRva, &dataOffset, &dataAvailable)) return std::string();
    if (dataSize > dataAvailable || !file.InRange(dataOffset, dataSize)) return std::string();
    // The root's 16-bit length bounds the block; a longer data entry holds padding only.
    std::vector<uint8_t> data(std::min<uint32_t>(dataSize, 0xFFFF));
    if (!file.Read(dataOffset, data.data(), data.size())) return std::string();
    return ConvertPeBlock(data.data(), data.size());
}

}  // namespace kv
