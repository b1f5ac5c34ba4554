// Who runs replaced code: real processes whose libraries and program are replaced by rename (as
// an upgrade does) or deleted while they run, one in a mount namespace of its own, and the
// readers of the package log, of cgroup lines, of process start times and of kernel packages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "DebianVersion.h"
#include "ModuleWalk.h"
#include "PackageLog.h"
#include "ProcessScan.h"
#include "ReplacedCode.h"
#include "ServiceUnit.h"
#include "WalkTestSupport.h"

namespace {

using kv::test::BinFile;
using kv::test::MapperProcess;
using kv::test::TempDir;

// The replaced files that one walk finds in process pid, by path; nullptr when it runs none.
const kv::ReplacedProcess* FindProcess(const std::vector<kv::ReplacedProcess>& all, pid_t pid) {
    auto it = std::find_if(all.begin(), all.end(),
                           [pid](const kv::ReplacedProcess& p) { return p.pid == pid; });
    return it == all.end() ? nullptr : &*it;
}

std::vector<std::string> PathsOf(const kv::ReplacedProcess& process) {
    std::vector<std::string> paths;
    for (const kv::ReplacedFile& file : process.files) paths.push_back(file.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A library replaced by rename, one deleted, an unchanged copy and a program replaced by rename,
// all while the process runs; the module rows show the copy still mapped.
TEST(ReplacedCodeTest, RenamedAndDeletedFilesCountAndUnchangedCopiesDoNot) {
    TempDir dir;
    const std::string renamed = dir.File("librenamed.so"), deleted = dir.File("libdeleted.so"),
                      unchanged = dir.File("libunchanged.so"), program = dir.File("mapper");
    for (const std::string& path : {renamed, deleted, unchanged})
        kv::test::CopyFile(BinFile("libwalk_probe.so"), path);
    kv::test::CopyFile(BinFile("walk_mapper"), program);
    chmod(program.c_str(), 0755);
    MapperProcess child({renamed, deleted, unchanged},
                        {"sh", "-c", "shift; exec \"$0\" \"$@\"", program});
    ASSERT_TRUE(child.ready());
    const auto mappedSize = std::filesystem::file_size(renamed);
    // A different file takes the name, as an upgrade renames its new copy over the old one.
    kv::test::CopyFile(BinFile("libwalk_unresolved.so"), dir.File("new.so"));
    std::filesystem::rename(dir.File("new.so"), renamed);
    std::filesystem::remove(deleted);
    kv::test::CopyFile(program, dir.File("new-mapper"));
    std::filesystem::rename(dir.File("new-mapper"), program);

    kv::WalkFacts facts;
    const std::vector<kv::ModuleInfo> modules = kv::SnapshotModules(&facts);
    const std::vector<kv::ReplacedProcess>& replaced = facts.replaced;
    const kv::ReplacedProcess* process = FindProcess(replaced, child.pid());
    ASSERT_NE(process, nullptr);
    EXPECT_FALSE(process->container);
    EXPECT_EQ(PathsOf(*process),
              (std::vector<std::string>{deleted + " (deleted)", renamed + " (deleted)",
                                        program + " (deleted)"}));
    const kv::ModuleInfo* old = kv::test::FindModule(modules, renamed + " (deleted)");
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->replaced);
    struct stat st;
    ASSERT_EQ(stat(old->factsPath.c_str(), &st), 0) << old->factsPath;
    EXPECT_EQ(static_cast<uintmax_t>(st.st_size), mappedSize);
    EXPECT_NE(static_cast<uintmax_t>(st.st_size), std::filesystem::file_size(renamed));
    const kv::ModuleInfo* same = kv::test::FindModule(modules, unchanged);
    ASSERT_NE(same, nullptr);
    EXPECT_FALSE(same->replaced);
}

// A process in a mount namespace of its own maps two files of a tmpfs there. One is the same
// file as ever, though its path names another file here: judged through the process's root it
// does not count. The other is renamed over in that namespace: it counts.
TEST(ReplacedCodeTest, AContainersFilesAreJudgedThroughItsRoot) {
    TempDir dir;
    kv::test::CopyFile(BinFile("libwalk_probe.so"), dir.File("lib.so"));
    // $0 walk_mapper, $1 the folder, $2 the library to copy; says ready once gone.so is replaced.
    const std::string script =
        "mount -t tmpfs kelvane \"$1\" && cp \"$2\" \"$1/lib.so\" && cp \"$2\" \"$1/gone.so\" && "
        "{ \"$0\" --sleep \"$1/lib.so\" \"$1/gone.so\" >\"$1/up\" & } && "
        "while [ ! -s \"$1/up\" ]; do sleep 0.01; done && "
        "cp \"$2\" \"$1/new.so\" && mv \"$1/new.so\" \"$1/gone.so\" && echo ready && "
        "read -r _; kill $!";
    MapperProcess child({dir.path(), BinFile("libwalk_probe.so")},
                        {"unshare", "-m", "sh", "-c", script});
    if (!child.ready()) GTEST_SKIP() << "this machine gives no mount namespace";
    kv::WalkFacts facts;
    kv::SnapshotModules(&facts);
    const std::vector<kv::ReplacedProcess>& replaced = facts.replaced;
    const std::string gone = dir.File("gone.so") + " (deleted)";
    auto it = std::find_if(replaced.begin(), replaced.end(), [&](const kv::ReplacedProcess& p) {
        return std::any_of(p.files.begin(), p.files.end(),
                           [&](const kv::ReplacedFile& f) { return f.path == gone; });
    });
    ASSERT_NE(it, replaced.end());
    EXPECT_TRUE(it->container);
    EXPECT_EQ(PathsOf(*it), std::vector<std::string>{gone});
}

// Whether a process shares our mount namespace is told by the inode its link's text names.
TEST(ReplacedCodeTest, TheMountNamespaceFromItsLinksText) {
    const std::pair<const char*, ino_t> cases[] = {
        {"mnt:[4026531841]", 4026531841},
        {"mnt:[1]", 1},
        {"mnt:[]", 0},
        {"mnt:[12x]", 0},
        {"mnt:[-5]", 0},
        {"net:[4026531841]", 0},
        {"mnt:[4026531841", 0},
        {"mnt:[99999999999999999999]", 0},  // more than 64 bits
        {"", 0},
    };
    for (auto [text, inode] : cases) EXPECT_EQ(kv::MountNamespaceInode(text), inode) << text;
}

// The whole report for a process whose library an "upgrade" replaced: the package that owns the
// path now (a fixture database), its version, and the version the package log says it runs.
TEST(ReplacedCodeTest, AReportGivesEachReplacedLibrarysPackageAndVersions) {
    TempDir dir, database, logs;
    const std::string library = dir.File("libkvtest.so.1");
    kv::test::CopyFile(BinFile("libwalk_probe.so"), library);
    MapperProcess child({library});
    ASSERT_TRUE(child.ready());
    kv::test::CopyFile(BinFile("libwalk_probe.so"), dir.File("new"));
    std::filesystem::rename(dir.File("new"), library);
    kv::test::WriteFile(database.File("status"),
                        "Package: libkvtest1\nStatus: install ok installed\nArchitecture: amd64\n"
                        "Version: 1.1-2\n");
    kv::test::WriteFile(database.File("info/libkvtest1:amd64.list"),
                        dir.path() + "\n" + library + "\n");
    const time_t later = time(nullptr) + 60;
    char stamp[32];
    struct tm tm;
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", localtime_r(&later, &tm));
    kv::test::WriteFile(logs.File("dpkg.log"),
                        std::string(stamp) + " upgrade libkvtest1:amd64 1.0-1 1.1-2\n");
    kv::SetPackageDatabase(database.path());
    kv::StaleSources sources;
    sources.packageLogs = logs.path();
    sources.runningKernel = "6.1.0-18-amd64";
    const kv::StaleReport report = kv::FindStaleProcesses(sources);
    kv::SetPackageDatabase(kv::kPackageDatabase);
    auto it = std::find_if(report.processes.begin(), report.processes.end(),
                           [&](const kv::StaleProcess& p) { return p.pid == child.pid(); });
    ASSERT_NE(it, report.processes.end());
    EXPECT_EQ(it->uid, getuid());
    EXPECT_NE(it->command.find("walk_mapper " + library), std::string::npos) << it->command;
    ASSERT_EQ(it->modules.size(), 1u);
    const kv::StaleModule& module = it->modules[0];
    EXPECT_EQ(module.path, library + " (deleted)");
    EXPECT_EQ(module.package, "libkvtest1:amd64");
    EXPECT_EQ(module.installedVersion, "1.1-2");
    EXPECT_EQ(module.runningVersion, "1.0-1");
    EXPECT_EQ(module.upgraded, later);
    // The fixture database has no kernel packages: nothing is said of the kernel.
    EXPECT_EQ(report.kernel.running, "6.1.0-18-amd64");
    EXPECT_TRUE(report.kernel.newestPackage.empty());
}

struct CgroupCase {
    const char* text;
    const char* unit;
    bool userUnit;
    uid_t manager;
    const char* restart;  // with the manager's name "alice"
};

TEST(ReplacedCodeTest, TheUnitOfACgroupAndTheCommandThatRestartsIt) {
    const CgroupCase cases[] = {
        {"0::/system.slice/ssh.service\n", "ssh.service", false, 0,
         "systemctl restart ssh.service"},
        // A hybrid system: the systemd hierarchy holds the unit, the unified one may not.
        {"12:pids:/system.slice/cron.service\n1:name=systemd:/system.slice/cron.service\n0::/\n",
         "cron.service", false, 0, "systemctl restart cron.service"},
        {"0::/user.slice/user-1000.slice/user@1000.service/init.scope\n", "user@1000.service",
         false, 0, "systemctl restart user@1000.service"},
        {"0::/user.slice/user-1000.slice/user@1000.service/session.slice/pipewire.service\n",
         "pipewire.service", true, 1000, "systemctl --user -M alice@ restart pipewire.service"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-firefox-1.scope\n",
         "app-firefox-1.scope", true, 1000, ""},
        {"0::/user.slice/user-1000.slice/session-3.scope\n", "session-3.scope", false, 0, ""},
        {"0::/init.scope\n", "init.scope", false, 0, "systemctl daemon-reexec"},
        // A delegated subtree below a unit stays that unit's.
        {"0::/system.slice/docker.service/payload/x\n", "docker.service", false, 0,
         "systemctl restart docker.service"},
        // A cgroup that a user named with a character of the shell is no unit.
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/x;rm -rf ~.service\n",
         "user@1000.service", false, 0, "systemctl restart user@1000.service"},
        {"0::/system.slice/a$(id).service\n", "", false, 0, ""},
        {"0::/\n", "", false, 0, ""},
        {"garbage without colons", "", false, 0, ""},
        {"", "", false, 0, ""},
    };
    for (const CgroupCase& c : cases) {
        const kv::ServiceUnit unit = kv::UnitOfCgroup(c.text);
        EXPECT_EQ(unit.name, c.unit) << c.text;
        EXPECT_EQ(unit.userUnit, c.userUnit) << c.text;
        EXPECT_EQ(unit.manager, c.manager) << c.text;
        EXPECT_EQ(kv::RestartCommand(unit, "alice"), c.restart) << c.text;
    }
}

void WriteGzip(const std::string& path, const std::string& text) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    gzclose(file);
}

time_t At(int day, int hour) {
    return kv::test::LocalMoment(2025, 6, day, hour, 0, 0);
}

// The log and its rotated copies, the oldest compressed: a process started on the 10th at noon
// ran 1.0 of libfoo1 (upgraded on the 12th, then again on the 20th) and never saw 0.9.
TEST(ReplacedCodeTest, ThePackageLogGivesTheVersionAProcessStillRuns) {
    TempDir logs;
    WriteGzip(logs.File("dpkg.log.2.gz"),
              "2025-06-01 08:00:00 install libfoo1:amd64 <none> 0.9\n"
              "2025-06-05 08:00:00 upgrade libfoo1:amd64 0.9 1.0\n");
    kv::test::WriteFile(logs.File("dpkg.log.1"),
                        "2025-06-12 09:30:00 upgrade libfoo1:amd64 1.0 1.1\n"
                        "2025-06-12 09:30:01 status installed libfoo1:amd64 1.1\n" +
                            std::string(kv::PackageLog::kMaxLine + 10, 'x') + "\n" +
                            "2025-06-13 09:00:00 upgrade libbar2:amd64 2.0 2.1\n");
    kv::test::WriteFile(logs.File("dpkg.log"),
                        "2025-06-20 10:00:00 upgrade libfoo1:amd64 1.1 1.2\n"
                        "2025-06-21 10:00:00 upgrade oldstyle 3 4\n"
                        "2025-06-22 10:00:00 upgrade libfoo1:i386 1.0 9.9");
    ASSERT_EQ(mkfifo(logs.File("dpkg.log.3").c_str(), 0600), 0);
    kv::test::WriteFile(logs.File("dpkg.log.old"),
                        "2025-06-25 10:00:00 upgrade libfoo1:amd64 1.2 7\n");

    kv::PackageLog log({"libfoo1:amd64", "oldstyle:amd64"});
    log.ReadFolder(logs.path());
    kv::PackageChange change;
    ASSERT_TRUE(log.ChangeSince("libfoo1:amd64", At(10, 12), &change));
    EXPECT_EQ(change.from, "1.0");
    EXPECT_EQ(change.to, "1.2");
    EXPECT_EQ(change.when, At(20, 10));
    ASSERT_TRUE(log.ChangeSince("libfoo1:amd64", At(1, 0), &change));
    EXPECT_EQ(change.from, "0.9");
    EXPECT_FALSE(log.ChangeSince("libfoo1:amd64", At(21, 0), &change));
    // An older log names a package without its architecture.
    ASSERT_TRUE(log.ChangeSince("oldstyle:amd64", At(1, 0), &change));
    EXPECT_EQ(change.from, "3");
    // Only the packages asked for are kept: another architecture is another package.
    EXPECT_FALSE(log.ChangeSince("libbar2:amd64", At(1, 0), &change));
    EXPECT_FALSE(log.ChangeSince("libfoo1:i386", At(1, 0), &change));
    EXPECT_EQ(log.Upgrades(), 4u);
    ASSERT_EQ(log.Problems().size(), 1u);
    EXPECT_EQ(log.Problems()[0], logs.File("dpkg.log.3") + ": not a regular file");
}

TEST(ReplacedCodeTest, DebianVersionsCompareAsThePackageManagerDoes) {
    const std::pair<const char*, const char*> older[] = {
        {"1.0", "1.1"},
        {"1.0~rc1", "1.0"},
        {"1.0", "1.0-1"},
        {"2.0", "1:1.0"},
        {"1.0a", "1.0+"},
        {"6.1.0-9-amd64", "6.1.0-18-amd64"},
        {"3.0.15-1~deb12u1", "3.0.15-1"},
        {"1.09", "1.10"},
        {"", "0.1"},
    };
    for (auto [a, b] : older) {
        EXPECT_LT(kv::CompareDebianVersions(a, b), 0) << a << " < " << b;
        EXPECT_GT(kv::CompareDebianVersions(b, a), 0) << b << " > " << a;
    }
    EXPECT_EQ(kv::CompareDebianVersions("1.01", "1.1"), 0);
    EXPECT_EQ(kv::CompareDebianVersions("0:2.36-9", "2.36-9"), 0);
}

TEST(ReplacedCodeTest, TheRunningKernelAgainstTheNewestKernelPackage) {
    kv::PackageIndex index;
    index.AddStatus(
        "Package: linux-image-6.1.0-18-amd64\nStatus: install ok installed\nVersion: 6.1.76-1\n\n"
        "Package: linux-image-6.1.0-20-amd64\nStatus: install ok installed\nVersion: 6.1.85-1\n\n"
        "Package: linux-image-6.1.0-25-amd64\nStatus: deinstall ok config-files\n"
        "Version: 6.1.106-3\n\n"
        "Package: linux-image-amd64\nStatus: install ok installed\nVersion: 6.1.85-1\n");
    const kv::KernelState old = kv::CheckKernel(index, "6.1.0-18-amd64");
    EXPECT_EQ(old.newestPackage, "linux-image-6.1.0-20-amd64");
    EXPECT_EQ(old.newestVersion, "6.1.85-1");
    EXPECT_TRUE(old.rebootNeeded);
    EXPECT_FALSE(kv::CheckKernel(index, "6.1.0-20-amd64").rebootNeeded);
    kv::PackageIndex none;
    none.AddStatus("Package: libc6\nStatus: install ok installed\nVersion: 2.36-9\n");
    const kv::KernelState container = kv::CheckKernel(none, "6.1.0-18-amd64");
    EXPECT_TRUE(container.newestPackage.empty());
    EXPECT_FALSE(container.rebootNeeded);
}

// Field 22 of a stat line counts clock ticks since the boot; the name before it may hold blanks
// and parentheses.
TEST(ReplacedCodeTest, AProcessStartsItsTicksAfterTheBoot) {
    TempDir proc;
    const long ticks = sysconf(_SC_CLK_TCK);
    kv::test::WriteFile(proc.File("stat"), "cpu  1 2 3\nbtime 1750000000\nprocesses 5\n");
    kv::test::WriteFile(proc.File("42/stat"),
                        "42 (a (b) c) S 1 42 42 0 -1 4194560 10 0 0 0 1 1 0 0 20 0 1 0 " +
                            std::to_string(ticks * 300) + " 1000 10\n");
    const time_t boot = kv::BootTime(proc.path());
    EXPECT_EQ(boot, 1750000000);
    EXPECT_EQ(kv::ProcessStartTime(proc.path(), 42, boot), 1750000000 + 300);
    kv::test::WriteFile(proc.File("43/stat"), "43 (short) S 1 2\n");
    EXPECT_EQ(kv::ProcessStartTime(proc.path(), 43, boot), 0);
}

}  // namespace
