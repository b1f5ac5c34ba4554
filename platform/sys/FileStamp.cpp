/*
 * Packs the result of stat into a stamp that compares as one value, each time as a single count of
 * nanoseconds, so 2 s and 5 ns become 2000000005.
 */
#include "FileStamp.h"

namespace kv {

FileStamp StampOfStatus(const struct stat& status) {
    auto nanoseconds = [](const timespec& time) {
        return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    return {status.st_dev,
            status.st_ino,
            status.st_size,
            nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim),
            true};
}

FileStamp StampOfPath(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? StampOfStatus(status) : FileStamp();
}

}  // namespace kv
