#pragma once
// The version resource of a PE32 or PE32+ file, converted into the 16-bit layout.
#include <cstdint>
#include <string>

#include "ByteSource.h"

namespace kv {

// Of several version resources the language-neutral one is taken, else US English (0x0409),
// else the first. Empty when there is none. peOffset is where "PE\0\0" starts.
std::string ReadPeVersionBlock(ByteSource& file, uint32_t peOffset);

}  // namespace kv
