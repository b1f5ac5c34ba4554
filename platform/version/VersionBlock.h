#pragma once
// The version block in its 16-bit layout, and the conversion of a PE (UTF-16) block into it.
//
// 16-bit node:  u16 wLength, u16 wValueLength, char szKey[] NUL-terminated, pad to 4,
//               value (wValueLength bytes), pad to 4, children.
// PE node:      u16 wLength, u16 wValueLength, u16 wType (1 text, 0 binary),
//               char16 szKey[] NUL-terminated, pad to 4, value (wValueLength words for text,
//               bytes for binary), pad to 4, children.
// Padding is counted from the start of the block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LittleEndian.h"

namespace kv {

// The size of the block that data holds: the root node's length, cut to size; 0 when the root
// is too short to be a node.
uint32_t BlockLength(const uint8_t* data, size_t size);

// Finds subBlock ("\", "\StringFileInfo\040904E4\FileVersion" …) in a 16-bit block of size
// bytes; the value's offset and length lie inside the block.
bool FindValue(const uint8_t* block, size_t size, std::string_view subBlock, size_t* offset,
               uint16_t* length);

// Converts a PE block of size bytes; the result is empty when its root node is unusable.
std::string ConvertPeBlock(const uint8_t* data, size_t size);

}  // namespace kv
