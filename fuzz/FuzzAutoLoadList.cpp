// Reads arbitrary bytes as a list file of libraries to load, as the autoload reads it before it
// loads anything: either the whole file's lines come back, each trimmed of its blanks and within
// the line limit, no more of them than the list may hold, or a message says why not.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "AutoLoad.h"
#include "DefaultMaxLen.h"
#include "TextFile.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Trimmed(const std::string& line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return line.empty() || (!blank(line.front()) && !blank(line.back()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // A little past the byte limit, so that both sides of it are tried.
    kv::fuzz::SetDefaultMaxLen(argc, argv, "-max_len=1114112");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("fuzz-autoload", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    std::vector<std::string> lines;
    QString failure;
    const bool read = kv::ReadAutoLoadList("/proc/self/fd/" + std::to_string(fd), &lines, &failure);
    close(fd);
    Check(read == failure.isEmpty());
    if (!read) return 0;
    Check(static_cast<long long>(size) <= kv::kMaxAutoLoadBytes);
    Check(lines.size() <= kv::kMaxAutoLoadLines);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t newlines = 0;
    for (char c : bytes) newlines += c == '\n';
    Check(lines.size() == newlines + (size > 0 && bytes.back() != '\n'));
    for (const std::string& line : lines) Check(line.size() <= kv::kMaxLineLength && Trimmed(line));
    return 0;
}
