// Type codes, filters, the list grid's fill, layout, selection and keys, the toolbar filter.
#include <gtest/gtest.h>

#include <Qt>
#include <algorithm>
#include <random>

#include "GridModel.h"
#include "ListGrid.h"
#include "ListStore.h"
#include "ModuleTypes.h"
#include "SortedList.h"
#include "TestList.h"

using namespace kv;

namespace {

QString Row(const char* name) {
    return QString::fromUtf8(name) +
           QStringLiteral("\tC:\\WINDOWS\\SYSTEM\\\t 0001\t0012345\t05/31/1994\t03:10p\t3.10");
}

TEST(ModuleTypeTest, NamesFallUnderTheirTypes) {
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {"COMMDLG.DLL", "DLL"},
        {"GDI.EXE", "EXE"},
        {"VGAFIX.FON", "FON"},
        {"FOO.DRV", "DRV"},
        {"THREED.VBX", "VBX"},
        {"VGA.3GR", "OTHER"},
        // Windows names in any case, as Wine maps them, after the case-sensitive rule.
        {"kernel32.dll", "DLL"},
        {"explorer.exe", "EXE"},
        {"vgafix.fon", "FON"},
        {"winex11.drv", "DRV"},
        {"threed.vbx", "VBX"},
        {"hidclass.sys", "DRV"},
        {"Shell32.Dll", "DLL"},
        {"NTOSKRNL.SYS", "DRV"},
        {"gdi32.dll (deleted)", "DLL"},
        {"setup.exe.DLL", "DLL"},
        {"ntdll.dll.so", "DLL"},
        {"notes.sysx", "OTHER"},
        {"OLD.DLL.BAK", "DLL"},  // a substring, not an ending
        {"GDI.EXE (deleted)", "EXE"},
        {"libc.so.6", "DLL"},
        {"ld-linux-x86-64.so.2", "DLL"},
        {"libQt6Core.so", "DLL"},
        {"libc.so.6 (deleted)", "DLL"},
        {"DejaVuSans.ttf", "FON"},
        {"NotoSans.WOFF2", "FON"},
        {"cursor.pcf", "FON"},
        {"e1000e.ko.xz", "DRV"},
        {"ext4.ko", "DRV"},
        {"btrfs.ko.zst", "DRV"},
        {"iris_dri.so", "DRV"},
        {"iHD_drv_video.so", "DRV"},
        {"libvulkan_intel_icd.so", "DRV"},
        {"libvdpau_va_gl.so.1", "DRV"},
        {"bash", "EXE"},
        {"python3.11", "EXE"},
        {"bash (deleted)", "EXE"},
        {"locale-archive", "EXE"},
        {"libfoo.sox", "OTHER"},
        {"data.so1", "OTHER"},
        {"trailing.", "OTHER"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModuleTypeCode(Row(c.name)), QString::fromLatin1(c.type)) << c.name;
}

TEST(ModuleTypeTest, OnlyTheNameDecidesTheType) {
    // The directory names a .DLL, the name itself is a program.
    EXPECT_EQ(ModuleTypeCode(QStringLiteral("setup\tC:\\OLD.DLL\\\t 0001")), QStringLiteral("EXE"));
    EXPECT_EQ(ModuleTypeCode(QStringLiteral("libz.so.1")), QStringLiteral("DLL"));
}

class FillGridTest : public ::testing::Test {
protected:
    QStringList rows_ = {Row("COMMDLG.DLL"), Row("GDI.EXE"), Row("kernel32.dll"),
                         Row("SHELL.DLL"),   Row("VGA.3GR"), Row("libc.so.6"),
                         Row("bash"),        Row("FOO.DRV")};
    GridModel grid_{2, 7};
};

TEST_F(FillGridTest, FilterShowsItsTypesInBaseOrder) {
    struct Case {
        const char* filter;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"DLL", {"COMMDLG.DLL", "kernel32.dll", "SHELL.DLL", "libc.so.6"}},
        {"EXEOTHER", {"GDI.EXE", "VGA.3GR", "bash"}},
        {"DRV", {"FOO.DRV"}},
        {"DLLEXEFONDRVVBXOTHER",
         {"COMMDLG.DLL", "GDI.EXE", "kernel32.dll", "SHELL.DLL", "VGA.3GR", "libc.so.6", "bash",
          "FOO.DRV"}},
    };
    for (const Case& c : cases) {
        const QString count = FillGrid(grid_, rows_, QString::fromLatin1(c.filter));
        EXPECT_EQ(count, QString::number(c.names.size()) + QStringLiteral(" rows displayed"));
        ASSERT_EQ(grid_.Rows(), static_cast<int>(c.names.size()) + 1) << c.filter;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(grid_.TextMatrix(static_cast<int>(i) + 1, 0),
                      QString::fromLatin1(c.names[i]));
        EXPECT_EQ(grid_.TextMatrix(1, 6), QStringLiteral("3.10"));
        EXPECT_TRUE(grid_.Enabled());
        EXPECT_TRUE(grid_.Visible());
    }
    EXPECT_EQ(FillGrid(grid_, rows_, QStringLiteral("DRV")), QStringLiteral("1 rows displayed"));
}

TEST_F(FillGridTest, NothingToShowLeavesOneEmptyDisabledRow) {
    for (const char* filter : {"", "VBX", "FON"}) {
        FillGrid(grid_, rows_, QStringLiteral("DLL"));
        EXPECT_EQ(FillGrid(grid_, rows_, QString::fromLatin1(filter)),
                  QStringLiteral("0 rows displayed"));
        ASSERT_EQ(grid_.Rows(), 2) << filter;
        for (int col = 0; col < 7; ++col) EXPECT_EQ(grid_.TextMatrix(1, col), QString());
        EXPECT_FALSE(grid_.Enabled());
        EXPECT_TRUE(grid_.Visible());
    }
    FillGrid(grid_, rows_, QStringLiteral("DLL"));
    EXPECT_TRUE(grid_.Enabled());
}

// The window keeps its rows' types between fills; a row changed in place, a list of the same
// size put in its place, or one grown or cut is typed again.
TEST_F(FillGridTest, KeptTypesFollowTheRows) {
    TestList list;
    list.BaseRows() = rows_;
    list.SetFilter(QStringLiteral("DLL"));
    FillListGrid(list);
    EXPECT_EQ(list.CountText(), QStringLiteral("4 rows displayed"));
    const RowList shared = list.BaseRows();  // another holder of the same rows
    list.BaseRows().Set(1, Row("NEW.DLL"));
    FillListGrid(list);
    EXPECT_EQ(list.CountText(), QStringLiteral("5 rows displayed"));
    EXPECT_EQ(list.Grid().TextMatrix(2, 0), QStringLiteral("NEW.DLL"));
    QStringList programs;
    for (qsizetype i = 0; i < rows_.size(); ++i) programs << Row("prog");
    list.BaseRows() = programs;
    FillListGrid(list);
    EXPECT_EQ(list.CountText(), QStringLiteral("0 rows displayed"));
    list.BaseRows() = shared;
    list.BaseRows().append(Row("MORE.DLL"));
    FillListGrid(list);
    EXPECT_EQ(list.CountText(), QStringLiteral("5 rows displayed"));
    list.BaseRows().removeLast();
    list.BaseRows().removeFirst();
    FillListGrid(list);
    EXPECT_EQ(list.CountText(), QStringLiteral("3 rows displayed"));
}

TEST_F(FillGridTest, WindowFilterLeavesBaseRowsAlone) {
    TestList list;
    list.BaseRows() = rows_;
    list.SetFilter(QStringLiteral("DLL"));
    FillListGrid(list);
    EXPECT_EQ(list.CountText(), QStringLiteral("4 rows displayed"));
    EXPECT_EQ(list.BaseRows(), rows_);
}

TEST(ListGridLayoutTest, SetupGivesKindHeadersAndWidthsInM) {
    TestList list;
    GridModel& grid = list.Grid();
    SetupListGrid(grid, list, kKindCompare);
    EXPECT_EQ(list.Tag(), kKindCompare);
    ASSERT_EQ(grid.Cols(), 7);
    const QStringList headers = {"Name", "Path", "Usage", "Size", "Date", "Time", "Version"};
    // In "M" of 150 twips; Size ten digits and Version twenty characters of 100 twips, which
    // are more.
    const int widths[] = {1500, 1950, 600, 1000, 900, 600, 2000};
    for (int col = 0; col < 7; ++col) {
        EXPECT_EQ(grid.TextMatrix(0, col), headers[col]);
        EXPECT_EQ(grid.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(), headers[col]);
        EXPECT_EQ(grid.ColWidth(col), widths[col]) << col;
    }
    EXPECT_EQ(grid.Row(), 0);
}

class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestList list;
        SetupListGrid(grid_, list, kKindMain);
        QStringList rows;
        for (int i = 1; i <= 10; ++i)
            rows << Row(QStringLiteral("M%1.DLL").arg(i).toUtf8().constData());
        FillGrid(grid_, rows, kAllTypes);
    }
    int Press(int key) {
        MoveGridSelection(grid_, key, kVisible);
        return key;
    }
    static constexpr int kVisible = 4;
    GridModel grid_{2, 7};
};

TEST_F(SelectionTest, SelectGridRowSelectsTheWholeRow) {
    SelectGridRow(grid_, 3);
    EXPECT_EQ(grid_.SelStartRow(), 3);
    EXPECT_EQ(grid_.SelEndRow(), 3);
    EXPECT_EQ(grid_.SelStartCol(), 0);
    EXPECT_EQ(grid_.SelEndCol(), 6);
    EXPECT_EQ(grid_.Row(), 0);
    SelectGridRow(grid_, 0);
    EXPECT_EQ(grid_.SelStartRow(), 3);
}

TEST_F(SelectionTest, ArrowsStopAtTheEndsAndScrollOneRow) {
    SelectGridRow(grid_, 1);
    EXPECT_EQ(Press(Qt::Key_Up), 0);
    EXPECT_EQ(grid_.SelStartRow(), 1);
    for (int i = 0; i < 4; ++i) Press(Qt::Key_Down);
    EXPECT_EQ(grid_.SelStartRow(), 5);
    EXPECT_EQ(grid_.TopRow(), 2);  // row 5 is below rows 1-4
    for (int i = 0; i < 10; ++i) Press(Qt::Key_Down);
    EXPECT_EQ(grid_.SelStartRow(), 10);
    EXPECT_EQ(grid_.SelEndCol(), 6);
    EXPECT_EQ(grid_.TopRow(), 7);
    EXPECT_EQ(Press(Qt::Key_Down), 0);  // on the last row: consumed, nothing moves
    EXPECT_EQ(grid_.SelStartRow(), 10);
    for (int i = 0; i < 3; ++i) Press(Qt::Key_Up);
    EXPECT_EQ(grid_.TopRow(), 7);
    Press(Qt::Key_Up);
    EXPECT_EQ(grid_.SelStartRow(), 6);
    EXPECT_EQ(grid_.TopRow(), 6);
}

// A page is the rows shown less one: the row at the view's edge stays in sight.
TEST_F(SelectionTest, PagesMoveTheSelectionAndTheView) {
    struct Step {
        Qt::Key key;
        int selected, top;
    };
    const Step steps[] = {
        {Qt::Key_PageDown, 5, 4},  {Qt::Key_PageDown, 8, 7}, {Qt::Key_PageDown, 10, 8},
        {Qt::Key_PageDown, 10, 8}, {Qt::Key_PageUp, 7, 5},   {Qt::Key_PageUp, 4, 2},
        {Qt::Key_PageUp, 1, 1},    {Qt::Key_PageUp, 1, 1},
    };
    SelectGridRow(grid_, 2);
    for (const Step& s : steps) {
        EXPECT_EQ(Press(s.key), 0);
        EXPECT_EQ(grid_.SelStartRow(), s.selected);
        EXPECT_EQ(grid_.SelEndCol(), 6);
        EXPECT_EQ(grid_.TopRow(), s.top);
    }
    // A selection out of view comes back into it.
    SelectGridRow(grid_, 9);
    grid_.SetTopRow(1);
    Press(Qt::Key_PageUp);
    EXPECT_EQ(grid_.SelStartRow(), 6);
    EXPECT_EQ(grid_.TopRow(), 3);
}

TEST_F(SelectionTest, SideArrowsAreSwallowedAndOtherKeysPass) {
    SelectGridRow(grid_, 2);
    EXPECT_EQ(Press(Qt::Key_Left), 0);
    EXPECT_EQ(Press(Qt::Key_Right), 0);
    EXPECT_EQ(Press(Qt::Key_Tab), Qt::Key_Tab);
    EXPECT_EQ(Press(Qt::Key_F5), Qt::Key_F5);
    EXPECT_EQ(grid_.SelStartRow(), 2);
    EXPECT_EQ(grid_.TopRow(), 1);
}

// End selects the last data row with it at the bottom of the view, Home the first at the top.
TEST_F(SelectionTest, HomeAndEndSelectTheFirstAndTheLastRow) {
    SelectGridRow(grid_, 3);
    EXPECT_EQ(Press(Qt::Key_End), 0);
    EXPECT_EQ(grid_.SelStartRow(), 10);
    EXPECT_EQ(grid_.SelEndRow(), 10);
    EXPECT_EQ(grid_.TopRow(), 7);  // rows 7-10 in view
    EXPECT_EQ(Press(Qt::Key_Home), 0);
    EXPECT_EQ(grid_.SelStartRow(), 1);
    EXPECT_EQ(grid_.TopRow(), 1);
    // A list shorter than the view keeps its first row at the top.
    FillGrid(grid_, {Row("ONE.DLL"), Row("TWO.DLL")}, kAllTypes);
    Press(Qt::Key_End);
    EXPECT_EQ(grid_.SelStartRow(), 2);
    EXPECT_EQ(grid_.TopRow(), 1);
}

// A module is found again by name after a rebuild: its row is selected and stands where it
// stood, but never below the rows in view nor so low that the grid ends before its last row.
TEST(SelectModuleRowTest, FindsTheModuleAndKeepsItInView) {
    GridModel grid{2, 7};
    TestList list;
    SetupListGrid(grid, list, kKindMain);
    QStringList rows;
    for (int i = 1; i <= 40; ++i)
        rows << Row(QStringLiteral("M%1.DLL").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData());
    FillGrid(grid, rows, kAllTypes);
    constexpr int v = 10;  // data rows in view
    struct Case {
        const char* name;
        int topRow, selected, top;
    };
    const Case cases[] = {
        {"M40.DLL", -1, 40, 31},    // the last row at the bottom
        {"ZZTOP.DLL", -1, 40, 31},  // gone, and after every row: the last row
        {" m10.dll ", -1, 10, 10},  // spaces trimmed, case ignored; to the top
        {"M10.DLX", 1, 11, 1},      // between two rows: the next one
        {"M39.DLL", 38, 39, 31},    // asked below the lowest top row
        {"M10.DLL", 4, 10, 4},      // where it stood
        {"M10.DLL", 12, 10, 10},    // never below the selected row
        {"M10.DLL", 0, 10, 1},      // never above the first row
        {"A.DLL", -1, 1, 1},
    };
    for (const Case& c : cases) {
        SelectModuleRow(grid, QString::fromLatin1(c.name), c.topRow, v);
        EXPECT_EQ(grid.SelStartRow(), c.selected) << c.name << " " << c.topRow;
        EXPECT_EQ(grid.SelEndRow(), c.selected) << c.name;
        EXPECT_EQ(grid.TopRow(), c.top) << c.name << " " << c.topRow;
    }
}

TEST_F(SelectionTest, SelectedModuleReadsNameAndDirectory) {
    grid_.SetTextMatrix(3, 0, QStringLiteral("  USER.EXE "));
    SelectGridRow(grid_, 3);
    const SelectedItem item = SelectedModule(grid_);
    EXPECT_EQ(item.name, QStringLiteral("USER.EXE"));
    EXPECT_EQ(item.path, QStringLiteral("C:\\WINDOWS\\SYSTEM\\"));
    EXPECT_EQ(SelectedModuleName(grid_), QStringLiteral("USER.EXE"));
    grid_.SetSelection(0, 0, 0, 6);
    EXPECT_EQ(SelectedModule(grid_).name, QString());
    EXPECT_EQ(SelectedModule(grid_).path, QString());
}

TEST_F(SelectionTest, RowTextIsEveryCellFollowedByATab) {
    grid_.SetCurrentCell(2, 3);
    EXPECT_EQ(GridRowText(grid_), Row("M2.DLL") + u'\t');
}

TEST(ToolbarFilterTest, BoxesAndFilterTravelBothWays) {
    TestList list;
    FilterFromToolbar(list, {true, false, true, false, false, true});
    EXPECT_EQ(list.Filter(), QStringLiteral("DLLFONOTHER"));
    FilterFromToolbar(list, {});
    EXPECT_EQ(list.Filter(), QString());
    list.SetFilter(QStringLiteral("EXEVBX"));
    EXPECT_EQ(ShowFilterOnToolbar(list), (TypeBoxes{false, true, false, false, true, false}));
    list.SetFilter(kAllTypes);
    EXPECT_EQ(ShowFilterOnToolbar(list), (TypeBoxes{true, true, true, true, true, true}));
}

TEST(SortedListTest, OrderIgnoresCaseAndKeepsEqualItemsInInsertionOrder) {
    SortedList sorted;
    for (const char* item : {"user.exe\t1", "_DEFAULT.PIF", "GDI.EXE", "USER.EXE\t1", "Apple",
                             "\xc3\xa9t\xc3\xa9", "zoo", "User.exe\t1", "user.exe\t0"})
        sorted.AddItem(QString::fromUtf8(item));
    const QStringList expected = {
        "_DEFAULT.PIF", "Apple",       "GDI.EXE",
        "user.exe\t0",  "user.exe\t1", "USER.EXE\t1",
        "User.exe\t1",  "zoo",         QString::fromUtf8("\xc3\xa9t\xc3\xa9")};
    EXPECT_EQ(sorted.Items(), expected);
    EXPECT_EQ(sorted.ListCount(), 9);
    EXPECT_EQ(sorted.List(0), QStringLiteral("_DEFAULT.PIF"));
    sorted.AddItem(QStringLiteral("USER.EXE\t1"));  // after reading: still behind its equals
    EXPECT_EQ(sorted.List(7), QStringLiteral("USER.EXE\t1"));
    EXPECT_EQ(sorted.List(8), QStringLiteral("zoo"));
    sorted.Clear();
    EXPECT_EQ(sorted.ListCount(), 0);
}

TEST(SortedListTest, ManyItemsSortAsThePairwiseComparisonDoes) {
    // Long items with shared beginnings, mixed case, "_", non-ASCII and characters beyond U+FFFF.
    const QStringList parts = {"lib",
                               "LIB",
                               "_",
                               "Qt6",
                               "qt6",
                               "\t",
                               QString::fromUtf8("\xc3\xa9"),
                               "core",
                               "Gui",
                               ".so.",
                               "6",
                               "5",
                               QString::fromUtf8("\xf0\x9f\x98\x80"),
                               QString::fromUtf8("\xef\xbf\xbd")};
    std::mt19937 random(11);
    QStringList items;
    for (int i = 0; i < 3000; ++i) {
        QString item;
        const int count = 1 + static_cast<int>(random() % 9);
        for (int k = 0; k < count; ++k) item += parts[static_cast<int>(random() % parts.size())];
        items << item;
    }
    SortedList sorted;
    for (int i = 0; i < 1000; ++i) sorted.AddItem(items[i]);
    ASSERT_EQ(sorted.ListCount(), 1000);  // read once half-way, then more added
    for (int i = 1000; i < items.size(); ++i) sorted.AddItem(items[i]);
    QStringList expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b) { return CompareNoCase(a, b) < 0; });
    EXPECT_EQ(sorted.Items(), expected);
}

TEST(SortedListTest, ComparisonIsByteOrderAfterFoldingAToZ) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"_", "a", -1},
        {"_", "A", -1},
        {"[", "a", -1},  // '[' is below 'a' once folded
        {"abc", "ABC", 0},
        {"ab", "abc", -1},
        {"\xc3\x84", "\xc3\xa4", -1},              // only A-Z fold
        {"\xef\xbf\xbd", "\xf0\x9f\x98\x80", -1},  // U+FFFD before U+1F600, as in UTF-8
    };
    for (const Case& c : cases) {
        const int r = CompareNoCase(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

}  // namespace
