// Modified modules in the running frame: a package built by the test into a database of its
// own, two of its libraries mapped by a child process and one of them then changed on disk. The
// check that follows each build marks the changed one in the current list, where dpkg --verify
// finds its sum changed, and names the package in its tooltip; the unchanged one stays unmarked;
// a build during a check drops that check's verdicts.
#include <filesystem>
#include <fstream>

#include "FrameFixture.h"
#include "ModuleMarks.h"
#include "PackageCache.h"
#include "PackageIndex.h"
#include "WalkTestSupport.h"

namespace kv::test {
namespace {

class ModifiedMarkTest : public FrameTest {
protected:
    ModifiedMarkTest() { loadFrame = false; }

    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(package.installed());
        SetPackageDatabase(package.Database(), temp.File("cache"));
        originalSize = std::filesystem::file_size(changed);
        child = std::make_unique<MapperProcess>(std::vector<std::string>{changed, clean});
        ASSERT_TRUE(child->ready());
        SetCurrentListSource(nullptr);
        SetClockSource({});
    }

    void TearDown() override {
        FrameTest::TearDown();
        SetPackageDatabase(kPackageDatabase, DefaultPackageCacheFolder());
    }

    // The file changed in place, as a careless copy over it would: the same file, other bytes.
    void Change() { std::ofstream(changed, std::ios::app) << "x"; }
    // The byte added cut off again. A copy over the file would truncate it first, and with it
    // the child's relocated pages of the library, which it reads back unrelocated: the child
    // then crashes as it ends.
    void Undo() { std::filesystem::resize_file(changed, originalSize); }

    // Waits for the checks started so far; their verdicts are delivered or dropped.
    void Checked() {
        main->Checks().Wait();
        QCoreApplication::sendPostedEvents();
    }

    int RowOfLibrary(const std::string& path) {
        const std::filesystem::path file(path);
        return RowOf(main, QString::fromStdString(file.filename().string()),
                     QString::fromStdString(file.parent_path().string() + "/"));
    }

    TempDir temp;
    FixturePackage package{temp, {"libkvchanged.so", "libkvclean.so"}};
    const std::string changed = package.File("libkvchanged.so");
    const std::string clean = package.File("libkvclean.so");
    std::uintmax_t originalSize = 0;
    std::unique_ptr<MapperProcess> child;
};

TEST_F(ModifiedMarkTest, TheCurrentListMarksTheChangedLibraryAndNamesItsPackage) {
    Change();
    ASSERT_EQ(package.DpkgChangedSums(), std::vector<std::string>{changed});
    LoadFrame();
    Checked();
    const int row = RowOfLibrary(changed);
    const int plain = RowOfLibrary(clean);
    ASSERT_GT(row, 0);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(main->Grid().Mark(row), kModifiedMark);
    EXPECT_EQ(main->Grid().Mark(plain), kNoMark);

    // Drawn in the mark's colours while not selected, apart from the replaced mark's.
    const QColor ground = QColor::fromRgb(kModuleMarks[kModifiedMark].background);
    EXPECT_NE(ground, QColor::fromRgb(kModuleMarks[kReplacedMark].background));
    ClickRow(main, plain);
    main->Grid().SetTopRow(row);
    EXPECT_EQ(GroundOf(main->Grid1, main->Grid().index(row - 1, kUsageColumn)), ground);
    const QModelIndex usage = main->Grid().index(row - 1, kUsageColumn);
    EXPECT_EQ(TooltipAt(main->Grid1, main->Grid1->visualRect(usage).center()),
              QStringLiteral("Modified on disk: differs from the sum kelvane-fixture recorded."));
    main->Grid().SetTopRow(plain);
    EXPECT_NE(GroundOf(main->Grid1, main->Grid().index(plain - 1, kUsageColumn)), ground);
    EXPECT_EQ(
        TooltipAt(main->Grid1,
                  main->Grid1->visualRect(main->Grid().index(plain - 1, kUsageColumn)).center()),
        QString());
    // The grid filled again with the mark kept the user's selection.
    EXPECT_EQ(main->Grid().SelStartRow(), plain);
    EXPECT_TRUE(dialogs->Messages().empty());
}

// The verdicts of a check that a later build overtook are dropped, also when they arrive after
// that build: the file changed for the first check only shows no mark after the second.
TEST_F(ModifiedMarkTest, ABuildDuringACheckDropsThatChecksVerdicts) {
    LoadFrame();
    Checked();
    ASSERT_EQ(main->Grid().Mark(RowOfLibrary(changed)), kNoMark);

    Change();
    ASSERT_TRUE(main->BuildCurrentList());
    main->Checks().Wait();  // its verdict, modified, is posted and not delivered yet
    Undo();
    ASSERT_TRUE(package.DpkgChangedSums().empty());
    ASSERT_TRUE(main->BuildCurrentList());
    Checked();
    EXPECT_EQ(main->Grid().Mark(RowOfLibrary(changed)), kNoMark);

    // A check that is not overtaken marks the file again.
    Change();
    ASSERT_TRUE(main->BuildCurrentList());
    Checked();
    EXPECT_EQ(main->Grid().Mark(RowOfLibrary(changed)), kModifiedMark);
}

}  // namespace
}  // namespace kv::test
