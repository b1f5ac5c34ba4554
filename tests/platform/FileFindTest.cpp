#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "FileFind.h"
#include "WalkTestSupport.h"

namespace {

using kv::DosFindData;
using kv::test::TempDir;

// Dates are local time: the tests fix the zone so that the expected words are plain numbers.
class FileFindTest : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz != nullptr ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::string savedTz_;
    bool hadTz_ = false;
};

constexpr uint16_t Date(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
constexpr uint16_t Time(int hour, int minute, int second) {
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

TEST_F(FileFindTest, PacksLocalTimeWithTheLimitsOfTheForm) {
    struct Case {
        time_t t;
        uint16_t date, time;
    } cases[] = {
        {1615035907, Date(2021, 3, 6), Time(13, 5, 6)},  // odd seconds round down
        {315532800, Date(1980, 1, 1), Time(0, 0, 0)},    // the first moment of the form
        {315532799, Date(1980, 1, 1), Time(0, 0, 0)},    // 1979 packs as 01/01/1980 00:00
        {0, Date(1980, 1, 1), Time(0, 0, 0)},
        {-86400 * 365, Date(1980, 1, 1), Time(0, 0, 0)},
        {4354819199, Date(2107, 12, 31), Time(23, 59, 58)},  // the last moment of 2107
        {4354819200, Date(2107, 12, 31), Time(23, 58, 0)},   // 2108 packs as 12/31/2107 23:58
        {4449513600, Date(2107, 12, 31), Time(23, 58, 0)},
    };
    for (const Case& c : cases) {
        uint16_t date = 1, time = 1;
        kv::PackDosDateTime(c.t, &date, &time);
        EXPECT_EQ(date, c.date) << c.t;
        EXPECT_EQ(time, c.time) << c.t;
    }
}

TEST_F(FileFindTest, FindsRegularFilesByTheirExactPath) {
    TempDir dir;
    kv::test::WriteFile(dir.File("kernel.dll"), std::string(1234, 'k'));
    kv::test::SetModificationTime(dir.File("kernel.dll"), 1615035906);
    kv::test::WriteFile(dir.File("a-very-long-file-name.so.6"), "x");
    kv::test::WriteFile(dir.File("readonly.fon"), "ro");
    chmod(dir.File("readonly.fon").c_str(), 0444);
    mkdir(dir.File("folder.dll").c_str(), 0755);
    struct Case {
        std::string path;
        bool found;
        const char* name;
        uint32_t size;
        uint8_t attrib;
    } cases[] = {
        {dir.File("kernel.dll"), true, "kernel.dll", 1234, kv::kAttrNormal},
        {dir.File("a-very-long-file-name.so.6"), true, "a-very-long-", 1, kv::kAttrNormal},
        // A path is never a pattern.
        {dir.File("k*.dll"), false, "", 0, 0},
        {dir.File("kerne?.dll"), false, "", 0, 0},
        {dir.File("*.so.6"), false, "", 0, 0},
        {dir.File("readonly.fon"), true, "readonly.fon", 2, kv::kAttrReadOnly},
        {dir.File("folder.dll"), false, "", 0, 0},  // a directory is not a file
        {dir.File("f*.dll"), false, "", 0, 0},
        {dir.File("missing.dll"), false, "", 0, 0},
        {dir.File("missing/kernel.dll"), false, "", 0, 0},
        {dir.File("*.exe"), false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        DosFindData out;
        std::memset(&out, 0x5a, sizeof out);
        EXPECT_EQ(kv::FindFirstFile(c.path.c_str(), 0, &out), c.found) << c.path;
        if (!c.found) {
            EXPECT_EQ(out.reserved[0], 0x5a) << "left unchanged: " << c.path;
            continue;
        }
        EXPECT_STREQ(out.name, c.name);
        EXPECT_EQ(out.size, c.size) << c.path;
        EXPECT_EQ(out.attrib, c.attrib) << c.path;
        EXPECT_EQ(out.reserved[0], 0);
    }
    DosFindData out{};
    ASSERT_TRUE(kv::FindFirstFile(dir.File("kernel.dll").c_str(), kv::kAttrReadOnly, &out));
    EXPECT_EQ(out.wrDate, Date(2021, 3, 6));
    EXPECT_EQ(out.wrTime, Time(13, 5, 6));
}

// A path that a user wrote is a pattern when no file has that exact name; the first match ends the
// search, and a pattern over a link to "/" reads a bounded number of entries (unbounded, the
// search below would read the whole file system seven levels deep).
TEST_F(FileFindTest, UserPathsMayBePatternsWithABoundedSearch) {
    TempDir dir;
    kv::test::WriteFile(dir.File("kernel.dll"), "k");
    kv::test::WriteFile(dir.File("sub/deep/lib*.so"), "s");
    kv::test::WriteFile(dir.File(".hidden.dll"), "h");
    mkdir(dir.File("folder.dll").c_str(), 0755);
    ASSERT_EQ(symlink("/", dir.File("g").c_str()), 0);
    const struct {
        std::string path;
        bool found;
    } cases[] = {
        {dir.File("kernel.dll"), true},
        {dir.File("k*.dll"), true},
        {dir.File("kerne?.dll"), true},
        {dir.File("[jk]ernel.dll"), true},
        {dir.File("*/deep/lib*.so"), true},
        {dir.File("sub/deep/lib*.so"), true},  // the exact name
        {dir.File("*.exe"), false},
        {dir.File("f*.dll"), false},       // a folder is not a file
        {dir.File("*hidden.dll"), false},  // "*" does not match a leading "."
        {dir.File("missing/*.dll"), false},
        {dir.File("g/*/*/*/*/*/*/*/libx.so"), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::FileExistsOrMatches(c.path.c_str()), c.found) << c.path;
}

TEST_F(FileFindTest, DatesOutsideTheFormAndHugeSizes) {
    TempDir dir;
    std::string old = dir.File("old.dll"), future = dir.File("future.dll"), big = dir.File("big");
    kv::test::WriteFile(old, "o");
    kv::test::WriteFile(future, "f");
    kv::test::SetModificationTime(old, 123456789);      // 1973
    kv::test::SetModificationTime(future, 4449513600);  // 2111
    kv::test::WriteFile(big, "");
    ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);  // sparse, 5 GiB
    DosFindData out{};
    ASSERT_TRUE(kv::FindFirstFile(old.c_str(), 0, &out));
    EXPECT_EQ(out.wrDate, Date(1980, 1, 1));
    EXPECT_EQ(out.wrTime, 0);
    ASSERT_TRUE(kv::FindFirstFile(future.c_str(), 0, &out));
    EXPECT_EQ(out.wrDate, Date(2107, 12, 31));
    EXPECT_EQ(out.wrTime, Time(23, 58, 0));
    ASSERT_TRUE(kv::FindFirstFile(big.c_str(), 0, &out));
    EXPECT_EQ(out.size, 0xFFFFFFFFu);
}

// A Linux path ends its directory at the last "/" only; a path without any (one written on the
// older system) at its last backslash or colon.
TEST(FileNamePart, EndsAtTheLastSeparator) {
    EXPECT_EQ(kv::FileNamePart("C:\\WIN\\KERNEL.EXE"), "KERNEL.EXE");
    EXPECT_EQ(kv::FileNamePart("A:PROG.EXE"), "PROG.EXE");
    EXPECT_EQ(kv::FileNamePart("/usr/lib/libc.so.6"), "libc.so.6");
    EXPECT_EQ(kv::FileNamePart("bash"), "bash");
    EXPECT_EQ(kv::FileNamePart("/dir/"), "");
    EXPECT_EQ(kv::FileNamePart("/tmp/n/a:b.so"), "a:b.so");
    EXPECT_EQ(kv::FileNamePart("/tmp/n/a\\b.so"), "a\\b.so");
    EXPECT_EQ(kv::FileNamePart("/tmp/C:\\WIN\\KERNEL.EXE"), "C:\\WIN\\KERNEL.EXE");
}

// A name to save or open is judged by its folder before anything is read or written.
TEST(FolderError, TheFolderPartMustBeAFolder) {
    TempDir dir;
    kv::test::WriteFile(dir.File("list.txt"), "x");
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir.File("new.txt"), 0},
        {"/new.txt", 0},
        {"bare-name.txt", 0},  // the current folder
        {dir.File("missing/new.txt"), ENOENT},
        {dir.File("list.txt/new.txt"), ENOTDIR},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::FolderError(c.path), c.error) << c.path;
}

// A loaded library is found in the list under the name its link leads to.
TEST(ResolvedPath, FollowsLinksAndKeepsWhatCannotBeResolved) {
    TempDir dir;
    kv::test::WriteFile(dir.File("libz.so.1.2.13"), "x");
    ASSERT_EQ(symlink("libz.so.1.2.13", dir.File("libz.so.1").c_str()), 0);
    char* real = realpath(dir.path().c_str(), nullptr);
    const std::string folder = real;
    std::free(real);
    EXPECT_EQ(kv::ResolvedPath(dir.File("libz.so.1")), folder + "/libz.so.1.2.13");
    EXPECT_EQ(kv::ResolvedPath(dir.File("./libz.so.1.2.13")), folder + "/libz.so.1.2.13");
    EXPECT_EQ(kv::ResolvedPath(dir.File("gone.so")), dir.File("gone.so"));
}

}  // namespace
