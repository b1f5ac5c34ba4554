#pragma once
// Following a path to the file it names as the kernel's protected-links rule would, whatever the
// system's own setting: a symbolic link in a sticky folder that others may write is followed
// only when it belongs to the user who follows it or to the folder's owner. Another user could
// otherwise plant "/tmp/x/snap.txt -> /etc/shadow" and have root write through it.
#include <string>

namespace kv {

// The errno-like code of a link that the rule does not let this user follow.
inline constexpr int kLinkNotFollowed = -1;

// Where a path leads: the folder that holds its last name, open (O_PATH) once every link on the
// way has been followed, and that name, which names no symbolic link when the walk ends (it may
// name no file at all). The folder is closed with the object. A last name that is a link of the
// process file system (/dev/stdout leads to /proc/self/fd/1, whose text is "pipe:[…]" and no
// path) is the one link that is left for the kernel to follow: ThroughProcLink() says so.
class PathPlace {
public:
    PathPlace() = default;
    ~PathPlace();
    PathPlace(const PathPlace&) = delete;
    PathPlace& operator=(const PathPlace&) = delete;

    // 0, or the errno of the first step that failed (ENOENT for a missing folder, ELOOP past
    // 40 links, EISDIR for a path that names a folder), or kLinkNotFollowed.
    int Walk(const std::string& path);

    int Folder() const { return folder_; }
    const std::string& Name() const { return name_; }
    bool ThroughProcLink() const { return throughProcLink_; }

private:
    void MoveTo(int folder);

    int folder_ = -1;
    std::string name_;
    bool throughProcLink_ = false;
};

}  // namespace kv
