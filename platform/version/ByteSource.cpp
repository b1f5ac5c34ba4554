/*
 * Opens a path as a read-only regular file and serves bounded random reads from it. The
 * constructor fixes the size that later reads are checked against; Read looks in the two windows,
 * and on a miss refills one or goes past them through ReadDirect.
 */
#include "ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kv {

FileSource::FileSource(const char* path) {
    // O_NONBLOCK so that a FIFO given as a path does not hang the open; only regular files count.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    status_ = st;
}

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileSource::ReadDirect(uint64_t offset, void* dest, size_t len) const {
    auto* out = static_cast<uint8_t*>(dest);
    while (len > 0) {
        ssize_t got = ::pread(fd_, out, len, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error, or the file shrank under us
        out += got;
        offset += static_cast<uint64_t>(got);
        len -= static_cast<size_t>(got);
    }
    return true;
}

bool FileSource::Read(uint64_t offset, void* dest, size_t len) {
    if (fd_ < 0 || !InRange(offset, len)) return false;
    if (len == 0) return true;
    for (const Window& w : windows_) {
        if (w.length > 0 && offset >= w.offset && offset + len <= w.offset + w.length) {
            std::memcpy(dest, w.bytes + (offset - w.offset), len);
            return true;
        }
    }
    // More than 1024 bytes goes straight to dest and leaves both windows as they are.
    if (len > kWindow / 4) return ReadDirect(offset, dest, len);
    Window& w = windows_[nextWindow_];
    nextWindow_ ^= 1;
    uint64_t rest = size_ - offset;
    w.offset = offset;
    // rest is at least len after the range check, so a window cut at the file's end still holds
    // the whole request.
    w.length = rest < kWindow ? static_cast<size_t>(rest) : kWindow;
    if (!ReadDirect(offset, w.bytes, w.length)) {
        // The failed read may have overwritten part of bytes, so the window is marked empty.
        w.length = 0;
        return false;
    }
    std::memcpy(dest, w.bytes, len);
    return true;
}

}  // namespace kv
