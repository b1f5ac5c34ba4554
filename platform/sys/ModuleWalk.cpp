#include "ModuleWalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "FileFind.h"
#include "Loader.h"
#include "ModuleHandles.h"
#include "ProcessScan.h"
#include "WalkPool.h"

namespace kv {

namespace {

std::mutex gSettingsMutex;
WalkSettings gSettings;

// The snapshot that ModuleFirst took and ModuleNext steps through.
std::mutex gSnapshotMutex;
std::vector<ModuleInfo> gSnapshot;

// A worker more pays for itself only with this many processes to read: below it, waking the
// thread and the kernel's contention for /proc cost more than the thread reads.
constexpr size_t kProcessesPerWorker = 32;
// A small pool: beyond this, more threads mostly contend for the kernel's locks of /proc.
constexpr unsigned kMaxWorkers = 16;

// The mappings each process had at the last walk.
std::mutex gCostMutex;
std::unordered_map<pid_t, uint32_t> gLastCost;

WalkSettings EffectiveSettings() {
    std::lock_guard lock(gSettingsMutex);
    WalkSettings s = gSettings;
    if (s.selfPid == -1 && s.procRoot == "/proc") s.selfPid = getpid();
    return s;
}

unsigned WorkerCount(const WalkSettings& s, size_t processes) {
    unsigned wanted =
        s.threads > 0 ? static_cast<unsigned>(s.threads)
                      : std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxWorkers);
    size_t useful = (processes + kProcessesPerWorker - 1) / kProcessesPerWorker;
    return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(wanted, useful)));
}

// The processes that cost the most at the last walk come first: one of them taken last would keep
// its worker busy while the others wait. A handful of processes (a desktop's) costs more than
// all the kernel threads together.
void OrderByLastCost(std::vector<pid_t>* pids) {
    std::vector<std::pair<uint32_t, pid_t>> order;
    {
        std::lock_guard lock(gCostMutex);
        for (pid_t pid : *pids) {
            auto it = gLastCost.find(pid);
            order.emplace_back(it == gLastCost.end() ? 0 : it->second, pid);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](auto& a, auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < order.size(); ++i) (*pids)[i] = order[i].second;
}

void KeepCosts(const std::vector<pid_t>& pids, const std::vector<uint32_t>& costs) {
    std::lock_guard lock(gCostMutex);
    gLastCost.clear();
    for (size_t i = 0; i < pids.size(); ++i) {
        if (costs[i] > 0) gLastCost.emplace(pids[i], costs[i]);
    }
}

// Reads every process, spread over a small pool; each worker fills its own table.
MappedFileTable ScanProcesses(const WalkSettings& s) {
    std::vector<pid_t> pids = ListProcesses(s.procRoot);
    OrderByLastCost(&pids);
    ScanOptions options{s.procRoot, -1, s.selfPid, s.useProcmapQuery};
    unsigned workers = WorkerCount(s, pids.size());
    std::vector<ProcessScanner> scanners(workers, ProcessScanner(options));
    std::vector<uint32_t> costs(pids.size());
    std::atomic<size_t> next{0};
    auto work = [&](ProcessScanner* scanner) {
        // Each worker opens the root itself: pool threads have tables of open files of their own.
        ProcessScanner::RootDirectory root(scanner, s.procRoot);
        for (size_t i; (i = next.fetch_add(1)) < pids.size();)
            costs[i] = scanner->ScanProcess(pids[i]);
    };
    WalkPool::Instance().Run(workers, [&](unsigned i) { work(&scanners[i]); });
    KeepCosts(pids, costs);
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
    std::string inRoot = s.procRoot + "/" + std::to_string(somePid) + "/root" + path;
    return access(inRoot.c_str(), F_OK) == 0 ? inRoot : path;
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

std::vector<ModuleInfo> SnapshotModules() {
    WalkSettings s = EffectiveSettings();
    MappedFileTable files = ScanProcesses(s);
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
    std::vector<ModuleInfo> modules = SnapshotModules();
    std::lock_guard lock(gSnapshotMutex);
    gSnapshot = std::move(modules);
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

std::string ModuleFactsPath(const MODULEENTRY& entry) {
    std::lock_guard lock(gSnapshotMutex);
    size_t index = entry.wNext;
    if (index > 0 && index <= gSnapshot.size()) {
        const ModuleInfo& m = gSnapshot[index - 1];
        if (std::strncmp(m.path.c_str(), entry.szExePath, sizeof entry.szExePath) == 0) {
            return m.factsPath;
        }
    }
    return std::string(entry.szExePath, strnlen(entry.szExePath, sizeof entry.szExePath));
}

}  // namespace kv
