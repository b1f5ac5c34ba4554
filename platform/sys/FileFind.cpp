/*
 * Looks up files by path and answers with a DOS-style record, a yes or no, or an error number.
 * FindFirstFile takes the path literally and fills record and stamp from a single stat, so they
 * agree with each other. FileExistsOrMatches tries the literal path first and only then walks the
 * folders with PatternSearch. The tests for a regular file follow links.
 */
#include "FileFind.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kv {

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasPattern(std::string_view part) {
    return part.find_first_of("*?[") != std::string_view::npos;
}

// A depth-first search over the parts of a pattern, reading at most *budget directory entries.
class PatternSearch {
public:
    // Empty parts are kept: "/a//b*" gives "", "a", "" and "b*". An empty first part marks an
    // absolute path, and Match skips later ones. Even an empty pattern yields one part, so Run can
    // read parts_[0].
    explicit PatternSearch(std::string_view pattern) {
        for (size_t at = 0; at <= pattern.size();) {
            size_t slash = pattern.find('/', at);
            if (slash == std::string_view::npos) slash = pattern.size();
            parts_.emplace_back(pattern.substr(at, slash - at));
            at = slash + 1;
        }
    }
    bool Run() { return Match(parts_[0].empty() ? "/" : "", parts_[0].empty() ? 1 : 0); }

private:
    // prefix names the folder so far ("" or ending in "/"), next the part to match in it.
    bool Match(const std::string& prefix, size_t next) {
        // Reached when the pattern ends in "/", which names no regular file.
        if (next == parts_.size()) return false;
        const bool last = next + 1 == parts_.size();
        const std::string& part = parts_[next];
        if (part.empty()) return Match(prefix, next + 1);
        // A plain part is joined on without reading its folder, so it uses no budget.
        if (!HasPattern(part)) {
            const std::string path = prefix + part;
            return last ? IsRegularFile(path) : Match(path + "/", next + 1);
        }
        DIR* dir = opendir(prefix.empty() ? "." : prefix.c_str());
        if (dir == nullptr) return false;
        bool found = false;
        // All levels of the recursion share one budget, so when a deep folder uses it up, the
        // loops above it end too. A search cut short this way reports no match.
        while (!found && budget_ > 0) {
            const dirent* entry = readdir(dir);
            if (entry == nullptr) break;
            --budget_;
            const std::string name = entry->d_name;
            // FNM_PERIOD lets a leading dot match only a dot written in the pattern. Skipping "."
            // and ".." keeps a part such as ".*" from leading back up the tree.
            if (name == "." || name == ".." || fnmatch(part.c_str(), name.c_str(), FNM_PERIOD))
                continue;
            found = last ? IsRegularFile(prefix + name) : Match(prefix + name + "/", next + 1);
        }
        closedir(dir);
        return found;
    }

    std::vector<std::string> parts_;
    size_t budget_ = kPatternEntryBound;
};

}  // namespace

bool FileExistsOrMatches(const char* path) {
    // The length limit also bounds the depth of Match, which recurses once for each part.
    if (path == nullptr || *path == '\0' || std::strlen(path) >= PATH_MAX) return false;
    if (IsRegularFile(path)) return true;
    if (!HasPattern(path)) return false;
    return PatternSearch(path).Run();
}

std::string_view FileNamePart(std::string_view path) {
    size_t cut = path.rfind('/');
    if (cut == std::string_view::npos) cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// 15 March 2024, 13:45:31 packs as date 44 << 9 | 3 << 5 | 15 = 22639 and time 13 << 11 | 45 << 5
// | 15 = 28079. Seconds are halved, so an odd one is lost.
void PackDosDateTime(time_t t, uint16_t* date, uint16_t* time) {
    struct tm local;
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) {
        *date = (0 << 9) | (1 << 5) | 1;
        *time = 0;
        return;
    }
    // tm_year 207 is 2107, 127 years after 1980 and the last that seven bits hold.
    if (local.tm_year > 207) {
        *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        *time = static_cast<uint16_t>((23 << 11) | (58 << 5));
        return;
    }
    *date =
        static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    *time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

bool FindFirstFile(const char* path, uint8_t attrMask, DosFindData* out) {
    FileStamp unused;
    return FindFirstFile(path, attrMask, out, &unused);
}

// The mask has no effect on the result. path and out may be null, but stamp must point to a
// FileStamp.
bool FindFirstFile(const char* path, uint8_t /*attrMask*/, DosFindData* out, FileStamp* stamp) {
    if (path == nullptr || out == nullptr) return false;
    // The exact path only: module paths come from other users' processes, and a pattern search
    // over a path of "*" directories could take minutes.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    DosFindData data;
    // Zeroing clears the reserved bytes and supplies the NUL after the name copied below.
    std::memset(&data, 0, sizeof data);
    // Read-only means that nobody has write permission: mode 0444 is, 0644 is not.
    data.attrib = (st.st_mode & 0222) == 0 ? kAttrReadOnly : kAttrNormal;
    // Locals are needed here because the fields of a packed record may be unaligned, so no plain
    // pointer to them can be passed.
    uint16_t date = 0, time = 0;
    PackDosDateTime(st.st_mtime, &date, &time);
    data.wrDate = date;
    data.wrTime = time;
    // A file of 4 GiB or more shows the largest size the record holds.
    data.size = static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX));
    std::string_view name = FileNamePart(path).substr(0, sizeof data.name - 1);
    std::memcpy(data.name, name.data(), name.size());
    *out = data;
    *stamp = StampOfStatus(st);
    return true;
}

int FolderError(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A slash at position 0 is the root itself; substr would give an empty name.
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string ResolvedPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    const std::string out = resolved != nullptr ? resolved : path;
    // realpath allocated the result, and out holds its own copy; free accepts the null of a failed
    // call.
    std::free(resolved);
    return out;
}

}  // namespace kv
