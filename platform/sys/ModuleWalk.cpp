#include "ModuleWalk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "FileFind.h"
#include "Loader.h"
#include "ModuleHandles.h"
#include "ProcessUsers.h"
#include "WalkPool.h"

namespace kv {

namespace {

std::mutex gSettingsMutex;
WalkSettings gSettings;

// The snapshot that ModuleFirst took and ModuleNext steps through.
std::mutex gSnapshotMutex;
std::vector<ModuleInfo> gSnapshot;
uint32_t gSnapshotUnreadable = 0;  // processes that snapshot could not read

// A worker more pays for itself only with this many processes to read: below it, waking the
// thread and the kernel's contention for /proc cost more than the thread reads.
constexpr size_t kProcessesPerWorker = 32;
// A small pool: beyond this, more threads mostly contend for the kernel's locks of /proc.
constexpr unsigned kMaxWorkers = 16;

// What the last walk learned of its root: how many processes it had, and the ones with mappings,
// those with the most first.
std::mutex gLastWalkMutex;
std::string gLastRoot;
size_t gLastProcesses = 0;
std::vector<pid_t> gLastHeaviest;

WalkSettings EffectiveSettings() {
    std::lock_guard lock(gSettingsMutex);
    WalkSettings s = gSettings;
    if (s.selfPid == -1 && s.procRoot == "/proc") s.selfPid = getpid();
    return s;
}

// The cores this process may run on (taskset, a container's share), not every core of the machine:
// more workers than those only take turns on them.
unsigned UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned WorkerCount(const WalkSettings& s, size_t processes) {
    unsigned wanted =
        s.threads > 0 ? static_cast<unsigned>(s.threads) : std::min(UsableCores(), kMaxWorkers);
    size_t useful = (processes + kProcessesPerWorker - 1) / kProcessesPerWorker;
    return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(wanted, useful)));
}

// The processes of one walk, handed out one at a time. Those that cost most at the last walk come
// first and are read while the root is still being listed: one of them taken last would keep its
// worker busy while the others wait, and a handful of them (a desktop's) cost more than all the
// kernel threads together.
class ProcessQueue {
public:
    explicit ProcessQueue(const std::string& procRoot) : procRoot_(procRoot) {
        std::lock_guard lock(gLastWalkMutex);
        if (gLastRoot != procRoot) return;
        first_ = gLastHeaviest;
        expected_ = gLastProcesses;
    }
    bool Listed() const { return listed_; }
    size_t Expected() const { return expected_; }
    // The rest: every process of the root that is not among the first.
    void List() {
        std::vector<pid_t> first = first_;
        std::sort(first.begin(), first.end());
        for (pid_t pid : ListProcesses(procRoot_)) {
            if (!std::binary_search(first.begin(), first.end(), pid)) rest_.push_back(pid);
        }
        expected_ = first_.size() + rest_.size();
        listed_ = true;
        listed_.notify_all();
    }
    // The next process to read, once the root is listed if the first are taken; 0 at the end.
    pid_t Take() {
        size_t i = next_.fetch_add(1);
        if (i < first_.size()) return first_[i];
        listed_.wait(false);
        i -= first_.size();
        return i < rest_.size() ? rest_[i] : 0;
    }

private:
    std::string procRoot_;
    std::vector<pid_t> first_;
    std::vector<pid_t> rest_;
    size_t expected_ = 0;
    std::atomic<bool> listed_{false};
    std::atomic<size_t> next_{0};
};

// costs: per worker, the mappings of each process it read.
void KeepCosts(const std::string& procRoot, size_t processes,
               const std::vector<std::vector<std::pair<uint32_t, pid_t>>>& costs) {
    std::vector<std::pair<uint32_t, pid_t>> heaviest;
    for (const auto& worker : costs) {
        for (auto [cost, pid] : worker) {
            if (cost > 0) heaviest.emplace_back(cost, pid);
        }
    }
    std::sort(heaviest.begin(), heaviest.end(), std::greater<>());
    std::lock_guard lock(gLastWalkMutex);
    gLastRoot = procRoot;
    gLastProcesses = processes;
    gLastHeaviest.clear();
    for (auto [cost, pid] : heaviest) gLastHeaviest.push_back(pid);
}

// Reads every process, spread over a small pool; each worker fills its own table. facts receives
// how many processes were read and could not be read, and those that run replaced code.
MappedFileTable ScanProcesses(const WalkSettings& s, WalkFacts* facts) {
    ProcessQueue queue(s.procRoot);
    if (queue.Expected() == 0) queue.List();  // nothing known to read meanwhile
    NameFactsCache nameFacts;
    ScanOptions options{s.procRoot, -1, s.selfPid, s.useProcmapQuery, &nameFacts};
    unsigned workers = WorkerCount(s, queue.Expected());
    std::vector<ProcessScanner> scanners(workers, ProcessScanner(options));
    std::vector<std::vector<std::pair<uint32_t, pid_t>>> costs(workers);
    WalkPool::Instance().Run(workers, [&](unsigned i) {
        if (!queue.Listed() && i == 0) queue.List();
        // Each worker opens the root itself: pool threads have tables of open files of their own.
        ProcessScanner::RootDirectory root(&scanners[i], s.procRoot);
        for (pid_t pid; (pid = queue.Take()) != 0;) {
            costs[i].emplace_back(scanners[i].ScanProcess(pid), pid);
        }
    });
    KeepCosts(s.procRoot, queue.Expected(), costs);
    for (const auto& worker : costs) {
        facts->processes += static_cast<uint32_t>(std::count_if(
            worker.begin(), worker.end(), [](const auto& cost) { return cost.first > 0; }));
    }
    std::vector<ReplacedProcess>& replaced = facts->replaced;
    for (ProcessScanner& scanner : scanners) {
        facts->unreadable += scanner.Denied();
        std::move(scanner.Replaced().begin(), scanner.Replaced().end(),
                  std::back_inserter(replaced));
    }
    std::sort(replaced.begin(), replaced.end(),
              [](const ReplacedProcess& a, const ReplacedProcess& b) { return a.pid < b.pid; });
    MappedFileTable merged = std::move(scanners[0].Table());
    for (unsigned i = 1; i < workers; ++i) MergeTables(&merged, scanners[i].Table());
    return merged;
}

uint32_t OwnUsage(dev_t dev, ino_t ino, bool selfMaps) {
    OwnReferences own = OwnReferencesOf(dev, ino);
    uint32_t usage = static_cast<uint32_t>(std::max(own.loads, 0));
    if (selfMaps && (own.premapped || own.loads == 0)) ++usage;
    return usage;
}

// A process in another mount namespace names files by its own root.
std::string FactsPath(const WalkSettings& s, const std::string& path, pid_t somePid) {
    if (somePid == 0 || access(path.c_str(), F_OK) == 0) return path;
    std::string inRoot = PathInProcessRoot(s.procRoot, somePid, path);
    return access(inRoot.c_str(), F_OK) == 0 ? inRoot : path;
}

// Where the copy still mapped of a replaced file is read: "<pid>/map_files/<start>-<end>" of a
// process that maps it, or "<pid>/exe" of one that runs it, when the link leads to it (root may
// follow another process's links there, others only where the kernel lets them).
std::string MappedCopyPath(const WalkSettings& s, pid_t pid, const ReplacedFile& file) {
    char leaf[64];
    if (file.start == 0 && file.end == 0) {
        std::snprintf(leaf, sizeof leaf, "/%d/exe", static_cast<int>(pid));
    } else {
        std::snprintf(leaf, sizeof leaf, "/%d/map_files/%llx-%llx", static_cast<int>(pid),
                      static_cast<unsigned long long>(file.start),
                      static_cast<unsigned long long>(file.end));
    }
    const std::string path = s.procRoot + leaf;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || st.st_ino != file.id.ino) return {};
    return path;
}

// The replaced modules of a snapshot, marked, and read through the copy a process still maps.
void MarkReplaced(const WalkSettings& s, const std::vector<ReplacedProcess>& replaced,
                  std::vector<ModuleInfo>* modules) {
    std::unordered_map<FileIdentity, ModuleInfo*, FileIdentityHash> byIdentity;
    for (ModuleInfo& m : *modules) {
        if (!m.kernelModule) byIdentity.emplace(FileIdentity{m.dev, m.ino}, &m);
    }
    for (const ReplacedProcess& process : replaced) {
        for (const ReplacedFile& file : process.files) {
            auto it = byIdentity.find(file.id);
            if (it == byIdentity.end()) continue;
            ModuleInfo& m = *it->second;
            if (m.replaced && m.factsPath != m.path) continue;
            m.replaced = true;
            if (std::string copy = MappedCopyPath(s, process.pid, file); !copy.empty())
                m.factsPath = std::move(copy);
        }
    }
}

void FillEntry(const ModuleInfo& m, size_t index, MODULEENTRY* entry) {
    uint32_t size = entry->dwSize;
    std::memset(entry, 0, sizeof *entry);
    entry->dwSize = size;
    std::string_view name = FileNamePart(m.path);
    name = name.substr(0, std::min(name.find('.'), sizeof entry->szModule - 1));
    std::memcpy(entry->szModule, name.data(), name.size());
    entry->hModule = m.handle;
    entry->wcUsage = static_cast<uint16_t>(std::min<uint32_t>(m.usage, UINT16_MAX));
    size_t length = std::min(m.path.size(), sizeof entry->szExePath - 1);
    std::memcpy(entry->szExePath, m.path.data(), length);
    entry->wNext = static_cast<uint32_t>(index + 1);
}

// Where each module's file facts are read. A module first seen in a process that shares our root
// is read under its own path; the others are looked up on the pool.
void FillFactsPaths(const WalkSettings& s, std::vector<ModuleInfo>* modules,
                    const std::vector<pid_t>& otherRootPids) {
    std::vector<size_t> lookups;
    for (size_t i = 0; i < modules->size(); ++i) {
        (*modules)[i].factsPath = (*modules)[i].path;
        if (otherRootPids[i] != 0) lookups.push_back(i);
    }
    if (lookups.empty()) return;
    unsigned workers = WorkerCount(s, lookups.size());
    WalkPool::Instance().Run(workers, [&](unsigned worker) {
        for (size_t k = worker; k < lookups.size(); k += workers) {
            ModuleInfo& m = (*modules)[lookups[k]];
            m.factsPath = FactsPath(s, m.path, otherRootPids[lookups[k]]);
        }
    });
}

}  // namespace

void SetWalkSettings(const WalkSettings& settings) {
    std::lock_guard lock(gSettingsMutex);
    gSettings = settings;
}

WalkSettings GetWalkSettings() {
    return EffectiveSettings();
}

std::vector<ModuleInfo> SnapshotModules(WalkFacts* facts) {
    WalkSettings s = EffectiveSettings();
    WalkFacts walk;
    MappedFileTable files = ScanProcesses(s, &walk);
    std::vector<ModuleInfo> modules;
    std::vector<pid_t> otherRootPids;  // per module: the process to look it up through, or 0
    modules.reserve(files.size());
    for (auto& [id, file] : files) {
        if (!file.module) continue;
        ModuleInfo m;
        m.dev = id.dev;
        m.ino = id.ino;
        m.usage = file.processes + OwnUsage(id.dev, id.ino, file.selfMaps);
        m.handle = ModuleHandleFor(id.dev, id.ino, file.path);
        m.path = std::move(file.path);
        modules.push_back(std::move(m));
        otherRootPids.push_back(file.otherRoot ? file.somePid : 0);
    }
    FillFactsPaths(s, &modules, otherRootPids);
    MarkReplaced(s, walk.replaced, &modules);
    if (facts != nullptr) *facts = std::move(walk);
    for (KernelModule& k : ReadKernelModules(s.procRoot, s.modulesDep)) {
        ModuleInfo m;
        m.usage = k.useCount;
        m.handle = ModuleHandleFor(0, 0, k.path);
        m.factsPath = k.path;
        m.path = std::move(k.path);
        m.kernelModule = true;
        modules.push_back(std::move(m));
    }
    std::sort(modules.begin(), modules.end(),
              [](const ModuleInfo& a, const ModuleInfo& b) { return a.path < b.path; });
    return modules;
}

bool ModuleFirst(MODULEENTRY* entry) {
    if (entry == nullptr || entry->dwSize != kModuleEntrySize) return false;
    WalkFacts facts;
    std::vector<ModuleInfo> modules = SnapshotModules(&facts);
    std::lock_guard lock(gSnapshotMutex);
    gSnapshot = std::move(modules);
    gSnapshotUnreadable = facts.unreadable;
    if (gSnapshot.empty()) return false;
    FillEntry(gSnapshot[0], 0, entry);
    return true;
}

bool ModuleNext(MODULEENTRY* entry) {
    if (entry == nullptr) return false;
    std::lock_guard lock(gSnapshotMutex);
    size_t index = entry->wNext;
    if (index == 0 || index >= gSnapshot.size()) return false;
    FillEntry(gSnapshot[index], index, entry);
    return true;
}

uint32_t SnapshotUnreadable() {
    std::lock_guard lock(gSnapshotMutex);
    return gSnapshotUnreadable;
}

namespace {

// The snapshot's module that the record stands on; null when the record is not one of it. The
// caller holds gSnapshotMutex.
const ModuleInfo* SnapshotModuleOf(const MODULEENTRY& entry) {
    const size_t index = entry.wNext;
    if (index == 0 || index > gSnapshot.size()) return nullptr;
    const ModuleInfo& m = gSnapshot[index - 1];
    if (std::strncmp(m.path.c_str(), entry.szExePath, sizeof entry.szExePath) != 0) return nullptr;
    return &m;
}

}  // namespace

std::string ModuleFactsPath(const MODULEENTRY& entry) {
    std::lock_guard lock(gSnapshotMutex);
    if (const ModuleInfo* m = SnapshotModuleOf(entry)) return m->factsPath;
    return std::string(entry.szExePath, strnlen(entry.szExePath, sizeof entry.szExePath));
}

bool ModuleReplaced(const MODULEENTRY& entry) {
    std::lock_guard lock(gSnapshotMutex);
    const ModuleInfo* m = SnapshotModuleOf(entry);
    return m != nullptr && m->replaced;
}

}  // namespace kv
