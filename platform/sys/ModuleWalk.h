#pragma once
// The system's module walk: one snapshot of every module loaded in the system, taken by
// ModuleFirst and stepped through by ModuleNext.
//
// A module is a file that some readable process maps as code (plus each process's main
// executable), a font file that a process maps, or a loaded kernel module.
#include <sys/types.h>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "ProcessScan.h"

namespace kv {

// The module-walk record. Paths are sized for the platform's longest path.
struct MODULEENTRY {
    uint32_t dwSize;           // must hold kModuleEntrySize before ModuleFirst
    char szModule[10];         // file name up to its first ".", cut to 9 characters
    uint16_t hModule;          // stable for the run, always above 32
    uint16_t wcUsage;          // processes mapping it (other than us) plus our own references
    char szExePath[PATH_MAX];  // the path as the maps show it, a newline in it as itself
    uint32_t wNext;            // cursor into the snapshot
};
inline constexpr uint32_t kModuleEntrySize = sizeof(MODULEENTRY);

// Where the walk reads the system from. Tests point these at a fixture tree.
struct WalkSettings {
    std::string procRoot = "/proc";
    // modules.dep of the running kernel; empty means /lib/modules/<release>/modules.dep.
    std::string modulesDep;
    // The process the walk counts as Kelvane itself; -1 for none (fixture trees).
    // -1 with procRoot "/proc": this process (getpid() at each walk, so also in a forked child).
    pid_t selfPid = -1;
    bool useProcmapQuery = true;  // ask the PROCMAP_QUERY ioctl where the kernel has it
    int threads = 0;              // 0: sized to the cores
};
void SetWalkSettings(const WalkSettings& settings);
WalkSettings GetWalkSettings();

// One module of a snapshot.
struct ModuleInfo {
    std::string path;  // as shown (szExePath)
    std::string
        factsPath;  // where its size and date are read (a container's file via /proc/<pid>/root)
    dev_t dev = 0;
    ino_t ino = 0;
    uint32_t usage = 0;
    uint16_t handle = 0;
    bool kernelModule = false;
    // Deleted or replaced since some process mapped it: its file facts are those of the copy
    // still mapped, read through /proc/<pid>/map_files (or exe) where that may be read.
    bool replaced = false;
};

// What one walk learned beside its modules.
struct WalkFacts {
    uint32_t processes = 0;   // the processes it read (not kernel threads, not unreadable ones)
    uint32_t unreadable = 0;  // other users' processes not readable for want of permission
    std::vector<ReplacedProcess> replaced;  // those that run replaced code, in the order of ids
};

// One whole walk, sorted by path. Never fails: unreadable processes are skipped; with facts
// given, it receives what the walk learned beside the modules.
std::vector<ModuleInfo> SnapshotModules(WalkFacts* facts = nullptr);

// Fills the record from a fresh snapshot's first module; false when there is none.
bool ModuleFirst(MODULEENTRY* entry);
// Moves the record to the next module of the snapshot ModuleFirst took; false at the end.
bool ModuleNext(MODULEENTRY* entry);
// The path to read the file facts of the module the record stands on (usually szExePath).
std::string ModuleFactsPath(const MODULEENTRY& entry);
// Whether the module the record stands on was deleted or replaced since some process mapped it:
// those processes run replaced code.
bool ModuleReplaced(const MODULEENTRY& entry);
// The processes of other users that the snapshot of the last ModuleFirst could not read for want
// of permission: not 0 when an ordinary user's walk misses other users' processes.
uint32_t SnapshotUnreadable();

}  // namespace kv
