// libkelvaned.so over fixture process trees: the walk, the accessors, the file-entry cache and
// the grid row.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ModlibFixture.h"

namespace {

using kv::KvBinding;
using kvtest::FixtureLibrary;
using kvtest::MakeFile;
using kvtest::ProcTree;
using kvtest::TempDir;
using kvtest::Text;
using kvtest::TimeText;

std::string Row(KvBinding& kv) {
    return Text(&KvBinding::kvGridRow, kv);
}

TEST(Kelvaned, FreshLibraryAnswersForAnEmptyPath) {
    ProcTree proc;
    FixtureLibrary kv(proc.Root());
    EXPECT_EQ(Text(&KvBinding::kvModuleName, *kv), "");
    EXPECT_EQ(Text(&KvBinding::kvModulePath, *kv), "");
    EXPECT_EQ(kv->kvModuleUsage(), 0);
    EXPECT_EQ(kv->kvModuleHandle(), 0);
    EXPECT_EQ(kv->kvModuleSize(), 0u);
    EXPECT_EQ(Text(&KvBinding::kvModuleDateStr, *kv), "00/00/1980");
    EXPECT_EQ(TimeText(*kv, true), "00:00a");
    EXPECT_EQ(Row(*kv), "\t\t 0000\t0000000\t00/00/1980\t00:00a");
}

TEST(Kelvaned, EmptySystemHasNoFirstModule) {
    ProcTree proc;
    FixtureLibrary kv(proc.Root());
    EXPECT_EQ(kv->kvModuleFirst(), 0);
}

TEST(Kelvaned, OneModuleSystem) {
    TempDir files;
    std::string path = files.path() + "/lib/libone.so.1";
    MakeFile(path, 75490, 1994, 5, 31, 15, 10, 8);
    ProcTree proc;
    proc.AddProcess({path});
    FixtureLibrary kv(proc.Root());

    ASSERT_EQ(kv->kvModuleFirst(), 1);
    EXPECT_EQ(Text(&KvBinding::kvModulePath, *kv), path);
    EXPECT_EQ(Text(&KvBinding::kvModuleName, *kv), "libone.so.1");
    EXPECT_EQ(kv->kvModuleUsage(), 1);
    EXPECT_GT(kv->kvModuleHandle(), 32);
    EXPECT_EQ(kv->kvModuleSize(), 75490u);
    EXPECT_EQ(Text(&KvBinding::kvModuleDateStr, *kv), "05/31/1994");
    EXPECT_EQ(TimeText(*kv, true), "03:10p");
    EXPECT_EQ(TimeText(*kv, false), "15:10:08");
    EXPECT_EQ(Row(*kv),
              "libone.so.1\t" + files.path() + "/lib/\t 0001\t0075490\t05/31/1994\t03:10p");
    EXPECT_EQ(kv->kvModuleNext(), 0);
    // After the end the accessors answer for what the record last held.
    EXPECT_EQ(Text(&KvBinding::kvModulePath, *kv), path);
}

TEST(Kelvaned, EveryModuleOnceInAWalk) {
    TempDir files;
    std::vector<std::string> paths;
    for (const char* name : {"a.so", "b.so", "c.so"}) {
        paths.push_back(files.path() + "/" + name);
        MakeFile(paths.back(), 1, 2000, 1, 1, 0, 0);
    }
    ProcTree proc;
    proc.AddProcess(paths);
    proc.AddProcess({paths[1]});
    FixtureLibrary kv(proc.Root());

    std::vector<std::pair<std::string, int>> seen;
    for (int more = kv->kvModuleFirst(); more; more = kv->kvModuleNext())
        seen.emplace_back(Text(&KvBinding::kvModuleName, *kv), kv->kvModuleUsage());
    std::sort(seen.begin(), seen.end());
    std::vector<std::pair<std::string, int>> expected = {{"a.so", 1}, {"b.so", 2}, {"c.so", 1}};
    EXPECT_EQ(seen, expected);
}

// Every caller of the library shares its one walk: a second binding to the same library goes on
// where the first left off.
TEST(Kelvaned, CallersShareOneWalk) {
    TempDir files;
    ProcTree proc;
    proc.AddProcess({files.path() + "/a.so", files.path() + "/b.so"});
    FixtureLibrary kv(proc.Root());
    KvBinding other(kv.Directory());
    ASSERT_EQ(kv->kvModuleFirst(), 1);
    std::string first = kv->ModulePath();
    ASSERT_EQ(other.kvModuleNext(), 1);
    std::string second = kv->ModulePath();
    EXPECT_NE(first, second);
    EXPECT_EQ(other.ModulePath(), second);
    EXPECT_EQ(kv->kvModuleNext(), 0);
}

// A Linux path's name ends at its last "/" (backslashes and colons are ordinary characters), the
// directory runs up to and including it; control characters show as "?" and the row keeps its
// seven fields, while the module's path stays as it is.
TEST(Kelvaned, NameAndDirectoryFromPaths) {
    struct Case {
        std::string leaf, name, directory;
    } cases[] = {
        {"sub/libz.so.1", "libz.so.1", "sub/"},
        {"a:b.so", "a:b.so", ""},
        {"a\\b.so", "a\\b.so", ""},
        {"C:\\WIN\\KERNEL.EXE", "C:\\WIN\\KERNEL.EXE", ""},
        {"trailing\\", "trailing\\", ""},
        {"a\tb.so", "a?b.so", ""},
        {"t\tab/libx.so", "libx.so", "t?ab/"},
        {"cr\r\x7f\x01.so", "cr???.so", ""},
    };
    TempDir files;
    for (const Case& c : cases) {
        std::string path = files.path() + "/" + c.leaf;
        MakeFile(path, 12, 2001, 2, 3, 4, 5);
        ProcTree proc;
        proc.AddProcess({path});
        FixtureLibrary kv(proc.Root());
        ASSERT_EQ(kv->kvModuleFirst(), 1) << c.leaf;
        EXPECT_EQ(kv->ModulePath(), path) << c.leaf;
        std::string row = Row(*kv);
        EXPECT_EQ(row, c.name + "\t" + files.path() + "/" + c.directory +
                           "\t 0001\t0000012\t02/03/2001\t04:05a")
            << c.leaf;
    }
}

// The maps text writes a newline in a name as "\012": the module is the file with the newline,
// found on disk, and its row shows the newline as "?".
TEST(Kelvaned, NewlineInANameIsTheFilesOwn) {
    TempDir files;
    std::string path = files.path() + "/n/libnl\nline.so";
    MakeFile(path, 34, 2001, 2, 3, 4, 5);
    ProcTree proc;
    proc.AddProcess({files.path() + "/n/libnl\\012line.so"});
    FixtureLibrary kv(proc.Root());
    ASSERT_EQ(kv->kvModuleFirst(), 1);
    EXPECT_EQ(kv->ModulePath(), path);
    EXPECT_EQ(Row(*kv),
              "libnl?line.so\t" + files.path() + "/n/\t 0001\t0000034\t02/03/2001\t04:05a");
}

TEST(Kelvaned, DateAndTimeTexts) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char *date, *twelve, *twentyFour;
    } cases[] = {
        {2026, 12, 22, 12, 40, 0, "12/22/2026", "12:40a", "12:40:00"},
        {2026, 1, 2, 0, 40, 2, "01/02/2026", "00:40a", "00:40:02"},
        {2026, 6, 30, 23, 59, 59, "06/30/2026", "11:59p", "23:59:58"},  // two-second resolution
        {1999, 12, 31, 13, 5, 10, "12/31/1999", "01:05p", "13:05:10"},
        {1970, 1, 1, 12, 0, 0, "01/01/1980", "00:00a", "00:00:00"},  // before 1980
        {2107, 12, 31, 23, 58, 0, "12/31/2107", "11:58p", "23:58:00"},
        {2200, 7, 1, 1, 0, 0, "12/31/2107", "11:58p", "23:58:00"},  // after 2107
    };
    TempDir files;
    std::string path = files.path() + "/libtime.so";
    ProcTree proc;
    proc.AddProcess({path});
    FixtureLibrary kv(proc.Root());
    for (const Case& c : cases) {
        MakeFile(path, 1, c.year, c.month, c.day, c.hour, c.minute, c.second);
        ASSERT_EQ(kv->kvModuleFirst(), 1);
        EXPECT_EQ(Text(&KvBinding::kvModuleDateStr, *kv), c.date) << c.twentyFour;
        EXPECT_EQ(TimeText(*kv, true), c.twelve) << c.twentyFour;
        EXPECT_EQ(TimeText(*kv, false), c.twentyFour) << c.twentyFour;
    }
}

// Usage counts below 10000 and sizes below 10000000 are zero-filled; wider ones are not cut.
TEST(Kelvaned, UsageAndSizeWidths) {
    struct Case {
        int processes;
        off_t size;
        const char* fields;
    } cases[] = {
        {12, 12, "\t 0012\t0000012\t"},
        {1, 1234567, "\t 0001\t1234567\t"},
        {1, 12345678, "\t 0001\t12345678\t"},
        {12345, 4294967295, "\t 12345\t4294967295\t"},
    };
    TempDir files;
    for (const Case& c : cases) {
        std::string path = files.path() + "/libwide.so";
        MakeFile(path, c.size, 2001, 2, 3, 4, 5);
        ProcTree proc;
        for (int i = 0; i < c.processes; ++i) proc.AddProcess({path});
        FixtureLibrary kv(proc.Root());
        ASSERT_EQ(kv->kvModuleFirst(), 1);
        EXPECT_EQ(Row(*kv), "libwide.so\t" + files.path() + "/" + c.fields + "02/03/2001\t04:05a");
    }
}

TEST(Kelvaned, MissingFileGivesZeroFacts) {
    TempDir files;
    std::string path = files.path() + "/gone/libgone.so";
    ProcTree proc;
    proc.AddProcess({path + " (deleted)"});
    FixtureLibrary kv(proc.Root());
    ASSERT_EQ(kv->kvModuleFirst(), 1);
    EXPECT_EQ(Row(*kv), "libgone.so (deleted)\t" + files.path() + "/gone/\t 0001\t0000000\t" +
                            "00/00/1980\t00:00a");
    EXPECT_EQ(TimeText(*kv, false), "00:00:00");
}

// A present file is looked up once per entry: once the size is known, removing the file does
// not change the date and time of that entry. The next first/next looks again.
TEST(Kelvaned, PresentFileIsSearchedOncePerEntry) {
    TempDir files;
    std::string path = files.path() + "/libonce.so";
    MakeFile(path, 4321, 2010, 10, 10, 22, 30);
    ProcTree proc;
    proc.AddProcess({path});
    FixtureLibrary kv(proc.Root());
    ASSERT_EQ(kv->kvModuleFirst(), 1);
    EXPECT_EQ(kv->kvModuleSize(), 4321u);
    std::filesystem::remove(path);
    EXPECT_EQ(Text(&KvBinding::kvModuleDateStr, *kv), "10/10/2010");
    EXPECT_EQ(TimeText(*kv, true), "10:30p");
    EXPECT_EQ(Row(*kv), "libonce.so\t" + files.path() + "/\t 0001\t0004321\t10/10/2010\t10:30p");

    ASSERT_EQ(kv->kvModuleFirst(), 1);
    EXPECT_EQ(kv->kvModuleSize(), 0u);
}

// Each entry has its own lookup: the next entry does not answer from the previous one's facts,
// and its stamp is that of the file its row describes (none for the missing one).
TEST(Kelvaned, NextEntryLooksUpItsOwnFile) {
    TempDir files;
    std::string present = files.path() + "/libhere.so", missing = files.path() + "/libgone.so";
    MakeFile(present, 5555, 2011, 11, 11, 11, 11);
    ProcTree proc;
    proc.AddProcess({present, missing});
    FixtureLibrary kv(proc.Root());
    std::vector<std::string> rows;
    for (int more = kv->kvModuleFirst(); more; more = kv->kvModuleNext()) {
        kv->kvModuleSize();  // fills the entry's lookup before the row asks again
        rows.push_back(Row(*kv));
        const bool found = Text(&KvBinding::kvModulePath, *kv) == present;
        EXPECT_EQ(kv->ModuleFileStamp(), found ? kv::StampOfPath(present) : kv::FileStamp());
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "libgone.so\t" + files.path() + "/\t 0001\t0000000\t00/00/1980\t00:00a",
                        "libhere.so\t" + files.path() + "/\t 0001\t0005555\t11/11/2011\t11:11a"}));
}

// A missing file is looked up once for its entry, like a present one: a file that appears
// meanwhile shows at the next walk.
TEST(Kelvaned, MissingFileIsSearchedOncePerEntry) {
    TempDir files;
    std::string path = files.path() + "/liblate.so";
    ProcTree proc;
    proc.AddProcess({path});
    FixtureLibrary kv(proc.Root());
    ASSERT_EQ(kv->kvModuleFirst(), 1);
    EXPECT_EQ(kv->kvModuleSize(), 0u);
    EXPECT_EQ(Text(&KvBinding::kvModuleDateStr, *kv), "00/00/1980");
    MakeFile(path, 99, 2020, 2, 29, 9, 15);
    EXPECT_EQ(TimeText(*kv, true), "00:00a");
    EXPECT_EQ(kv->kvModuleSize(), 0u);
    ASSERT_EQ(kv->kvModuleFirst(), 1);
    EXPECT_EQ(kv->kvModuleSize(), 99u);
}

// A missing module's path is never a pattern: "*" directories match nothing, however many files
// the path would match as one.
TEST(Kelvaned, MissingFileWithPatternCharactersMatchesNothing) {
    TempDir files;
    MakeFile(files.path() + "/g/x/libx.so", 555, 2005, 5, 5, 5, 5);
    MakeFile(files.path() + "/g/y/liby.so", 666, 2006, 6, 6, 6, 6);
    for (std::string leaf : {"/g/*/libx.so", "/g/?/libx.so", "/g/*/*.so"}) {
        ProcTree proc;
        proc.AddProcess({files.path() + leaf});
        FixtureLibrary kv(proc.Root());
        ASSERT_EQ(kv->kvModuleFirst(), 1);
        EXPECT_EQ(kv->kvModuleSize(), 0u) << leaf;
        EXPECT_EQ(Text(&KvBinding::kvModuleDateStr, *kv), "00/00/1980") << leaf;
    }
}

// A module file whose name holds "*" or "?" shows its own facts, not those of another file that
// the name, taken as a pattern, would match.
TEST(Kelvaned, WildcardCharactersInAModulePathAreTheFilesOwn) {
    TempDir files;
    std::string star = files.path() + "/lib*.so", question = files.path() + "/lib?.so";
    MakeFile(files.path() + "/lib .so", 1, 1999, 9, 9, 9, 9);  // sorts before both
    MakeFile(star, 222, 2002, 2, 2, 2, 2);
    MakeFile(question, 333, 2003, 3, 3, 3, 3);
    for (const auto& [path, size] : {std::pair{star, 222u}, std::pair{question, 333u}}) {
        ProcTree proc;
        proc.AddProcess({path});
        FixtureLibrary kv(proc.Root());
        ASSERT_EQ(kv->kvModuleFirst(), 1);
        EXPECT_EQ(kv->kvModuleSize(), size) << path;
    }
}

// A read-only file is found too (by the second search).
TEST(Kelvaned, ReadOnlyFileIsFound) {
    TempDir files;
    std::string path = files.path() + "/libro.so";
    MakeFile(path, 7, 2015, 3, 4, 5, 6);
    chmod(path.c_str(), 0444);
    ProcTree proc;
    proc.AddProcess({path});
    FixtureLibrary kv(proc.Root());
    ASSERT_EQ(kv->kvModuleFirst(), 1);
    EXPECT_EQ(kv->kvModuleSize(), 7u);
}

// Paths as long as the platform allows come out whole, and the row stays inside its buffer.
TEST(Kelvaned, LongestPathFitsTheBuffers) {
    TempDir files;
    std::string path = files.path() + "/";
    path.resize(PATH_MAX - 1, 'y');
    ProcTree proc;
    proc.AddProcess({path});
    FixtureLibrary kv(proc.Root());
    ASSERT_EQ(kv->kvModuleFirst(), 1);
    EXPECT_EQ(kv->ModulePath(), path);
    std::vector<char> buffer(KV_ROW_BUFFER_SIZE + 16, '#');
    int32_t n = kv->kvGridRow(buffer.data());
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(buffer.data())));
    EXPECT_LT(n, KV_ROW_BUFFER_SIZE);
    EXPECT_EQ(buffer[KV_ROW_BUFFER_SIZE], '#');
}

TEST(Kelvaned, MemoryHelpers) {
    ProcTree proc;
    FixtureLibrary kv(proc.Root());
    const char text[] = "version";
    EXPECT_EQ(kv->kvAddrOfVBString(text), reinterpret_cast<uintptr_t>(text));

    char destination[8] = "-------";
    EXPECT_EQ(kv->kvCopyByPointer(destination, text, 3), destination);
    EXPECT_STREQ(destination, "ver----");
    EXPECT_EQ(kv->kvCopyByPointer(destination, "zzz", 0), destination);
    EXPECT_STREQ(destination, "ver----");
}

}  // namespace
