#pragma once
// Reading the mapped files of processes into a table keyed by file identity. One scanner per
// worker thread; the tables are merged when every process has been read.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ProcmapQuery.h"

namespace kv {

struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    size_t operator()(const FileIdentity& id) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(id.ino) * 0x9E3779B97F4A7C15ull ^
                                     static_cast<uint64_t>(id.dev));
    }
};

// What the scan learned of one file.
struct MappedFile {
    std::string path;        // smallest path seen in byte order
    pid_t lastPid = 0;       // the last process counted, so that each process counts once
    pid_t somePid = 0;       // a process that maps it as a module, for reading it through its root
    uint32_t processes = 0;  // processes other than ourselves that map it as a module
    bool named = false;
    // The file may have further names (hard links, or a name that is not ours): the ioctl asks
    // for its name at every mapping, not only the first.
    bool otherNames = false;
    bool module = false;  // some process maps it as code, or it is a font
    bool selfMaps = false;
    bool filePath = false;  // the name can be a module file (not memfd, a device, ...)
    bool font = false;
    bool fontEngine = false;  // a library that draws fonts (IsFontEnginePath)
    bool otherRoot = false;   // somePid has a root of its own (a container), or one not known
    pid_t lastCodePid = 0;    // the last process whose code mappings of it were noted
    bool nameNext = false;    // the mapping after one of this file wanted its name, last time
    // Whether the file that the path names now is still this one, from our own root.
    enum class Verdict : uint8_t { kUnknown, kSame, kReplaced } verdict = Verdict::kUnknown;
};
using MappedFileTable = std::unordered_map<FileIdentity, MappedFile, FileIdentityHash>;

// What the name first met of a mapped file tells of it, from here.
struct NameFacts {
    // It may show under other names: it has more than one link, or the name does not lead to it
    // from here (another mount namespace, or gone).
    bool otherNames = false;
    bool device = false;  // the name leads to it, and it is a character or block special file
};

// The name facts of the files of one walk, looked up once a walk whichever worker meets them.
class NameFactsCache {
public:
    NameFacts FactsOf(const std::string& name, const FileIdentity& id);

private:
    std::mutex mutex_;
    std::unordered_map<FileIdentity, NameFacts, FileIdentityHash> known_;
};

struct ScanOptions {
    std::string procRoot = "/proc";
    int procDir = -1;  // procRoot opened as a directory, when the caller has it open
    pid_t selfPid = -1;
    bool useProcmapQuery = true;
    NameFactsCache* nameFacts = nullptr;  // shared by the workers of a walk; nullptr: none
};

// A root directory: its mount and its inode. Two processes with the same root see the same files
// under the same paths.
struct RootIdentity {
    uint64_t mount = 0;  // 0: not known
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const RootIdentity&) const = default;
};

// A file that a process maps as code, or runs as its main executable, that was deleted or
// replaced since it was mapped: its path says " (deleted)", or names another file now (or none).
struct ReplacedFile {
    std::string path;  // as the maps show it
    FileIdentity id;
    uint64_t start = 0;  // one of its mappings in the process, as /proc/<pid>/map_files names it;
    uint64_t end = 0;    // both 0 for a main executable that no line maps as code
};

// A process that runs replaced code, and each replaced file it maps.
struct ReplacedProcess {
    pid_t pid = 0;
    bool container = false;  // in another mount namespace, or under another root
    std::vector<ReplacedFile> files;
};

class ProcessScanner {
public:
    explicit ProcessScanner(const ScanOptions& options);
    // Keeps the process root open for the scanner while it lives, so that each process is
    // opened relative to it.
    class RootDirectory {
    public:
        RootDirectory(ProcessScanner* scanner, const std::string& procRoot);
        ~RootDirectory();
        RootDirectory(const RootDirectory&) = delete;
        RootDirectory& operator=(const RootDirectory&) = delete;

    private:
        ProcessScanner* scanner_;
    };
    // Adds the modules one process maps; a process that cannot be read adds nothing. Returns the
    // mappings read, a measure of what the process cost.
    uint32_t ScanProcess(pid_t pid);
    MappedFileTable& Table() { return table_; }
    // Processes of other users whose maps this scanner was not allowed to open (as non-root);
    // one that ended meanwhile does not count.
    uint32_t Denied() const { return denied_; }
    // The processes read so far that run replaced code, in the order they were read.
    std::vector<ReplacedProcess>& Replaced() { return replaced_; }

private:
    // kGone: the first query found no memory to read (a kernel thread, or a process that ended).
    enum class Outcome { kRead, kEmpty, kUnsupported, kGone };
    Outcome ScanByQuery(int fd, pid_t pid, uint32_t* mappings);
    Outcome QueryMappings(int fd, pid_t pid, QueryFilter filter, uint32_t* mappings,
                          bool* fontEngine);
    Outcome ScanByText(int fd, pid_t pid, uint32_t* mappings);
    void TakeLine(std::string_view line, pid_t pid);
    void AddExecutable(pid_t pid);
    void NoteRoot(pid_t pid);
    void NameFile(MappedFile& file, const FileIdentity& id);
    void Count(MappedFile& file, pid_t pid);
    void NoteCode(MappedFile& file, const FileIdentity& id, pid_t pid, uint64_t start,
                  uint64_t end);
    void CollectReplaced(pid_t pid);
    bool InContainer(pid_t pid) const;
    bool ReplacedHere(MappedFile& file, const FileIdentity& id) const;
    bool ReplacedInRoot(const MappedFile& file, const FileIdentity& id, pid_t pid) const;
    bool OfAnotherUser(pid_t pid) const;

    ScanOptions options_;
    RootIdentity ownRoot_;
    ino_t ownMountNamespace_ = 0;  // 0: not known
    MappedFileTable table_;
    std::vector<MappedFile*> counted_;  // files counted for the process being read
    struct CodeMapping {
        MappedFile* file;
        FileIdentity id;
        uint64_t start, end;
    };
    std::vector<CodeMapping> code_;  // files the process being read maps as code, once each
    std::vector<ReplacedProcess> replaced_;
    std::vector<char> buffer_;
    std::string name_;
    bool firstWantsName_ = false;  // the first mapping of the last process wanted its name
    uint32_t denied_ = 0;
};

// The inode of the mount namespace that the text of a link "<pid>/ns/mnt" names,
// "mnt:[4026531841]"; 0 for any other text.
ino_t MountNamespaceInode(std::string_view text);

// Adds every module of from into into.
void MergeTables(MappedFileTable* into, MappedFileTable& from);

// The numeric entries of the process root.
std::vector<pid_t> ListProcesses(const std::string& procRoot);

struct KernelModule {
    std::string path;
    uint32_t useCount = 0;
};
// The loaded kernel modules of <procRoot>/modules, their paths from modulesDep (a modules.dep
// file).
std::vector<KernelModule> ReadKernelModules(const std::string& procRoot,
                                            const std::string& modulesDep);

}  // namespace kv
