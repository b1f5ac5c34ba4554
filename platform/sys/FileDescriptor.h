#pragma once
// An open file descriptor that closes itself; -1 holds none.
#include <unistd.h>

#include <utility>

namespace kv {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over to a new owner, which closes it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace kv
