#include "ProcessScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "FileDescriptor.h"
#include "MapsParser.h"
#include "ProcessUsers.h"

namespace kv {

namespace {

// Large enough for many lines at once and for the longest line worth parsing.
constexpr size_t kReadChunk = 64 * 1024;

// "<pid>/<leaf>", relative to the process root when it is open, else below its path.
bool ProcessFile(const ScanOptions& options, pid_t pid, const char* leaf, char* out, size_t size) {
    int n = options.procDir >= 0 ? std::snprintf(out, size, "%d/%s", static_cast<int>(pid), leaf)
                                 : std::snprintf(out, size, "%s/%d/%s", options.procRoot.c_str(),
                                                 static_cast<int>(pid), leaf);
    return n > 0 && static_cast<size_t>(n) < size;
}

int DirOf(const ScanOptions& options) {
    return options.procDir >= 0 ? options.procDir : AT_FDCWD;
}

// The mount and inode of a directory; mount 0 when statx cannot tell them.
RootIdentity RootOf(int dir, const char* path) {
    struct statx st;
    if (statx(dir, path, 0, STATX_INO | STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID)) {
        return {};
    }
    return {st.stx_mnt_id, makedev(st.stx_dev_major, st.stx_dev_minor),
            static_cast<ino_t>(st.stx_ino)};
}

NameFacts FactsOfName(const std::string& name, const FileIdentity& id) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return {true, false};
    const bool leads = st.st_dev == id.dev && st.st_ino == id.ino;
    return {st.st_nlink > 1 || !leads, leads && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))};
}

// The inode of a mount namespace ("<pid>/ns/mnt"); 0 when it cannot be read. Reading the link's
// text costs less than a stat through it, which makes the kernel find the namespace's file.
ino_t MountNamespaceOf(int dir, const char* path) {
    char text[64];
    const ssize_t n = readlinkat(dir, path, text, sizeof text);
    return n > 0 ? MountNamespaceInode(std::string_view(text, static_cast<size_t>(n))) : 0;
}

// Whether the file that a path names now is the mapped one. The maps give the device of the file
// system's superblock, which on btrfs subvolumes and overlay mounts (anonymous devices, major 0)
// is not the device that stat reports for the same file: there the inode alone decides.
bool StillNamesFile(int dir, const char* path, const FileIdentity& id, bool* known) {
    struct stat st;
    *known = true;
    if (fstatat(dir, path, &st, 0) != 0) {
        // A path that leads nowhere now names no file: the mapped one was deleted. Any other
        // failure (a folder we may not search) cannot tell.
        *known = errno == ENOENT || errno == ENOTDIR;
        return false;
    }
    if (st.st_ino != id.ino) return false;
    return st.st_dev == id.dev || major(st.st_dev) == 0 || major(id.dev) == 0;
}

}  // namespace

ino_t MountNamespaceInode(std::string_view text) {
    constexpr std::string_view kPrefix = "mnt:[";
    if (!text.starts_with(kPrefix) || !text.ends_with(']')) return 0;
    const std::string_view digits = text.substr(kPrefix.size(), text.size() - kPrefix.size() - 1);
    unsigned long long inode = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
    return error == std::errc() && end == digits.data() + digits.size() ? static_cast<ino_t>(inode)
                                                                        : 0;
}

NameFacts NameFactsCache::FactsOf(const std::string& name, const FileIdentity& id) {
    {
        std::lock_guard lock(mutex_);
        auto it = known_.find(id);
        if (it != known_.end()) return it->second;
    }
    const NameFacts facts = FactsOfName(name, id);
    std::lock_guard lock(mutex_);
    known_.emplace(id, facts);
    return facts;
}

ProcessScanner::ProcessScanner(const ScanOptions& options)
    : options_(options),
      ownRoot_(RootOf(AT_FDCWD, "/")),
      ownMountNamespace_(MountNamespaceOf(AT_FDCWD, "/proc/self/ns/mnt")) {}

ProcessScanner::RootDirectory::RootDirectory(ProcessScanner* scanner, const std::string& procRoot)
    : scanner_(scanner) {
    scanner_->options_.procDir = open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ProcessScanner::RootDirectory::~RootDirectory() {
    if (scanner_->options_.procDir >= 0) close(scanner_->options_.procDir);
    scanner_->options_.procDir = -1;
}

uint32_t ProcessScanner::ScanProcess(pid_t pid) {
    char path[PATH_MAX];
    if (!ProcessFile(options_, pid, "maps", path, sizeof path)) return 0;
    FileDescriptor fd(openat(DirOf(options_), path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if ((errno == EACCES || errno == EPERM) && OfAnotherUser(pid)) ++denied_;
        return 0;
    }
    counted_.clear();
    code_.clear();
    uint32_t mappings = 0;
    Outcome outcome = Outcome::kUnsupported;
    if (options_.useProcmapQuery) outcome = ScanByQuery(fd.get(), pid, &mappings);
    if (outcome == Outcome::kUnsupported) outcome = ScanByText(fd.get(), pid, &mappings);
    // A kernel thread has no mappings and no executable.
    if (outcome == Outcome::kRead) {
        AddExecutable(pid);
        NoteRoot(pid);
        CollectReplaced(pid);
    }
    return mappings;
}

// Whether the process belongs to another user than ours: root could read it where we may not. (A
// process that even root may not read, as a sandbox's own, is ours when we are root.)
bool ProcessScanner::OfAnotherUser(pid_t pid) const {
    char path[PATH_MAX];
    const int n = options_.procDir >= 0
                      ? std::snprintf(path, sizeof path, "%d", static_cast<int>(pid))
                      : std::snprintf(path, sizeof path, "%s/%d", options_.procRoot.c_str(),
                                      static_cast<int>(pid));
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return false;
    struct stat st {};
    return fstatat(DirOf(options_), path, &st, 0) == 0 && st.st_uid != geteuid();
}

// The first name met of a file decides whether it can be a module at all: a device mapped as
// code (a private mapping of /dev/zero) is none, a regular file is one wherever it lies.
void ProcessScanner::NameFile(MappedFile& file, const FileIdentity& id) {
    file.named = true;
    file.filePath = IsFilePath(file.path);
    if (!file.filePath) return;
    const NameFacts facts = options_.nameFacts != nullptr
                                ? options_.nameFacts->FactsOf(file.path, id)
                                : FactsOfName(file.path, id);
    file.filePath = !facts.device;
    file.otherNames = file.filePath && facts.otherNames;
    file.fontEngine = file.filePath && IsFontEnginePath(file.path);
}

void ProcessScanner::Count(MappedFile& file, pid_t pid) {
    if (file.lastPid == pid) return;
    file.lastPid = pid;
    file.module = true;
    if (file.somePid == 0) file.somePid = pid;
    if (pid == options_.selfPid) {
        file.selfMaps = true;
    } else {
        ++file.processes;
    }
    counted_.push_back(&file);
}

// The code mappings first: a handful a process, where every mapping of a file is four or five for
// each library loaded. The rest is read only where it can hold a module: in a process that runs a
// library that draws fonts (fonts are mapped as data, by that library), and in one without code
// mappings, whose main executable the mappings of its file may still name.
ProcessScanner::Outcome ProcessScanner::ScanByQuery(int fd, pid_t pid, uint32_t* mappings) {
    bool fontEngine = false;
    const Outcome code = QueryMappings(fd, pid, QueryFilter::kCode, mappings, &fontEngine);
    if (code == Outcome::kGone) return Outcome::kEmpty;  // nothing else to ask either
    if (code == Outcome::kUnsupported || (code == Outcome::kRead && !fontEngine)) return code;
    const Outcome all = QueryMappings(fd, pid, QueryFilter::kFileBacked, mappings, &fontEngine);
    return code == Outcome::kRead ? code : all;
}

// Walks the mappings the filter lets through, one ioctl at a time. A file's name is wanted the
// first time this scanner meets the file, and again at each mapping of a file that may have other
// names, keeping the smallest; a mapping that continues the one before it in the file and in
// memory (the next segment of one load) has that one's name. The query asks for the name at once
// where the mapping after the same file needed one the last time (processes of one program load
// their libraries in one order); otherwise a second ioctl asks for it where it is wanted.
ProcessScanner::Outcome ProcessScanner::QueryMappings(int fd, pid_t pid, QueryFilter filter,
                                                      uint32_t* mappings, bool* fontEngine) {
    QueriedMapping m, previous;
    FileIdentity previousId;
    uint64_t addr = 0;
    bool any = false;
    bool unnamed = false;
    bool* nameNext = &firstWantsName_;  // whether the mapping found next wanted its name
    for (;; previous = m) {
        QueryStatus status = QueryMapping(fd, addr, &m, filter, *nameNext ? &name_ : nullptr);
        if (status == QueryStatus::kUnsupported && !any) return Outcome::kUnsupported;
        if (status == QueryStatus::kFailed && !any) return Outcome::kGone;
        if (status != QueryStatus::kFound || m.end <= addr) break;
        ++*mappings;
        addr = m.end;
        FileIdentity id{makedev(m.devMajor, m.devMinor), static_cast<ino_t>(m.inode)};
        const bool continues = any && id == previousId && m.start == previous.end &&
                               m.offset - previous.offset == m.start - previous.start;
        any = true;
        previousId = id;
        auto [it, inserted] = table_.try_emplace(id);
        MappedFile& file = it->second;
        const bool wantsName = !file.named || (file.otherNames && !continues);
        *nameNext = wantsName;
        const bool named = wantsName && (m.named || QueryMappingName(fd, m.start, &name_));
        if (!file.named) {
            if (!named) {
                if (inserted) table_.erase(it);
                nameNext = &unnamed;
                continue;
            }
            file.path = name_;
            file.font = IsFontPath(file.path);
            NameFile(file, id);
        } else if (named && name_ < file.path && IsFilePath(name_)) {
            file.path = name_;
        }
        nameNext = &file.nameNext;
        if (file.filePath && (m.executable || file.font)) Count(file, pid);
        if (file.filePath && m.executable) NoteCode(file, id, pid, m.start, m.end);
        *fontEngine = *fontEngine || (file.fontEngine && m.executable);
    }
    return any ? Outcome::kRead : Outcome::kEmpty;
}

ProcessScanner::Outcome ProcessScanner::ScanByText(int fd, pid_t pid, uint32_t* mappings) {
    buffer_.resize(kReadChunk);
    size_t filled = 0;
    bool any = false;
    bool skipping = false;  // inside a line too long to be a mapping worth reading
    for (;;) {
        ssize_t n = read(fd, buffer_.data() + filled, buffer_.size() - filled);
        if (n <= 0) break;
        any = true;
        filled += static_cast<size_t>(n);
        size_t begin = 0;
        while (const void* nl = std::memchr(buffer_.data() + begin, '\n', filled - begin)) {
            size_t end = static_cast<size_t>(static_cast<const char*>(nl) - buffer_.data());
            if (!skipping) TakeLine(std::string_view(buffer_.data() + begin, end - begin), pid);
            skipping = false;
            ++*mappings;
            begin = end + 1;
        }
        std::memmove(buffer_.data(), buffer_.data() + begin, filled - begin);
        filled -= begin;
        if (filled == buffer_.size()) {
            filled = 0;
            skipping = true;
        }
    }
    if (filled > 0 && !skipping) TakeLine(std::string_view(buffer_.data(), filled), pid);
    return any ? Outcome::kRead : Outcome::kEmpty;
}

void ProcessScanner::TakeLine(std::string_view line, pid_t pid) {
    MapsLine m;
    if (!ParseMapsLine(line, &m) || !IsFilePath(m.path)) return;
    if (m.perms[2] != 'x' && !IsFontPath(m.path)) return;
    FileIdentity id{makedev(m.devMajor, m.devMinor), static_cast<ino_t>(m.inode)};
    MappedFile& file = table_[id];
    const bool escaped = m.path.find('\\') != std::string_view::npos;
    if (escaped) name_ = DecodeMapsPath(m.path);
    std::string_view path = escaped ? std::string_view(name_) : m.path;
    if (!file.named) {
        file.path.assign(path);
        NameFile(file, id);
    }
    if (!file.filePath) return;
    if (path < file.path) file.path.assign(path);
    Count(file, pid);
    if (m.perms[2] == 'x') NoteCode(file, id, pid, m.start, m.end);
}

// The main executable counts even when no line maps it as code.
void ProcessScanner::AddExecutable(pid_t pid) {
    char link[PATH_MAX];
    struct stat st;
    if (!ProcessFile(options_, pid, "exe", link, sizeof link) ||
        fstatat(DirOf(options_), link, &st, 0) != 0) {
        return;
    }
    FileIdentity id{st.st_dev, st.st_ino};
    auto it = table_.find(id);
    if (it != table_.end() && it->second.lastPid == pid) return;
    char target[PATH_MAX];
    ssize_t n = readlinkat(DirOf(options_), link, target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return;
    std::string_view exe(target, static_cast<size_t>(n));
    if (!IsFilePath(exe)) return;
    for (const MappedFile* file : counted_) {
        if (file->path == exe) return;
    }
    MappedFile& file = table_[id];
    if (!file.named) {
        file.path.assign(exe);
        file.named = true;
        file.filePath = true;
    }
    Count(file, pid);
    NoteCode(file, id, pid, 0, 0);
}

// The files this process is the first to map are read through its root when that is not ours.
void ProcessScanner::NoteRoot(pid_t pid) {
    bool first = false;
    for (const MappedFile* file : counted_) first = first || file->somePid == pid;
    char link[PATH_MAX];
    if (!first || !ProcessFile(options_, pid, "root", link, sizeof link)) return;
    bool other = ownRoot_.mount == 0 || !(RootOf(DirOf(options_), link) == ownRoot_);
    for (MappedFile* file : counted_) {
        if (file->somePid == pid) file->otherRoot = other;
    }
}

void ProcessScanner::NoteCode(MappedFile& file, const FileIdentity& id, pid_t pid, uint64_t start,
                              uint64_t end) {
    if (file.lastCodePid == pid) return;
    file.lastCodePid = pid;
    code_.push_back({&file, id, start, end});
}

// Another mount namespace than ours, or, where the namespace cannot be read, another root.
bool ProcessScanner::InContainer(pid_t pid) const {
    char path[PATH_MAX];
    if (ProcessFile(options_, pid, "ns/mnt", path, sizeof path)) {
        const ino_t ns = MountNamespaceOf(DirOf(options_), path);
        if (ns != 0 && ownMountNamespace_ != 0) return ns != ownMountNamespace_;
    }
    if (!ProcessFile(options_, pid, "root", path, sizeof path)) return false;
    const RootIdentity root = RootOf(DirOf(options_), path);
    return root.mount != 0 && ownRoot_.mount != 0 && !(root == ownRoot_);
}

// Whether the path of a file, looked up from our own root, no longer names the mapped file. The
// verdict is the same for every process that maps the file and is kept for the walk.
bool ProcessScanner::ReplacedHere(MappedFile& file, const FileIdentity& id) const {
    if (file.verdict == MappedFile::Verdict::kUnknown) {
        bool known = false;
        const bool same = StillNamesFile(AT_FDCWD, file.path.c_str(), id, &known);
        file.verdict = !same && known ? MappedFile::Verdict::kReplaced : MappedFile::Verdict::kSame;
    }
    return file.verdict == MappedFile::Verdict::kReplaced;
}

// A container's process names its files by its own root, so there its paths are looked up
// through <pid>/root.
bool ProcessScanner::ReplacedInRoot(const MappedFile& file, const FileIdentity& id,
                                    pid_t pid) const {
    bool known = false;
    const std::string path = PathInProcessRoot(options_.procRoot, pid, file.path);
    return !StillNamesFile(AT_FDCWD, path.c_str(), id, &known) && known;
}

// The verdicts from our own root come first, and only a process with a file replaced as seen from
// here has its mount namespace read. A process of another namespace lists each file by its path
// there: where that path leads to the same file from here, the file was neither deleted nor
// renamed over there (its name would say " (deleted)"), so the lookup through its root would only
// differ under a mount laid over the path in that namespace alone.
void ProcessScanner::CollectReplaced(pid_t pid) {
    if (std::none_of(code_.begin(), code_.end(),
                     [this](const CodeMapping& code) { return ReplacedHere(*code.file, code.id); }))
        return;
    const bool container = InContainer(pid);
    ReplacedProcess process{pid, container, {}};
    for (const CodeMapping& code : code_) {
        const bool replaced = container ? ReplacedInRoot(*code.file, code.id, pid)
                                        : ReplacedHere(*code.file, code.id);
        if (replaced) process.files.push_back({code.file->path, code.id, code.start, code.end});
    }
    if (!process.files.empty()) replaced_.push_back(std::move(process));
}

void MergeTables(MappedFileTable* into, MappedFileTable& from) {
    for (auto& [id, file] : from) {
        if (!file.module) continue;
        auto [it, inserted] = into->try_emplace(id);
        MappedFile& target = it->second;
        if (inserted || !target.module) {
            target = std::move(file);
            continue;
        }
        if (file.path < target.path) target.path = std::move(file.path);
        target.processes += file.processes;
        target.selfMaps = target.selfMaps || file.selfMaps;
        if (target.somePid == 0) {
            target.somePid = file.somePid;
            target.otherRoot = file.otherRoot;
        }
    }
}

std::vector<pid_t> ListProcesses(const std::string& procRoot) {
    std::vector<pid_t> pids;
    DIR* dir = opendir(procRoot.c_str());
    if (dir == nullptr) return pids;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        long pid = 0;
        size_t i = 0;
        for (; name[i] >= '0' && name[i] <= '9' && i < 10; ++i) pid = pid * 10 + (name[i] - '0');
        if (i > 0 && name[i] == '\0' && pid > 0 && pid <= INT_MAX) {
            pids.push_back(static_cast<pid_t>(pid));
        }
    }
    closedir(dir);
    return pids;
}

}  // namespace kv
