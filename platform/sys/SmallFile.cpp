/*
 * Reads a file by repeated read calls until its end, an error or the bound.
 */
#include "SmallFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kv {

std::string ReadFileUpTo(const std::string& path, size_t maxBytes) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    size_t used = 0;
    while (used < maxBytes) {
        // Grows only when full, to 4096, 8192, 16384 bytes and so on, capped at maxBytes.
        if (used == text.size()) text.resize(std::min(maxBytes, std::max<size_t>(4096, used * 2)));
        ssize_t n = read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(used);
    return text;
}

}  // namespace kv
