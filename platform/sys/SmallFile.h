#pragma once
// Reading a whole small file of the system (a /proc list, modules.dep) with a bound on its size.
#include <cstddef>
#include <string>

namespace kv {

// The first maxBytes bytes of the file at path (all of it when shorter); empty when it cannot
// be read. Memory grows with what the file holds, not with maxBytes.
std::string ReadFileUpTo(const std::string& path, size_t maxBytes);

}  // namespace kv
