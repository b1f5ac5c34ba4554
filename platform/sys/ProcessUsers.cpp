#include "ProcessUsers.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "MapsParser.h"
#include "ProcessScan.h"
#include "ProcmapQuery.h"
#include "SmallFile.h"
#include "WalkPool.h"

namespace kv {

namespace {

constexpr size_t kMaxCommandLine = 4096;
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kMaxLine = PATH_MAX + 256;  // a maps line's fields and the longest pathname
constexpr unsigned kMaxWorkers = 16;

// Calls take(line) for every line of the file at path, reading it in chunks; a line longer than
// kMaxLine is skipped whole, so the work follows the file's size and memory stays bounded.
// chunk is the caller's buffer of kChunk bytes, reused from file to file.
template <typename Take>
bool ForEachFileLine(const std::string& path, char* chunk, Take take) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string line;
    bool skipping = false;
    for (;;) {
        ssize_t n = read(fd, chunk, kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::string_view rest(chunk, static_cast<size_t>(n));
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string_view part = rest.substr(0, end);
            if (!skipping) line.append(part);
            if (line.size() > kMaxLine) {
                line.clear();
                skipping = true;
            }
            if (end == std::string_view::npos) break;
            if (!skipping) take(std::string_view(line));
            line.clear();
            skipping = false;
            rest.remove_prefix(end + 1);
        }
    }
    if (!skipping && !line.empty()) take(std::string_view(line));
    close(fd);
    return true;
}

// Adds the mapping of file at [start, end) under path, once a path.
void AddMapping(std::vector<FileUser>* found, size_t first, pid_t pid, std::string path,
                uint64_t start, uint64_t end) {
    for (size_t i = first; i < found->size(); ++i)
        if ((*found)[i].path == path) return;
    FileUser user;
    user.pid = pid;
    user.path = std::move(path);
    user.start = start;
    user.end = end;
    found->push_back(std::move(user));
}

// The file-backed mappings by the PROCMAP_QUERY ioctl, without the maps text: false when the
// kernel (or a fixture's plain file) does not answer it. The walk over the mappings ends at the
// top of the address space, each step past the one before. code receives whether one of the
// file's mappings is executable.
bool ScanByQuery(int fd, const MappedIdentity& file, pid_t pid, std::vector<FileUser>* found,
                 bool* code) {
    const size_t first = found->size();
    QueriedMapping mapping;
    for (uint64_t addr = 0;;) {
        const QueryStatus status = QueryMapping(fd, addr, &mapping);
        if (status == QueryStatus::kUnsupported) return false;
        if (status != QueryStatus::kFound || mapping.end <= addr) return true;
        addr = mapping.end;
        if (mapping.inode != file.inode || mapping.devMajor != file.devMajor ||
            mapping.devMinor != file.devMinor)
            continue;
        *code = *code || mapping.executable;
        std::string name;
        if (QueryMappingName(fd, mapping.start, &name))
            AddMapping(found, first, pid, std::move(name), mapping.start, mapping.end);
    }
}

// The path of the process's main executable when that is the file; empty when it is not.
std::string ExecutableIfFile(const MappedIdentity& file, const std::string& procRoot, pid_t pid) {
    const std::string exe = procRoot + "/" + std::to_string(pid) + "/exe";
    struct stat st;
    if (stat(exe.c_str(), &st) != 0 || st.st_ino != file.inode ||
        major(st.st_dev) != file.devMajor || minor(st.st_dev) != file.devMinor)
        return {};
    char target[PATH_MAX];
    const ssize_t n = readlink(exe.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return {};
    return std::string(target, static_cast<size_t>(n));
}

// The mappings of file in one process, one entry per path. The process is one of the file's
// users as the walk counts them when it maps the file as code, runs it as its main executable,
// or maps it as a font in any way.
void ScanProcess(const MappedIdentity& file, const std::string& procRoot, pid_t pid, char* chunk,
                 std::vector<FileUser>* found) {
    const size_t first = found->size();
    const std::string maps = procRoot + "/" + std::to_string(pid) + "/maps";
    const int fd = open(maps.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    bool user = false;
    const bool queried = ScanByQuery(fd, file, pid, found, &user);
    close(fd);
    if (!queried) {
        ForEachFileLine(maps, chunk, [&](std::string_view text) {
            MapsLine line;
            if (!ParseMapsLine(text, &line) || line.inode != file.inode ||
                line.devMajor != file.devMajor || line.devMinor != file.devMinor)
                return;
            user = user || line.perms[2] == 'x';
            AddMapping(found, first, pid, DecodeMapsPath(line.path), line.start, line.end);
        });
    }
    if (!user) {
        std::string exe = ExecutableIfFile(file, procRoot, pid);
        user = !exe.empty();
        if (user) AddMapping(found, first, pid, std::move(exe), 0, 0);
    }
    if (found->size() == first) return;
    for (size_t i = first; i < found->size(); ++i) user = user || IsFontPath((*found)[i].path);
    FileUser described;
    DescribeProcess(procRoot, pid, &described);
    for (size_t i = first; i < found->size(); ++i) {
        (*found)[i].uid = described.uid;
        (*found)[i].commandLine = described.commandLine;
        (*found)[i].dataOnly = !user;
    }
}

}  // namespace

std::string UserName(uid_t uid) {
    struct passwd entry, *found = nullptr;
    char buffer[1024];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}

void DescribeProcess(const std::string& procRoot, pid_t pid, FileUser* user) {
    const std::string dir = procRoot + "/" + std::to_string(pid);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) user->uid = st.st_uid;
    user->commandLine =
        CommandLineText(ReadFileUpTo(dir + "/cmdline", kMaxCommandLine), kMaxCommandLine);
}

std::string CommandLineText(std::string_view raw, size_t maxBytes) {
    raw = raw.substr(0, maxBytes);
    while (!raw.empty() && raw.back() == '\0') raw.remove_suffix(1);
    std::string text(raw);
    for (char& c : text) {
        if (c == '\0')
            c = ' ';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return text;
}

size_t UserCount(const std::vector<FileUser>& found) {
    return static_cast<size_t>(
        std::find_if(found.begin(), found.end(), [](const FileUser& u) { return u.dataOnly; }) -
        found.begin());
}

bool IdentityOfFile(const std::string& path, MappedIdentity* identity) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    identity->devMajor = major(st.st_dev);
    identity->devMinor = minor(st.st_dev);
    identity->inode = st.st_ino;
    return true;
}

std::vector<FileUser> ProcessesMapping(const MappedIdentity& file, const std::string& procRoot) {
    const std::vector<pid_t> pids = ListProcesses(procRoot);
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
    std::vector<std::vector<FileUser>> found(workers);
    // The walk's threads, kept for the run; each takes the next process not yet taken.
    std::atomic<size_t> next{0};
    WalkPool::Instance().Run(workers, [&](unsigned w) {
        const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
        for (size_t i = next++; i < pids.size(); i = next++)
            ScanProcess(file, procRoot, pids[i], chunk.get(), &found[w]);
    });
    std::vector<FileUser> users;
    for (auto& part : found) std::move(part.begin(), part.end(), std::back_inserter(users));
    // The user database is read once a user, not once a process.
    std::unordered_map<uid_t, std::string> names;
    for (FileUser& user : users) {
        auto [at, added] = names.try_emplace(user.uid);
        if (added) at->second = UserName(user.uid);
        user.user = at->second;
    }
    std::sort(users.begin(), users.end(), [](const FileUser& a, const FileUser& b) {
        return std::tie(a.dataOnly, a.pid, a.path) < std::tie(b.dataOnly, b.pid, b.path);
    });
    return users;
}

bool FindMappingByPath(const std::string& path, const std::string& procRoot, FileUser* user,
                       MappedIdentity* identity, const MappedIdentity* wanted) {
    const std::string text = MapsTextOf(path);
    const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
    bool found = false;
    for (pid_t pid : ListProcesses(procRoot)) {
        bool wantedHere = false;
        const std::string maps = procRoot + "/" + std::to_string(pid) + "/maps";
        ForEachFileLine(maps, chunk.get(), [&](std::string_view lineText) {
            MapsLine line;
            if (wantedHere || !ParseMapsLine(lineText, &line) || line.inode == 0) return;
            const MappedIdentity seen{line.devMajor, line.devMinor, line.inode};
            wantedHere = wanted != nullptr && seen == *wanted;
            if (!wantedHere && (found || line.path != text)) return;
            found = true;
            *user = FileUser{};
            user->pid = pid;
            user->path = path;
            user->start = line.start;
            user->end = line.end;
            *identity = seen;
        });
        if (found && (wanted == nullptr || wantedHere)) return true;
    }
    return found;
}

std::string PathInProcessRoot(const std::string& procRoot, pid_t pid, const std::string& path) {
    return procRoot + "/" + std::to_string(pid) + "/root" + path;
}

std::string ReachableFilePath(const std::string& path, const std::string& procRoot) {
    if (access(path.c_str(), F_OK) == 0) return path;
    FileUser user;
    MappedIdentity identity;
    if (!FindMappingByPath(path, procRoot, &user, &identity)) return {};
    const std::string inRoot = PathInProcessRoot(procRoot, user.pid, path);
    return access(inRoot.c_str(), F_OK) == 0 ? inRoot : std::string();
}

bool FindFileUsers(const std::string& path, const std::string& procRoot,
                   std::vector<FileUser>* users, std::string* problem) {
    MappedIdentity identity;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *problem = "not a regular file";
        return false;
    }
    const int error = errno;
    if (!IdentityOfFile(path, &identity)) {
        FileUser user;
        if (!FindMappingByPath(path, procRoot, &user, &identity)) {
            *problem = std::strerror(error);
            return false;
        }
    }
    *users = ProcessesMapping(identity, procRoot);
    return true;
}

std::string UserCountText(size_t users, size_t dataOnly) {
    std::string text = users == 0 && dataOnly == 0 ? "No process maps this file"
                       : users == 0                ? "No process maps this file as code"
                       : users == 1                ? "1 process"
                                                   : std::to_string(users) + " processes";
    if (dataOnly == 1) text += "; 1 more maps it only as data";
    if (dataOnly > 1) text += "; " + std::to_string(dataOnly) + " more map it only as data";
    return text;
}

}  // namespace kv
