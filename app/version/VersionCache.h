#pragma once
// File versions kept between list builds, so that a refresh reads only the module files that
// changed since the one before.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "FileStamp.h"

namespace kv {

// The file version text (FileVersionText) of files by path, each kept with the stamp of the file
// it was read from and given again only while the caller's stat of the path shows that same stamp:
// a file written, touched or replaced by another is read anew. A file changed less than settleNs
// ago is not kept, since time stamps come from a clock too coarse to tell a second write within its
// tick from none. The entries are those of the files that the last build and the one under way
// asked for, at most maxEntries, so that a system of very many files cannot grow it without end.
// It reads through the version buffer (OpenVersionBuffer), one caller at a time.
class FileVersionCache {
public:
    static constexpr size_t kMaxEntries = 32768;
    static constexpr int64_t kSettleNs = 2'000'000'000;

    explicit FileVersionCache(int64_t settleNs = kSettleNs, size_t maxEntries = kMaxEntries)
        : settleNs_(settleNs), maxEntries_(maxEntries) {}

    // stamp: the file at path as a stat just now found it (StampOfPath, or the walk's own stat).
    std::string VersionOf(const std::string& path, const FileStamp& stamp);
    // Ends a build: the files it did not ask for are dropped.
    void EndBuild();
    // How many files have been read, not given from the cache.
    uint64_t FilesRead() const { return filesRead_; }

private:
    struct Entry {
        FileStamp stamp;
        std::string version;
        uint64_t build;  // the last build that asked for it
    };

    // Whether a version read from a file of that stamp, opened at openedNs, may be kept.
    bool Keepable(const FileStamp& stamp, int64_t openedNs) const;

    int64_t settleNs_;
    size_t maxEntries_;
    std::unordered_map<std::string, Entry> entries_;
    uint64_t build_ = 0;  // the builds ended so far
    uint64_t filesRead_ = 0;
};

}  // namespace kv
