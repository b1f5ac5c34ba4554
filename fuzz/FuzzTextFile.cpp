// Reads arbitrary bytes as a text file, line by line: every line comes back without its line
// end and no longer than the limit, as the bytes cut at each LF give it, and reading ends with
// "Input past end of file".
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "DefaultMaxLen.h"
#include "TextFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The files read as text (saved lists, lists of libraries to load) run to a few megabytes.
    kv::fuzz::SetDefaultMaxLen(argc, argv, "-max_len=4194304");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("fuzz-textfile", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (kv::OpenFile(path, kv::FileMode::Input, 1) == 0) {
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        size_t at = 0;
        std::string line;
        int result = 0;
        while ((result = kv::LineInput(1, &line)) == 0) {
            if (at >= size) abort();
            size_t end = bytes.find('\n', at);
            if (end == std::string_view::npos) end = size;
            std::string_view expected = bytes.substr(at, std::min(end - at, kv::kMaxLineLength));
            if (!expected.empty() && expected.back() == '\r') expected.remove_suffix(1);
            if (line != expected) abort();
            at = end + 1;
        }
        if (result != kv::kErrInputPastEnd || at < size || !kv::AtEof(1)) abort();
        kv::CloseFile(1);
    }
    close(fd);
    return 0;
}
