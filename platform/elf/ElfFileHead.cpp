/*
 * Opens a regular file and tells ELF, xz and zstd data apart by the leading bytes. OpenRegular
 * yields the descriptor and size, ReadFileAt uses that size to bound its reads, and the magic
 * checks look at the view that Head returns. IsElfOrPackedFile runs these steps for a path and
 * closes the file again.
 */
#include "ElfFileHead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ElfReader.h"

namespace kv {

int OpenRegular(const std::string& path, uint64_t* size, std::string* problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *problem = std::string("The file cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    struct stat st;
    // The open descriptor is asked, not the path, so type and size belong to the file that will be
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *problem = "The file is not a regular file";
        return -1;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

size_t ReadFileAt(int fd, uint64_t size, uint64_t offset, size_t want, char* out) {
    // Checked first because size - offset is unsigned and would wrap. With size 10, offset 8 and
    // want 8, two bytes are read.
    if (offset >= size) return 0;
    want = static_cast<size_t>(std::min<uint64_t>(want, size - offset));
    size_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd, out + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file has shrunk since its size was taken; the caller then gets the short
        // count.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// The view points into the caller's array, which must outlive it.
std::string_view Head(int fd, uint64_t size, char (&head)[8]) {
    return {head, ReadFileAt(fd, size, 0, sizeof head, head)};
}

FdCloser::~FdCloser() {
    close(fd);
}

bool IsElfMagic(std::string_view bytes) {
    // The literal is split because \x would take the E as another hex digit.
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view(
                                                          "\x7f"
                                                          "ELF",
                                                          4);
}
bool IsXzMagic(std::string_view bytes) {
    // The explicit length keeps the final NUL in the comparison.
    return bytes.size() >= 6 && bytes.substr(0, 6) == std::string_view(
                                                          "\xfd"
                                                          "7zXZ\0",
                                                          6);
}
bool IsZstdMagic(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\x28\xb5\x2f\xfd", 4);
}

bool IsElfOrPackedFile(const std::string& path) {
    uint64_t size = 0;
    std::string problem;
    const int fd = OpenRegular(path, &size, &problem);
    if (fd < 0) return false;
    const FdCloser closer{fd};
    char head[8];
    const std::string_view magic = Head(fd, size, head);
    return IsElfMagic(magic) || IsXzMagic(magic) || IsZstdMagic(magic);
}

}  // namespace kv
