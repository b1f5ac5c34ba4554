// Building the current list: from a fixture walk (order, versions, title, count, the memory and
// binding failures) and from the real system through the built libkelvaned.so.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "BuildList.h"
#include "Clock.h"
#include "CompareLists.h"
#include "GlobalMemory.h"
#include "KvBinding.h"
#include "ListGrid.h"
#include "ModlibFixture.h"
#include "ModuleMarks.h"
#include "ModuleSource.h"
#include "PackageIndex.h"
#include "PathText.h"
#include "ReportMessage.h"
#include "SortedList.h"
#include "TestList.h"
#include "TestSupport.h"
#include "WalkTestSupport.h"

using namespace kv;

namespace {

const std::string kData = KELVANE_TEST_DATA;

using kv::test::LocalMoment;

time_t BuildTime() {
    return LocalMoment(1994, 5, 31, 15, 10, 22);
}

const FixtureModuleSource::Module kBash{"/bin/bash",
                                        "bash\t/bin/\t 0001\t0012345\t05/31/1994\t03:10p"};

std::string WinRow(const std::string& name) {
    return name + "\tC:\\WINDOWS\\SYSTEM\\\t 0002\t0012345\t05/31/1994\t03:10p";
}

class BuildListTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockSource([] { return BuildTime(); });
        SetMessageReporter([this](const QString& text) { messages_ << text; });
        SetupListGrid(main_.Grid(), main_, kKindMain);
    }
    void TearDown() override {
        SetClockSource({});
        SetMessageReporter({});
        SetGlobalAllocFailures(0);
    }

    // A walk in no particular order; one module carries a version resource.
    FixtureModuleSource Fixture() const {
        return FixtureModuleSource({
            {"C:\\WINDOWS\\SYSTEM\\USER.EXE", WinRow("USER.EXE")},
            {kData + "/version/one_lang32.dll", WinRow("one_lang32.dll")},
            {"C:\\WINDOWS\\SYSTEM\\_DEFAULT.PIF", WinRow("_DEFAULT.PIF")},
            {"C:\\WINDOWS\\SYSTEM\\COMMDLG.DLL", WinRow("COMMDLG.DLL")},
            {kData + "/version/no_version.dll", WinRow("NO_VERSION.DLL")},
        });
    }

    TestList main_;
    QStringList messages_;
};

TEST_F(BuildListTest, RowsStandInNameOrderWithVersionsTitleAndCount) {
    FixtureModuleSource source = Fixture();
    main_.SetFilter(QStringLiteral("DLL"));
    ASSERT_TRUE(BuildCurrentList(main_, source));
    const RowList& base = main_.BaseRows();
    ASSERT_EQ(base.size(), 5);
    EXPECT_EQ(base[0], QString::fromStdString(WinRow("_DEFAULT.PIF") + "\t"));
    EXPECT_EQ(base[1], QString::fromStdString(WinRow("COMMDLG.DLL") + "\t"));
    EXPECT_EQ(base[2], QString::fromStdString(WinRow("NO_VERSION.DLL") + "\t"));
    EXPECT_EQ(base[3], QString::fromStdString(WinRow("one_lang32.dll") + "\t3.10.0.103"));
    EXPECT_EQ(base[4], QString::fromStdString(WinRow("USER.EXE") + "\t"));
    // All modules count in the title, the filtered ones in the count text.
    EXPECT_EQ(main_.Title(), QStringLiteral("05-31-1994 15:10:22 -- 5 modules"));
    EXPECT_EQ(main_.CountText(), QStringLiteral("3 rows displayed"));
    GridModel& grid = main_.Grid();
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("Name"));
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("COMMDLG.DLL"));
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("NO_VERSION.DLL"));
    EXPECT_EQ(grid.TextMatrix(3, 0), QStringLiteral("one_lang32.dll"));
    EXPECT_EQ(grid.SelStartRow(), 1);
    EXPECT_TRUE(grid.Visible());
    EXPECT_TRUE(grid.Enabled());
    EXPECT_TRUE(messages_.isEmpty());
}

// A path is bytes. A name that is not UTF-8 shows as Latin-1 characters while the row keeps its
// bytes (for saving); a name with a TAB shows "?" in the row, and the module's file is found under
// its real name for either.
TEST_F(BuildListTest, RowsKeepTheBytesOfTheirPaths) {
    kv::test::TempDir dir;
    const std::string latin = dir.File("caf\xe9.dll"), tab = dir.File("a\tb.dll");
    const std::string fields = "\t" + dir.path() + "/\t 0001\t0012345\t05/31/1994\t03:10p";
    FixtureModuleSource source({{latin, "caf\xe9.dll" + fields}, {tab, "a?b.dll" + fields}});
    ASSERT_TRUE(BuildCurrentList(main_, source));
    ASSERT_EQ(main_.BaseRows().size(), 2);
    EXPECT_EQ(BytesFromText(main_.BaseRows()[0]), "a?b.dll" + fields + "\t");
    EXPECT_EQ(BytesFromText(main_.BaseRows()[1]), "caf\xe9.dll" + fields + "\t");
    const GridModel& grid = main_.Grid();
    EXPECT_EQ(grid.data(grid.index(1, 0), Qt::DisplayRole).toString(), u"caf\u00e9.dll");
    EXPECT_EQ(grid.data(grid.index(1, 1), Qt::DisplayRole).toString(),
              QString::fromStdString(dir.path() + "/"));
    EXPECT_EQ(ModuleFilePath(TextFromBytes(dir.path() + "/a?b.dll")), tab);
    EXPECT_EQ(ModuleFilePath(main_.Grid().TextMatrix(2, 1) + main_.Grid().TextMatrix(2, 0)), latin);
    EXPECT_EQ(ModuleFilePath(QStringLiteral("/usr/lib/libc.so.6")), "/usr/lib/libc.so.6");
}

TEST_F(BuildListTest, ARebuildReplacesTheRows) {
    FixtureModuleSource first = Fixture();
    ASSERT_TRUE(BuildCurrentList(main_, first));
    FixtureModuleSource second(std::vector<FixtureModuleSource::Module>{kBash});
    ASSERT_TRUE(BuildCurrentList(main_, second));
    ASSERT_EQ(main_.BaseRows().size(), 1);
    EXPECT_EQ(main_.Title(), QStringLiteral("05-31-1994 15:10:22 -- 1 modules"));
    EXPECT_EQ(main_.CountText(), QStringLiteral("1 rows displayed"));
    FixtureModuleSource none(std::vector<FixtureModuleSource::Module>{});
    ASSERT_TRUE(BuildCurrentList(main_, none));
    EXPECT_TRUE(main_.BaseRows().isEmpty());
    EXPECT_EQ(main_.CountText(), QStringLiteral("0 rows displayed"));
    EXPECT_FALSE(main_.Grid().Enabled());
}

// A build at the last second of a day stamps that day and that second, even though the clock
// moves on while the title is made.
TEST_F(BuildListTest, TitleTakesDateAndTimeFromOneMoment) {
    time_t next = LocalMoment(1994, 5, 31, 23, 59, 59);
    SetClockSource([&next] { return next++; });
    FixtureModuleSource source(std::vector<FixtureModuleSource::Module>{kBash});
    ASSERT_TRUE(BuildCurrentList(main_, source));
    EXPECT_EQ(main_.Title(), QStringLiteral("05-31-1994 23:59:59 -- 1 modules"));
}

TEST(ListTitleTest, TitleIsTheStampAndTheModuleCount) {
    EXPECT_EQ(ListTitleText(QStringLiteral("12-22-2026 12:17:37"), 137),
              QStringLiteral("12-22-2026 12:17:37 -- 137 modules"));
    EXPECT_EQ(ListTitleText(QStringLiteral("05-31-1994 15:10:22"), 1),
              QStringLiteral("05-31-1994 15:10:22 -- 1 modules"));
}

TEST_F(BuildListTest, NoVersionBufferAbandonsTheBuild) {
    FixtureModuleSource source = Fixture();
    ASSERT_TRUE(BuildCurrentList(main_, source));
    const RowList before = main_.BaseRows();
    const QString title = main_.Title();
    SetGlobalAllocFailures(1);
    FixtureModuleSource again(std::vector<FixtureModuleSource::Module>{kBash});
    EXPECT_FALSE(BuildCurrentList(main_, again));
    EXPECT_EQ(messages_, QStringList{kNoMemoryToBuild});
    EXPECT_EQ(main_.BaseRows(), before);
    EXPECT_EQ(main_.Title(), title);
    EXPECT_FALSE(main_.Grid().Visible());
    ASSERT_EQ(main_.Grid().Rows(), 2);
    EXPECT_EQ(main_.Grid().TextMatrix(1, 0), QString());
    EXPECT_EQ(main_.Grid().TextMatrix(0, 0), QStringLiteral("Name"));
}

TEST_F(BuildListTest, MissingLibraryIsReportedAndChangesNothing) {
    main_.BaseRows() = {QStringLiteral("KEEP.DLL")};
    KvBinding binding("/nonexistent-kelvane-dir");
    KvModuleSource source(binding);
    EXPECT_FALSE(BuildCurrentList(main_, source));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("libkelvaned.so")))
        << messages_[0].toStdString();
    EXPECT_EQ(main_.BaseRows(), QStringList{QStringLiteral("KEEP.DLL")});
    // The version buffer was given back: the next build can have it.
    FixtureModuleSource fixture = Fixture();
    EXPECT_TRUE(BuildCurrentList(main_, fixture));
}

// The real system through the built library, as the program walks it.
TEST_F(BuildListTest, RealSystemListsThisProcessAndItsLibraries) {
    KvBinding binding(KELVANE_BIN_DIR);
    KvModuleSource source(binding);
    ASSERT_TRUE(BuildCurrentList(main_, source)) << messages_.join(u'\n').toStdString();
    const RowList& base = main_.BaseRows();
    ASSERT_GT(base.size(), 3);
    bool self = false, libc = false;
    for (int i = 0; i < base.size(); ++i) {
        // Seven fields, and a replaced module's mark after them.
        const bool marked = ReadModuleMark(MarkFieldOf(base[i])) == kReplacedMark;
        EXPECT_EQ(base[i].count(u'\t'), marked ? 7 : 6) << base[i].toStdString();
        if (i > 0) {
            EXPECT_LE(CompareNoCase(base[i - 1], base[i]), 0);
        }
        self |= base[i].startsWith(QStringLiteral("lists_tests\t"));
        libc |= base[i].startsWith(QStringLiteral("libc.so.6\t"));
    }
    EXPECT_TRUE(self);
    EXPECT_TRUE(libc);
    EXPECT_EQ(main_.Title(), QStringLiteral("05-31-1994 15:10:22 -- %1 modules").arg(base.size()));
    EXPECT_EQ(main_.CountText(), CountText(base.size()));

    main_.SetFilter(QStringLiteral("DLL"));
    FillListGrid(main_);
    for (int row = 1; row < main_.Grid().Rows(); ++row)
        EXPECT_EQ(ModuleTypeCode(main_.Grid().RowText(row)), QStringLiteral("DLL"));
}

// The built library's walk over a process tree where only a process of another mount namespace
// maps a Windows module, at a path that is not there here: its row has the size and the version
// of that process's file, both read through its root.
TEST_F(BuildListTest, AModuleOfAnotherMountNamespaceHasItsVersion) {
    kv::test::FixtureProcRoot proc;
    const std::string path = "/srv/kv-ns-only/ONELANG.DLL";
    const std::string dll = kData + "/version/one_lang32.dll";
    proc.MapInOwnRoot(4242, path, dll);
    ASSERT_FALSE(std::filesystem::exists(path));
    kvtest::FixtureLibrary library(proc.path());
    KvModuleSource source(*library);
    ASSERT_TRUE(BuildCurrentList(main_, source)) << messages_.join(u'\n').toStdString();
    ASSERT_EQ(main_.BaseRows().size(), 1);
    const QStringList fields = main_.BaseRows()[0].split(u'\t');
    ASSERT_EQ(fields.size(), 7) << main_.BaseRows()[0].toStdString();
    EXPECT_EQ(fields[1] + fields[0], QString::fromStdString(path));
    EXPECT_EQ(fields[3].toULongLong(), std::filesystem::file_size(dll));
    EXPECT_EQ(fields[6], QStringLiteral("3.10.0.103"));
}

// A Linux library takes its package's version, with or without the index's cache; after an
// upgrade of that package a comparison of the lists before and after shows the library as changed.
TEST_F(BuildListTest, PackageVersionsFillTheVersionColumnAndFollowAnUpgrade) {
    // Read from the database each time, and through the cache that the first build writes.
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "with the cache" : "without");
        kv::test::TempDir dir;
        std::filesystem::copy(kData + "/platform/dpkg", dir.path(),
                              std::filesystem::copy_options::recursive);
        SetPackageDatabase(dir.path(), cached ? dir.File("cache") : "");
        const std::string libfoo =
            "libfoo.so.1\t/usr/lib/x86_64-linux-gnu/\t 0003\t0012345\t05/31/1994\t03:10p";
        const std::string own = "mine\t/opt/\t 0001\t0012345\t05/31/1994\t03:10p";
        auto walk = [&] {
            return FixtureModuleSource(
                {{"/usr/lib/x86_64-linux-gnu/libfoo.so.1", libfoo},
                 {kData + "/version/one_lang32.dll", WinRow("one_lang32.dll")},
                 {"/opt/mine", own}});
        };
        FixtureModuleSource before = walk();
        ASSERT_TRUE(BuildCurrentList(main_, before));
        const RowList old = main_.BaseRows();
        ASSERT_EQ(old.size(), 3);
        EXPECT_EQ(old[0], QString::fromStdString(libfoo + "\t1.2-3"));
        EXPECT_EQ(old[1], QString::fromStdString(own + "\t"));
        EXPECT_EQ(old[2], QString::fromStdString(WinRow("one_lang32.dll") + "\t3.10.0.103"));

        std::string status;
        std::getline(std::ifstream(dir.File("status")), status, '\0');
        status.replace(status.find("1.2-3"), 5, "1.2-3+deb12u1");
        std::ofstream(dir.File("status.new")) << status;
        std::filesystem::rename(dir.File("status.new"), dir.File("status"));
        FixtureModuleSource after = walk();
        ASSERT_TRUE(BuildCurrentList(main_, after));
        EXPECT_EQ(main_.BaseRows()[0], QString::fromStdString(libfoo + "\t1.2-3+deb12u1"));
        RowList comparison;
        CompareLists(old, main_.BaseRows(), comparison);
        const qsizetype changed = comparison.ToStringList().indexOf(u'\t' + kChangedHeading);
        ASSERT_GE(changed, 0);
        ASSERT_EQ(comparison.size(), changed + 3);
        EXPECT_TRUE(comparison[changed + 1].endsWith(QStringLiteral("1.2-3")));
        EXPECT_TRUE(comparison[changed + 2].endsWith(QStringLiteral("1.2-3+deb12u1")));
    }
    SetPackageDatabase(kPackageDatabase);
}

}  // namespace
