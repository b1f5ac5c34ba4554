// System figures, from a fixture process file system and from the real one.
#include <gtest/gtest.h>

#include "SystemInfo.h"
#include "TestSupport.h"

namespace {

using namespace kv;

class SystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override { SetSystemInfoRoot(dir_.path()); }
    void TearDown() override { SetSystemInfoRoot("/proc"); }
    void Write(const std::string& name, const std::string& text) {
        kv::test::WriteFile(dir_.File(name), text);
    }
    kv::test::TempDir dir_;
};

TEST_F(SystemInfoTest, FiguresFromTheFiles) {
    Write("meminfo",
          "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    8123456 kB\n");
    Write("sys/fs/file-nr", "2500\t500\t10000\n");  // 2000 of 10000 in use: 80 % free
    Write("sys/kernel/pid_max", "32768\n");
    Write("loadavg", "0.52 0.58 0.59 2/16384 401234\n");  // half the pids in use: 50 % free
    EXPECT_EQ(GetWinFlags(), WF_ENHANCED);
    EXPECT_EQ(GetFreeSpace(0), 8123456ull * 1024);
    EXPECT_EQ(GetFreeSystemResources(0), 50);

    Write("loadavg", "0.52 0.58 0.59 2/100 401234\n");
    EXPECT_EQ(GetFreeSystemResources(0), 80);
}

// Garbled, cut or missing files give no figure rather than a wrong one or a crash.
TEST_F(SystemInfoTest, BadFiles) {
    struct Case {
        const char* meminfo;
        const char* fileNr;
        const char* pidMax;
        const char* loadavg;
        uint64_t space;
        int resources;
    } cases[] = {
        {"", "", "", "", 0, 100},
        {"MemAvailable:", "12", "x", "1 2 3", 0, 100},
        {"MemAvailable: 99999999999999999999 kB\n", "10 0 0\n", "0\n", "0 0 0 1/5 9\n", 0, 100},
        {"MemAvailable: 1 kB", "20 0 10\n", "100\n", "0 0 0 1/", 1024, 0},
    };
    for (const Case& c : cases) {
        Write("meminfo", c.meminfo);
        Write("sys/fs/file-nr", c.fileNr);
        Write("sys/kernel/pid_max", c.pidMax);
        Write("loadavg", c.loadavg);
        EXPECT_EQ(GetFreeSpace(0), c.space) << c.meminfo;
        EXPECT_EQ(GetFreeSystemResources(0), c.resources) << c.fileNr << " / " << c.loadavg;
    }
}

TEST(SystemInfo, RealSystem) {
    EXPECT_GT(GetFreeSpace(0), 0u);
    int free = GetFreeSystemResources(0);
    EXPECT_GE(free, 1);
    EXPECT_LE(free, 100);
}

}  // namespace
