#pragma once
// One file's identity as far as its contents go: any write changes its change time (and mostly its
// size or modification time), and a file put in its place has another inode.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace kv {

struct FileStamp {
    uint64_t dev = 0;
    uint64_t ino = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool present = false;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOfStatus(const struct stat& status);
// The stamp of what path names, following links as a read does; not present when nothing is there.
FileStamp StampOfPath(const std::string& path);

}  // namespace kv
