#include "ProtectedPath.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace kv {

namespace {

// More links than this on one path is a loop, as the kernel counts.
constexpr int kMaxLinks = 40;

// The names of a path, last first, so that the next one is at the back. A path ending in "/"
// names a folder: it ends in ".".
void PushNames(const std::string& path, std::vector<std::string>* names) {
    if (!path.empty() && path.back() == '/') names->push_back(".");
    size_t end = path.size();
    while (end > 0) {
        const size_t slash = path.rfind('/', end - 1);
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (end > start) names->push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        end = slash;
    }
}

// The rule: in a folder with the sticky bit that others may write, only a link of this user or
// of the folder's owner.
bool MayFollow(int folder, const struct stat& link) {
    struct stat st {};
    if (fstat(folder, &st) != 0) return false;
    if ((st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return link.st_uid == geteuid() || link.st_uid == st.st_uid;
}

// The text of the link, which is at most PATH_MAX bytes; false with errno set.
bool ReadLink(int folder, const std::string& name, std::string* text) {
    char buffer[PATH_MAX];
    const ssize_t n = readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (n < 0) return false;
    if (static_cast<size_t>(n) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    text->assign(buffer, static_cast<size_t>(n));
    return true;
}

bool OnProcFileSystem(int folder) {
    struct statfs fs {};
    return fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

int OpenFolder(int at, const char* name) {
    return openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

PathPlace::~PathPlace() {
    MoveTo(-1);
}

// Keeps errno, so that a failed open of the next folder is still what errno says.
void PathPlace::MoveTo(int folder) {
    const int error = errno;
    if (folder_ >= 0) close(folder_);
    folder_ = folder;
    errno = error;
}

int PathPlace::Walk(const std::string& path) {
    if (path.empty()) return ENOENT;
    std::vector<std::string> names;
    PushNames(path, &names);
    MoveTo(OpenFolder(AT_FDCWD, path[0] == '/' ? "/" : "."));
    int links = 0;
    while (folder_ >= 0 && !names.empty()) {
        const std::string name = std::move(names.back());
        names.pop_back();
        const bool last = names.empty();
        if (name == "." || name == "..") {
            if (last) return EISDIR;
            if (name == "..") MoveTo(OpenFolder(folder_, ".."));
            continue;
        }
        struct stat st {};
        if (fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last) return errno;
        } else if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) return ELOOP;
            if (!MayFollow(folder_, st)) return kLinkNotFollowed;
            if (last && OnProcFileSystem(folder_)) {
                name_ = name;
                throughProcLink_ = true;
                return 0;
            }
            std::string text;
            if (!ReadLink(folder_, name, &text)) return errno;
            if (text.empty()) return ENOENT;
            if (text[0] == '/') MoveTo(OpenFolder(AT_FDCWD, "/"));
            PushNames(text, &names);
            continue;
        }
        if (last) {
            name_ = name;
            return 0;
        }
        MoveTo(OpenFolder(folder_, name.c_str()));
    }
    return folder_ < 0 ? errno : EISDIR;
}

}  // namespace kv
