#pragma once
// Who runs replaced code: the processes that map as code, or run as their main executable, a file
// deleted or replaced since they mapped it, each with its service, user, command line and, for
// each such file, its package, the version installed now and the version it still runs.
#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

#include "ModuleWalk.h"
#include "PackageIndex.h"
#include "ServiceUnit.h"

namespace kv {

struct StaleModule {
    std::string path;     // as the maps show it ("/usr/lib/x86_64-linux-gnu/libssl.so.3 (deleted)")
    std::string package;  // the package that owns its path now; empty: none
    std::string installedVersion;  // that package's version now
    std::string runningVersion;    // what the process still runs, from the package log; or empty
    time_t upgraded = 0;           // when the package log says it was replaced; 0: not known
};

struct StaleProcess {
    pid_t pid = 0;
    uid_t uid = 0;
    std::string user;
    std::string command;  // arguments joined by spaces, control characters as "?"
    ServiceUnit unit;
    std::string managerName;  // the user whose manager runs a user unit
    bool container = false;
    time_t started = 0;
    std::vector<StaleModule> modules;
};

// The running kernel against the newest kernel package installed. Without kernel packages in the
// database (a container, a kernel of one's own) newestPackage is empty and nothing is said.
struct KernelState {
    std::string running;  // the running kernel's release ("6.1.0-18-amd64")
    std::string newestPackage;
    std::string newestVersion;
    std::string newestRelease;
    bool rebootNeeded = false;  // the newest package's release is newer than the running one
};

struct StaleReport {
    std::vector<StaleProcess> processes;  // in the order of their ids
    KernelState kernel;
    uint32_t unreadable = 0;            // other users' processes that could not be read
    std::vector<std::string> problems;  // package logs that could not be read whole
};

struct StaleSources {
    std::string packageLogs = "/var/log";
    std::string runningKernel;  // empty: the release that uname gives
};

// The processes that one walk found running replaced code, described, with package facts for the
// replaced files only.
StaleReport DescribeStaleProcesses(const WalkFacts& walk, const StaleSources& sources = {});
// One module walk, described so.
StaleReport FindStaleProcesses(const StaleSources& sources = {});

// The kernel's state from the package database (names "linux-image-<release>", with or without
// "-unsigned").
KernelState CheckKernel(const PackageIndex& index, const std::string& running);

// The moment the system booted, from "btime" of "<procRoot>/stat"; 0 when it cannot be read.
time_t BootTime(const std::string& procRoot);
// The moment a process started, from "<procRoot>/<pid>/stat" and the boot's moment; 0 when it
// cannot be read.
time_t ProcessStartTime(const std::string& procRoot, pid_t pid, time_t boot);

}  // namespace kv
