#pragma once
// Which processes map a file: one pass over every process's maps, matching the file by its device
// and inode, so that a file mapped under another name (a hard link, a container's path) or
// deleted since it was mapped is found too.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct FileUser {
    pid_t pid = 0;
    uid_t uid = 0;
    std::string user;         // the user's name, or the number when it has none
    std::string commandLine;  // arguments joined by spaces, control characters as "?"
    std::string path;         // the path through which the process maps the file, as its maps say
    uint64_t start = 0;       // the first mapping of the file under that path
    uint64_t end = 0;
    // The process maps the file only as data: not as code, not as its main executable, and not
    // a font. It is no user of the module and the usage does not count it.
    bool dataOnly = false;
};

struct MappedIdentity {
    unsigned devMajor = 0;
    unsigned devMinor = 0;
    uint64_t inode = 0;
};

// Every process of procRoot (tests give a fixture tree) that maps the file, one entry per process
// and path: the file's users in the order of process ids and then of paths, then in the same
// order those that map it only as data. A process whose main executable the file is counts
// though no line maps it. Processes that cannot be read are left out.
std::vector<FileUser> ProcessesMapping(const MappedIdentity& file, const std::string& procRoot);

// How many entries of ProcessesMapping's answer are users: those before the ones that map the
// file only as data.
size_t UserCount(const std::vector<FileUser>& found);

// The count that Processes Using shows: "3 processes", "1 process; 2 more map it only as data",
// "No process maps this file as code; 1 more maps it only as data".
std::string UserCountText(size_t users, size_t dataOnly);

// What heads the processes that map a file only as data, where they are listed apart.
inline constexpr char kDataOnlyHeading[] = "Mapped only as data, not counted as users:";

// The identity of a regular file on disk; false when it is none or cannot be reached.
bool IdentityOfFile(const std::string& path, MappedIdentity* identity);

inline bool operator==(const MappedIdentity& a, const MappedIdentity& b) {
    return a.inode == b.inode && a.devMajor == b.devMajor && a.devMinor == b.devMinor;
}

// The first process that maps a file under exactly this path (with " (deleted)" when its maps
// say so) and the identity that its maps give; false when none does. With wanted (the identity
// of the file at path), a mapping of that file under any path comes before any other: the kernel
// names a file by its own path, so a path through a link, "..", a hard link or a bind mount is
// found by the file's identity; and the maps text shows a newline in a name as "\012", as it
// shows a name that holds those four characters.
bool FindMappingByPath(const std::string& path, const std::string& procRoot, FileUser* user,
                       MappedIdentity* identity, const MappedIdentity* wanted = nullptr);

// A path as a process in another mount namespace names it, reached through its root:
// <procRoot>/<pid>/root<path>.
std::string PathInProcessRoot(const std::string& procRoot, pid_t pid, const std::string& path);

// Where the file that processes map under path can be read: path itself when it names a file
// here, else through the root of a process that maps it (a container's file); empty when neither.
std::string ReachableFilePath(const std::string& path, const std::string& procRoot);

// Every process that maps the file at path: the file on disk by its identity, or, when path
// names no file here (one deleted since it was mapped, " (deleted)"), the file that a process's
// maps show under exactly that path. False with problem when there is no such file.
bool FindFileUsers(const std::string& path, const std::string& procRoot,
                   std::vector<FileUser>* users, std::string* problem);

// The name of a user, or the number when it has none.
std::string UserName(uid_t uid);

// The process's owner (uid) and command line (commandLine) into user.
void DescribeProcess(const std::string& procRoot, pid_t pid, FileUser* user);

// A command line as /proc/<pid>/cmdline gives it (arguments ended by NUL bytes): the arguments
// joined by spaces, control characters as "?", at most maxBytes.
std::string CommandLineText(std::string_view raw, size_t maxBytes);

}  // namespace kv
