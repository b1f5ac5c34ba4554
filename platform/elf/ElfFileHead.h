#pragma once
// Opening a file that may be an ELF file or a packed kernel module, and reading its first bytes:
// shared by the ELF reader and by the check, made without the reader, whether a file is one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// The file at path opened without waiting (a FIFO or a terminal never blocks the open), or -1
// with a problem line; only a regular file is kept, with its size.
int OpenRegular(const std::string& path, uint64_t* size, std::string* problem);
// Up to want bytes at offset of a file of size bytes into out; how many there were.
size_t ReadFileAt(int fd, uint64_t size, uint64_t offset, size_t want, char* out);
// The file's first bytes, enough for any of the magic numbers below.
std::string_view Head(int fd, uint64_t size, char (&head)[8]);

struct FdCloser {
    int fd;
    ~FdCloser();
};

}  // namespace kv
