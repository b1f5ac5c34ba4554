#pragma once
// Reading a whole small file of the system (a /proc list, modules.dep) with a bound on its size,
// and going through its text line by line.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// The first maxBytes bytes of the file at path (all of it when shorter); empty when it cannot
// be read. Memory grows with what the file holds, not with maxBytes.
std::string ReadFileUpTo(const std::string& path, size_t maxBytes);

// Calls each(line) for every line of text, without its newline; a last line without one counts.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        each(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace kv
