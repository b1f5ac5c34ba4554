#include "NeReader.h"

#include <algorithm>
#include <vector>

#include "LittleEndian.h"
#include "VersionBlock.h"

namespace kv {
namespace {

constexpr uint16_t kVersionType = 0x8010;  // RT_VERSION (16) with the integer-type bit
constexpr uint16_t kMaxShift = 15;         // a larger shift puts every resource past 4 GB

// Resource table, relative to its start:
//   u16 rscAlignShift
//   TYPEINFO { u16 rtTypeID (0 ends; 0x8000 bit = integer type, else offset of a name),
//              u16 rtResourceCount, u32 reserved,
//              NAMEINFO { u16 rnOffset, u16 rnLength (both in 1 << shift units), u16 rnFlags,
//                         u16 rnID, u32 reserved } [count] } ...
struct Located {
    uint64_t offset = 0;
    uint64_t length = 0;
};

bool FindVersionResource(const std::vector<uint8_t>& table, Located* found) {
    if (table.size() < 2) return false;
    uint16_t shift = LoadU16(table.data());
    if (shift > kMaxShift) return false;
    size_t at = 2;
    while (at + 2 <= table.size()) {
        uint16_t type = LoadU16(table.data() + at);
        if (type == 0 || at + 8 > table.size()) return false;
        size_t count = LoadU16(table.data() + at + 2);
        at += 8;
        if (count > (table.size() - at) / 12) return false;
        if (type == kVersionType) {
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* entry = table.data() + at + 12 * i;
                uint64_t length = static_cast<uint64_t>(LoadU16(entry + 2)) << shift;
                if (length == 0) continue;
                found->offset = static_cast<uint64_t>(LoadU16(entry)) << shift;
                found->length = length;
                return true;
            }
        }
        at += 12 * count;
    }
    return false;
}

}  // namespace

std::string ReadNeVersionBlock(ByteSource& file, uint32_t neOffset) {
    uint8_t header[0x28];
    if (!file.Read(neOffset, header, sizeof header)) return std::string();
    uint64_t tableStart = neOffset + static_cast<uint64_t>(LoadU16(header + 0x24));
    uint64_t tableEnd = neOffset + static_cast<uint64_t>(LoadU16(header + 0x26));
    if (tableEnd <= tableStart || tableStart >= file.Size()) return std::string();
    tableEnd = std::min(tableEnd, file.Size());
    std::vector<uint8_t> table(static_cast<size_t>(tableEnd - tableStart));
    if (!file.Read(tableStart, table.data(), table.size())) return std::string();

    Located version;
    if (!FindVersionResource(table, &version) || version.offset >= file.Size()) return {};
    size_t length = static_cast<size_t>(
        std::min<uint64_t>({version.length, file.Size() - version.offset, 0xFFFF}));
    std::string block(length, '\0');
    if (!file.Read(version.offset, block.data(), length)) return std::string();
    block.resize(BlockLength(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
    return block;
}

}  // namespace kv
