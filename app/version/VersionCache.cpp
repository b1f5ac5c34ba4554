#include "VersionCache.h"

#include <chrono>

#include "VersionReader.h"

namespace kv {

std::string FileVersionCache::VersionOf(const std::string& path, const FileStamp& stamp) {
    const auto kept = entries_.find(path);
    if (kept != entries_.end() && kept->second.stamp == stamp) {
        kept->second.build = build_;
        return kept->second.version;
    }
    FileStamp read;
    std::string version = FileVersionText(path, &read);
    ++filesRead_;
    if (kept != entries_.end()) entries_.erase(kept);  // stale
    if (Keepable(read) && entries_.size() < maxEntries_)
        entries_.emplace(path, Entry{read, version, build_});
    return version;
}

void FileVersionCache::EndBuild() {
    std::erase_if(entries_, [this](const auto& entry) { return entry.second.build != build_; });
    ++build_;
}

bool FileVersionCache::Keepable(const FileStamp& stamp) const {
    if (!stamp.present) return false;  // no regular file was read
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return now - stamp.ctimeNs >= settleNs_;
}

}  // namespace kv
