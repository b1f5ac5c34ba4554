#include "VersionCache.h"

#include <chrono>

#include "VersionReader.h"

namespace kv {

namespace {

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string FileVersionCache::VersionOf(const std::string& path, const FileStamp& stamp) {
    const auto kept = entries_.find(path);
    if (kept != entries_.end() && kept->second.stamp == stamp) {
        kept->second.build = build_;
        return kept->second.version;
    }
    // Taken before the file is opened, so that a write while it is read, however long the read
    // takes, falls in a later tick of the file clock than a change settleNs older than this.
    const int64_t opened = NowNs();
    FileStamp read;
    std::string version = FileVersionText(path, &read);
    ++filesRead_;
    if (kept != entries_.end()) entries_.erase(kept);  // stale
    if (Keepable(read, opened) && entries_.size() < maxEntries_)
        entries_.emplace(path, Entry{read, version, build_});
    return version;
}

void FileVersionCache::EndBuild() {
    std::erase_if(entries_, [this](const auto& entry) { return entry.second.build != build_; });
    ++build_;
}

bool FileVersionCache::Keepable(const FileStamp& stamp, int64_t openedNs) const {
    if (!stamp.present) return false;  // no regular file was read
    return openedNs - stamp.ctimeNs >= settleNs_;
}

}  // namespace kv
