// Reads arbitrary bytes as a text file, line by line: every line comes back without its line
// end and no longer than the limit, and reading ends with "Input past end of file".
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("fuzz-textfile", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (kv::OpenFile(path, kv::FileMode::Input, 1) == 0) {
        std::string line;
        int result = 0;
        size_t lines = 0;
        while ((result = kv::LineInput(1, &line)) == 0) {
            if (line.size() > kv::kMaxLineLength || line.find('\n') != std::string::npos) abort();
            if (++lines > size + 1) abort();
        }
        if (result != kv::kErrInputPastEnd || !kv::AtEof(1)) abort();
        kv::CloseFile(1);
    }
    close(fd);
    return 0;
}
