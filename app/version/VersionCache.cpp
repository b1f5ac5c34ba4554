#include "VersionCache.h"

#include <chrono>

#include "VersionReader.h"

namespace kv {

std::string FileVersionCache::VersionOf(const std::string& path, const FileStamp& stamp) {
    if (std::optional<std::string> kept = Kept(path, stamp)) return *std::move(kept);
    FileStamp read;
    std::string version = FileVersionText(path, &read);
    ++filesRead_;
    if (Keepable(read) && current_.size() < maxEntries_)
        current_.insert_or_assign(path, Entry{read, version});
    return version;
}

void FileVersionCache::EndBuild() {
    last_ = std::move(current_);
    current_.clear();
}

// The kept version of path while the file there has the stamp it was read with; a kept entry
// found stale is dropped.
std::optional<std::string> FileVersionCache::Kept(const std::string& path, const FileStamp& stamp) {
    auto it = current_.find(path);
    if (it == current_.end()) {
        Entries::node_type node = last_.extract(path);
        if (node.empty()) return std::nullopt;
        if (current_.size() >= maxEntries_) return std::nullopt;
        it = current_.insert(std::move(node)).position;
    }
    if (!(stamp == it->second.stamp)) {
        current_.erase(it);
        return std::nullopt;
    }
    return it->second.version;
}

bool FileVersionCache::Keepable(const FileStamp& stamp) const {
    if (!stamp.present) return false;  // no regular file was read
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return now - stamp.ctimeNs >= settleNs_;
}

}  // namespace kv
