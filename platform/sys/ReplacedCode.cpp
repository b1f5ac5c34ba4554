#include "ReplacedCode.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "DebianVersion.h"
#include "ModuleWalk.h"
#include "PackageLog.h"
#include "ProcessUsers.h"
#include "SmallFile.h"
#include "WalkPool.h"

namespace kv {

namespace {

constexpr std::string_view kDeleted = " (deleted)";
constexpr std::string_view kKernelPackage = "linux-image-";
constexpr std::string_view kUnsigned = "-unsigned";
constexpr size_t kMaxStatBytes = 4096;
constexpr size_t kMaxSystemStatBytes = 256 * 1024;
constexpr size_t kMaxDescribers = 8;

// The path that a maps path names on disk: without its " (deleted)".
std::string_view FilePathOf(std::string_view path) {
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    return path;
}

// The number after the last ")" of "/proc/<pid>/stat", count fields on: the command name in
// parentheses may hold blanks and parentheses of its own.
//   "1234 (sshd) S 1 1234 1234 0 -1 4194560 … 0 20 0 1 0 1873 …" (field 22 is the start)
bool StatField(std::string_view stat, int count, unsigned long long* value) {
    const size_t paren = stat.rfind(')');
    if (paren == std::string_view::npos) return false;
    std::string_view rest = stat.substr(paren + 1);
    for (int i = 0; i < count; ++i) {
        const size_t blank = rest.find(' ', 1);
        if (blank == std::string_view::npos) return false;
        rest.remove_prefix(blank);
    }
    rest.remove_prefix(std::min<size_t>(1, rest.size()));
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), *value);
    return error == std::errc() && end != rest.data();
}

std::string RunningRelease() {
    struct utsname name;
    return uname(&name) == 0 ? name.release : std::string();
}

// "linux-image-6.1.0-18-amd64-unsigned" gives "6.1.0-18-amd64"; meta packages such as
// "linux-image-amd64" name no release (it begins with a digit).
std::string_view ReleaseOf(std::string_view package) {
    package.remove_prefix(kKernelPackage.size());
    if (package.ends_with(kUnsigned)) package.remove_suffix(kUnsigned.size());
    return !package.empty() && package[0] >= '0' && package[0] <= '9' ? package
                                                                      : std::string_view();
}

// The process's owner, command line, unit and start (its user's name comes later, once a user).
StaleProcess DescribeStale(const std::string& procRoot, time_t boot,
                           const ReplacedProcess& replaced) {
    StaleProcess process;
    process.pid = replaced.pid;
    process.container = replaced.container;
    FileUser described;
    DescribeProcess(procRoot, replaced.pid, &described);
    process.uid = described.uid;
    process.command = std::move(described.commandLine);
    const std::string dir = procRoot + "/" + std::to_string(replaced.pid);
    process.unit = UnitOfCgroup(ReadFileUpTo(dir + "/cgroup", kMaxCgroupBytes));
    process.started = ProcessStartTime(procRoot, replaced.pid, boot);
    for (const ReplacedFile& file : replaced.files) {
        StaleModule module;
        module.path = file.path;
        process.modules.push_back(std::move(module));
    }
    std::sort(process.modules.begin(), process.modules.end(),
              [](const StaleModule& a, const StaleModule& b) { return a.path < b.path; });
    return process;
}

// Every process described on the walk's pool: each costs four small reads of /proc, and after an
// upgrade most processes of a system run replaced code.
std::vector<StaleProcess> DescribeAll(const std::string& procRoot,
                                      const std::vector<ReplacedProcess>& replaced) {
    std::vector<StaleProcess> processes(replaced.size());
    const time_t boot = BootTime(procRoot);
    constexpr size_t kPerWorker = 32;
    const unsigned workers = static_cast<unsigned>(
        std::clamp<size_t>((replaced.size() + kPerWorker - 1) / kPerWorker, 1, kMaxDescribers));
    WalkPool::Instance().Run(workers, [&](unsigned worker) {
        for (size_t i = worker; i < replaced.size(); i += workers)
            processes[i] = DescribeStale(procRoot, boot, replaced[i]);
    });
    std::unordered_map<uid_t, std::string> names;
    auto nameOf = [&names](uid_t uid) -> const std::string& {
        auto [at, added] = names.try_emplace(uid);
        if (added) at->second = UserName(uid);
        return at->second;
    };
    for (StaleProcess& process : processes) {
        process.user = nameOf(process.uid);
        if (process.unit.userUnit) process.managerName = nameOf(process.unit.manager);
    }
    return processes;
}

// The package facts of every replaced module: the owner of its path and the version installed
// now from the index, the version it still runs from the package log. A container's files are
// those of its own packages, which the host's database does not know.
void AddPackageFacts(const PackageIndex& index, const std::string& logs, StaleReport* report) {
    std::vector<std::string> wanted;
    for (StaleProcess& process : report->processes) {
        if (process.container) continue;
        for (StaleModule& module : process.modules) {
            const PackageRecord* owner = index.Owner(FilePathOf(module.path));
            if (owner == nullptr) continue;
            module.package = PackageKey(*owner);
            module.installedVersion = owner->version;
            wanted.push_back(module.package);
        }
    }
    if (wanted.empty()) return;
    PackageLog log(std::move(wanted));
    log.ReadFolder(logs);
    report->problems = log.Problems();
    for (StaleProcess& process : report->processes) {
        for (StaleModule& module : process.modules) {
            PackageChange change;
            if (module.package.empty() ||
                !log.ChangeSince(module.package, process.started, &change))
                continue;
            module.runningVersion = change.from;
            module.upgraded = change.when;
        }
    }
}

}  // namespace

// "btime 1718000000": the boot's moment in seconds since the epoch.
time_t BootTime(const std::string& procRoot) {
    const std::string text = ReadFileUpTo(procRoot + "/stat", kMaxSystemStatBytes);
    const size_t at = text.find("\nbtime ");
    if (at == std::string::npos) return 0;
    long long value = 0;
    const char* begin = text.data() + at + 7;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    return error == std::errc() ? static_cast<time_t>(value) : 0;
}

time_t ProcessStartTime(const std::string& procRoot, pid_t pid, time_t boot) {
    const std::string stat =
        ReadFileUpTo(procRoot + "/" + std::to_string(pid) + "/stat", kMaxStatBytes);
    unsigned long long ticks = 0;
    const long perSecond = sysconf(_SC_CLK_TCK);
    // Field 22; the text after ")" begins with field 3.
    if (perSecond <= 0 || boot == 0 || !StatField(stat, 19, &ticks)) return 0;
    return boot + static_cast<time_t>(ticks / static_cast<unsigned long long>(perSecond));
}

KernelState CheckKernel(const PackageIndex& index, const std::string& running) {
    KernelState kernel;
    kernel.running = running;
    for (const PackageRecord* record : index.PackagesNamedFrom(kKernelPackage)) {
        const std::string_view release = ReleaseOf(record->name);
        if (release.empty()) continue;
        if (!kernel.newestPackage.empty() &&
            CompareDebianVersions(record->version, kernel.newestVersion) <= 0)
            continue;
        kernel.newestPackage = record->name;
        kernel.newestVersion = record->version;
        kernel.newestRelease = release;
    }
    kernel.rebootNeeded =
        !kernel.newestPackage.empty() && CompareDebianVersions(kernel.newestRelease, running) > 0;
    return kernel;
}

StaleReport DescribeStaleProcesses(const WalkFacts& walk, const StaleSources& sources) {
    StaleReport report;
    report.unreadable = walk.unreadable;
    const std::string procRoot = GetWalkSettings().procRoot;
    report.processes = DescribeAll(procRoot, walk.replaced);
    const std::string running =
        sources.runningKernel.empty() ? RunningRelease() : sources.runningKernel;
    if (report.processes.empty()) {
        report.kernel = CheckKernel(*PackageIndex::BuildStatus(PackageDatabase()), running);
        return report;
    }
    const std::shared_ptr<const PackageIndex> index = CurrentPackageIndex();
    AddPackageFacts(*index, sources.packageLogs, &report);
    report.kernel = CheckKernel(*index, running);
    return report;
}

StaleReport FindStaleProcesses(const StaleSources& sources) {
    WalkFacts walk;
    SnapshotModules(&walk);
    return DescribeStaleProcesses(walk, sources);
}

}  // namespace kv
