#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include "FileFind.h"
#include "ModuleWalk.h"
#include "ProcmapQuery.h"
#include "WalkTestSupport.h"

extern char** environ;

namespace {

using kv::ModuleInfo;
using kv::test::FindModule;
using kv::test::TempDir;

const std::string kData = std::string(KELVANE_TEST_DATA) + "/platform";

// Restores the real system's walk after each test.
class WalkTest : public testing::Test {
protected:
    void TearDown() override { kv::SetWalkSettings(kv::WalkSettings{}); }

    static void UseFixture(const std::string& procRoot) {
        kv::WalkSettings s;
        s.procRoot = procRoot;
        s.modulesDep = kData + "/lib-modules/modules.dep";
        kv::SetWalkSettings(s);
    }

    static std::map<std::string, uint32_t> UsageByPath(const std::vector<ModuleInfo>& modules) {
        std::map<std::string, uint32_t> out;
        for (const ModuleInfo& m : modules) out[m.path] = m.usage;
        return out;
    }

    // The whole walk through the record, as the library steps through it.
    static std::vector<kv::MODULEENTRY> WalkRecords() {
        std::vector<kv::MODULEENTRY> records;
        kv::MODULEENTRY e{};
        e.dwSize = kv::kModuleEntrySize;
        for (bool more = kv::ModuleFirst(&e); more; more = kv::ModuleNext(&e)) records.push_back(e);
        return records;
    }
};

TEST_F(WalkTest, FixtureTreeGivesEachModuleOnceWithItsUsage) {
    UseFixture(kData + "/proc-basic");
    const std::string modules = kData + "/lib-modules/";
    std::map<std::string, uint32_t> expected{
        {"/bin/sh", 1},                          // a main executable that no line maps
        {"/lib/x86_64-linux-gnu/libc.so.6", 3},  // also /usr/lib/…, the smaller path wins
        {"/opt/My Apps/lib plugin.so", 1},
        {"/srv/container-only/libbox.so", 1},
        {"/usr/bin/prog", 2},
        {"/usr/lib/libold.so.1", 1},
        {"/usr/lib/libold.so.1 (deleted)", 1},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.TTF", 2},
        {modules + "kernel/drivers/net/ethernet/intel/e1000e/e1000e.ko.xz", 3},
        {modules + "kernel/sound/pci/hda/snd-hda-intel.ko.zst", 2},
        {modules + "lonely.ko", 0},
    };
    std::vector<ModuleInfo> snapshot = kv::SnapshotModules();
    EXPECT_EQ(UsageByPath(snapshot), expected);
    EXPECT_TRUE(std::is_sorted(snapshot.begin(), snapshot.end(),
                               [](auto& a, auto& b) { return a.path < b.path; }));
    const ModuleInfo* box = FindModule(snapshot, "/srv/container-only/libbox.so");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->factsPath, kData + "/proc-basic/104/root/srv/container-only/libbox.so");
    const ModuleInfo* e1000e = FindModule(snapshot, modules + "lonely.ko");
    ASSERT_NE(e1000e, nullptr);
    EXPECT_TRUE(e1000e->kernelModule);
}

TEST_F(WalkTest, RecordsCarryNameHandleAndPath) {
    UseFixture(kData + "/proc-basic");
    std::vector<kv::MODULEENTRY> first = WalkRecords();
    std::vector<kv::MODULEENTRY> second = WalkRecords();
    ASSERT_EQ(first.size(), 11u);
    ASSERT_EQ(second.size(), first.size());
    std::set<uint16_t> handles;
    std::map<std::string, std::string> names;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_GT(first[i].hModule, 32);
        EXPECT_EQ(first[i].hModule, second[i].hModule) << first[i].szExePath;
        EXPECT_EQ(first[i].dwSize, kv::kModuleEntrySize);
        handles.insert(first[i].hModule);
        names[first[i].szExePath] = first[i].szModule;
    }
    EXPECT_EQ(handles.size(), first.size());
    EXPECT_EQ(names["/opt/My Apps/lib plugin.so"], "lib plugi");
    EXPECT_EQ(names["/lib/x86_64-linux-gnu/libc.so.6"], "libc");
    EXPECT_EQ(names["/usr/bin/prog"], "prog");
}

TEST_F(WalkTest, FactsPathFollowsTheRecord) {
    UseFixture(kData + "/proc-basic");
    kv::MODULEENTRY e{};
    e.dwSize = kv::kModuleEntrySize;
    std::map<std::string, std::string> facts;
    for (bool more = kv::ModuleFirst(&e); more; more = kv::ModuleNext(&e)) {
        facts[e.szExePath] = kv::ModuleFactsPath(e);
    }
    EXPECT_EQ(facts["/usr/bin/prog"], "/usr/bin/prog");
    EXPECT_EQ(facts["/srv/container-only/libbox.so"],
              kData + "/proc-basic/104/root/srv/container-only/libbox.so");
    kv::DosFindData found{};
    EXPECT_TRUE(kv::FindFirstFile(facts["/srv/container-only/libbox.so"].c_str(), 0, &found));
    EXPECT_EQ(found.size, 40u);
}

TEST_F(WalkTest, FirstNeedsTheRecordSizeAndNextStopsAtTheEnd) {
    UseFixture(kData + "/proc-basic");
    kv::MODULEENTRY e{};
    e.dwSize = 276;
    EXPECT_FALSE(kv::ModuleFirst(&e));
    EXPECT_FALSE(kv::ModuleFirst(nullptr));

    TempDir dir;
    mkdir(dir.File("7").c_str(), 0755);
    kv::test::WriteFile(dir.File("7/maps"),
                        "7f1a10000000-7f1a10010000 r-xp 00000000 fe:00 77 /only/one.so\n");
    UseFixture(dir.path());
    e.dwSize = kv::kModuleEntrySize;
    ASSERT_TRUE(kv::ModuleFirst(&e));
    EXPECT_STREQ(e.szExePath, "/only/one.so");
    EXPECT_FALSE(kv::ModuleNext(&e));
    EXPECT_STREQ(e.szExePath, "/only/one.so");  // the record keeps the last module

    UseFixture(kData + "/lib-modules");  // no processes and no modules file
    EXPECT_FALSE(kv::ModuleFirst(&e));
}

TEST_F(WalkTest, LongPathsAndLongLines) {
    TempDir dir;
    mkdir(dir.File("9").c_str(), 0755);
    const std::string prefix = "7f1a10000000-7f1a10010000 r-xp 00000000 fe:00 ";
    std::string longest = "/" + std::string(PATH_MAX - 2, 'p');
    std::string maps = prefix + "1 " + longest + "\n";
    maps += prefix + "2 " + longest + "q\n";                   // does not fit the record
    maps += prefix + "3 /" + std::string(200000, 'x') + "\n";  // longer than any read
    maps += prefix + "4 /after/the/long/line.so";              // last line without a newline
    kv::test::WriteFile(dir.File("9/maps"), maps);
    UseFixture(dir.path());
    std::vector<ModuleInfo> snapshot = kv::SnapshotModules();
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[0].path, "/after/the/long/line.so");
    EXPECT_EQ(snapshot[1].path, longest);
    kv::MODULEENTRY e{};
    e.dwSize = kv::kModuleEntrySize;
    ASSERT_TRUE(kv::ModuleFirst(&e));
    ASSERT_TRUE(kv::ModuleNext(&e));
    EXPECT_EQ(std::string(e.szExePath), longest);
}

// Lines cross the boundaries of the reads of a large maps file.
TEST_F(WalkTest, LargeMapsFileLosesNoLine) {
    TempDir dir;
    mkdir(dir.File("11").c_str(), 0755);
    std::string maps;
    std::set<std::string> expected;
    for (int i = 1; i <= 3000; ++i) {
        std::string path = "/usr/lib/modules-" + std::string(static_cast<size_t>(i % 37), 'm') +
                           "/lib" + std::to_string(i) + ".so";
        maps += "7f1a10000000-7f1a10010000 r-xp 00000000 fe:00 " + std::to_string(i) +
                "                    " + path + "\n";
        expected.insert(path);
    }
    kv::test::WriteFile(dir.File("11/maps"), maps);
    UseFixture(dir.path());
    std::set<std::string> seen;
    for (const ModuleInfo& m : kv::SnapshotModules()) {
        EXPECT_EQ(m.usage, 1u) << m.path;
        seen.insert(m.path);
    }
    EXPECT_EQ(seen, expected);
}

// The real system: three processes map a private copy of a library.
TEST_F(WalkTest, RealSystemCountsTheProcessesThatMapALibrary) {
    TempDir dir;
    std::string library = dir.File("libkvprobe.so");
    kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), library);
    const time_t stamp = 1615035906;  // 2021-03-06 13:05:06 UTC
    kv::test::SetModificationTime(library, stamp);
    struct stat st;
    ASSERT_EQ(stat(library.c_str(), &st), 0);
    {
        kv::test::MapperProcess a({library}), b({library}), c({library});
        ASSERT_TRUE(a.ready() && b.ready() && c.ready());
        kv::MODULEENTRY found{};
        for (const kv::MODULEENTRY& e : WalkRecords()) {
            if (library == e.szExePath) found = e;
        }
        ASSERT_EQ(library, found.szExePath);
        EXPECT_EQ(found.wcUsage, 3);
        EXPECT_STREQ(found.szModule, "libkvprob");
        EXPECT_EQ(kv::ModuleFactsPath(found), library);  // the processes share our root
        kv::DosFindData data{};
        ASSERT_TRUE(kv::FindFirstFile(library.c_str(), 0, &data));
        uint16_t date = 0, time = 0;
        kv::PackDosDateTime(stamp, &date, &time);
        EXPECT_EQ(data.size, static_cast<uint32_t>(st.st_size));
        EXPECT_EQ(data.wrDate, date);
        EXPECT_EQ(data.wrTime, time);
    }
    EXPECT_EQ(FindModule(kv::SnapshotModules(), library), nullptr);
}

// The walk's threads have their own tables of open files: they must not hold a pipe open that
// the program closes, or the other end never sees its end.
TEST_F(WalkTest, WalkThreadsHoldNoCopiesOfTheProgramsFiles) {
    kv::WalkSettings s;
    s.threads = 2;
    kv::SetWalkSettings(s);
    kv::SnapshotModules();
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    s.threads = 6;  // starts more threads while the pipe is open
    kv::SetWalkSettings(s);
    EXPECT_FALSE(kv::SnapshotModules().empty());
    close(ends[1]);
    pollfd p{ends[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    close(ends[0]);
}

// A child of fork has none of the walk's threads and walks with threads of its own.
TEST_F(WalkTest, ForkedChildWalks) {
    kv::SnapshotModules();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);
        std::vector<ModuleInfo> modules = kv::SnapshotModules();
        _exit(FindModule(modules, "/proc/self/exe") == nullptr && !modules.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Maps a file into this process for as long as it lives.
class FileMapping {
public:
    FileMapping(const std::string& path, int protection) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        address_ = mmap(nullptr, 4096, protection, MAP_PRIVATE, fd, 0);
        close(fd);
    }
    ~FileMapping() {
        if (address_ != MAP_FAILED) munmap(address_, 4096);
    }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    bool mapped() const { return address_ != MAP_FAILED; }

private:
    void* address_ = MAP_FAILED;
};

// Both ways of reading a process on a set of processes that does not change while the test runs:
// a root that links this process and two children from /proc.
TEST_F(WalkTest, ProcmapQueryAndTextGiveTheSameList) {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    kv::QueriedMapping m;
    kv::QueryStatus status = kv::QueryMapping(fd, 0, &m);
    close(fd);
    if (status == kv::QueryStatus::kUnsupported) GTEST_SKIP() << "kernel without PROCMAP_QUERY";
    ASSERT_EQ(status, kv::QueryStatus::kFound);

    TempDir dir;
    std::string library = dir.File("libkv probe\nnewline.so");  // names the two ways spell alike
    kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), library);
    kv::test::WriteFile(dir.File("Face.TTF"), std::string(4096, 'f'));
    kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), dir.File("libgone.so"));
    // A font is mapped as data by a process that runs a library that draws fonts.
    const std::string engine = dir.File("libfreetype.so.6");
    kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), engine);
    FileMapping gone(dir.File("libgone.so"), PROT_READ | PROT_EXEC);
    ASSERT_TRUE(gone.mapped());
    unlink(dir.File("libgone.so").c_str());
    kv::test::MapperProcess a({library, "--map", engine, "--data", dir.File("Face.TTF")});
    kv::test::MapperProcess b({library});
    ASSERT_TRUE(a.ready() && b.ready());
    std::string root = dir.File("proc");
    mkdir(root.c_str(), 0755);
    for (pid_t pid : {getpid(), a.pid(), b.pid()}) {
        std::string id = std::to_string(pid);
        ASSERT_EQ(symlink(("/proc/" + id).c_str(), (root + "/" + id).c_str()), 0);
    }
    auto walk = [&](bool query) {
        kv::WalkSettings s;
        s.procRoot = root;
        s.selfPid = getpid();
        s.useProcmapQuery = query;
        kv::SetWalkSettings(s);
        std::vector<std::tuple<std::string, dev_t, ino_t, uint32_t, uint16_t>> out;
        for (const ModuleInfo& mi : kv::SnapshotModules()) {
            out.emplace_back(mi.path, mi.dev, mi.ino, mi.usage, mi.handle);
        }
        return out;
    };
    auto byQuery = walk(true);
    auto byText = walk(false);
    EXPECT_EQ(byQuery, byText);
    std::map<std::string, uint32_t> usage;
    for (auto& t : byQuery) usage[std::get<0>(t)] = std::get<3>(t);
    EXPECT_EQ(usage[library], 2u);  // the newline as itself, both ways
    EXPECT_EQ(usage[dir.File("Face.TTF")], 1u);
    EXPECT_EQ(usage[dir.File("libgone.so (deleted)")], 1u);
    EXPECT_GT(usage[kv::test::BinFile("walk_mapper")], 0u);
}

// Code hidden in /dev/shm is a module as it is anywhere else; a device mapped as code (a private
// mapping of /dev/zero) and shared anonymous memory ("/dev/zero (deleted)") are none. Both ways of
// reading.
TEST_F(WalkTest, ARegularFileUnderDevIsAModuleAndADeviceIsNone) {
    TempDir dir;
    const std::string library = "/dev/shm/libkvhidden-" + dir.Tag() + ".so";
    if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "/dev/shm cannot be written here";
    kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), library);
    struct Removal {
        std::string path;
        ~Removal() { unlink(path.c_str()); }
    } removal{library};
    kv::test::MapperProcess mapper({library});
    if (!mapper.ready()) GTEST_SKIP() << "/dev/shm does not allow running code here";
    FileMapping zero("/dev/zero", PROT_READ | PROT_EXEC);
    void* shared = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_TRUE(zero.mapped());
    ASSERT_NE(shared, MAP_FAILED);
    for (bool query : {true, false}) {
        kv::WalkSettings s;
        s.useProcmapQuery = query;
        kv::SetWalkSettings(s);
        const std::map<std::string, uint32_t> usage = UsageByPath(kv::SnapshotModules());
        const char* how = query ? "ioctl" : "text";
        EXPECT_EQ(usage.count(library) ? usage.at(library) : 0u, 1u) << how;
        EXPECT_EQ(usage.count("/dev/zero"), 0u) << how;
        EXPECT_EQ(usage.count("/dev/zero (deleted)"), 0u) << how;
    }
    munmap(shared, 4096);
}

// One file under two names (hard links): the smallest name in byte order, both ways of reading,
// whichever name lies at the lower address. The ioctl meets "zz.so" first here.
TEST_F(WalkTest, AFileWithTwoNamesShowsUnderTheSmallest) {
    TempDir dir;
    const std::string aa = dir.File("aa.so"), zz = dir.File("zz.so");
    kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), zz);
    ASSERT_EQ(link(zz.c_str(), aa.c_str()), 0);
    // Two pages side by side: zz.so in the lower, aa.so in the upper, aa.so mapped first.
    void* area = mmap(nullptr, 2 * 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    char* low = static_cast<char*>(area);
    for (auto [path, at] : {std::pair{aa, low + 4096}, std::pair{zz, low}}) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(mmap(at, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_FIXED, fd, 0), at);
        close(fd);
    }
    std::string root = dir.File("proc");
    mkdir(root.c_str(), 0755);
    // The process is listed twice: the second reading has learnt from the first which mappings
    // want their names and asks for them with its walking queries.
    const std::string self = "/proc/" + std::to_string(getpid());
    for (const char* pid : {"1", "2"})
        ASSERT_EQ(symlink(self.c_str(), (root + "/" + pid).c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(aa.c_str(), &st), 0);
    for (bool query : {true, false}) {
        kv::WalkSettings s;
        s.procRoot = root;
        s.useProcmapQuery = query;
        kv::SetWalkSettings(s);
        for (int walk = 0; walk < 2; ++walk) {
            std::vector<std::string> names;
            for (const ModuleInfo& mi : kv::SnapshotModules()) {
                if (mi.dev == st.st_dev && mi.ino == st.st_ino) names.push_back(mi.path);
            }
            EXPECT_EQ(names, std::vector<std::string>{aa}) << (query ? "ioctl" : "text");
        }
    }
    munmap(area, 2 * 4096);
}

// Processes that start and end while /proc is read (up to 400 a second here) leave every walk
// well-formed, both ways of reading: each file once, under an absolute path, counted, with its
// handle, in path order; the walk itself and this process's own modules always there.
TEST_F(WalkTest, WalksStayWellFormedWhileProcessesComeAndGo) {
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::thread churn([&] {
        char program[] = "/bin/true";
        char* argv[] = {program, nullptr};
        while (!stop) {
            pid_t pid = 0;
            if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) {
                ++started;
                waitpid(pid, nullptr, 0);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(2500));
        }
    });
    const std::string self = kv::test::BinFile("platform_tests");
    for (bool query : {true, false}) {
        kv::WalkSettings s;
        s.useProcmapQuery = query;
        kv::SetWalkSettings(s);
        for (int walk = 0; walk < 20; ++walk) {
            const std::vector<ModuleInfo> modules = kv::SnapshotModules();
            std::set<std::pair<dev_t, ino_t>> files;
            bool selfSeen = false;
            for (size_t i = 0; i < modules.size(); ++i) {
                const ModuleInfo& m = modules[i];
                ASSERT_FALSE(m.path.empty());
                EXPECT_EQ(m.path[0], '/') << m.path;
                EXPECT_GT(m.handle, 32) << m.path;
                if (i > 0) {
                    EXPECT_LE(modules[i - 1].path, m.path);
                }
                if (m.kernelModule) continue;
                EXPECT_GT(m.usage, 0u) << m.path;
                EXPECT_TRUE(files.emplace(m.dev, m.ino).second) << "twice: " << m.path;
                selfSeen = selfSeen || m.path == self;
            }
            EXPECT_TRUE(selfSeen) << (query ? "ioctl" : "text") << " walk " << walk;
        }
    }
    stop = true;
    churn.join();
    EXPECT_GT(started.load(), 0);
}

}  // namespace
