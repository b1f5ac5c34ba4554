#pragma once
// The version resource of a 16-bit NE file (program, library, driver, font).
#include <cstdint>
#include <string>

#include "ByteSource.h"

namespace kv {

// The version block as it stands in the file (already in the 16-bit layout), cut to its root
// node's length; empty when there is none. neOffset is where the "NE" header starts.
std::string ReadNeVersionBlock(ByteSource& file, uint32_t neOffset);

}  // namespace kv
