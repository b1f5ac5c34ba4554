// Row marks below the windows: the mark field a row carries, the grid's mark of each row, the
// tooltip texts, and the mark through a saved list file, a comparison and a build.
#include <gtest/gtest.h>

#include <QStringList>
#include <string>

#include "BuildList.h"
#include "Clock.h"
#include "CompareLists.h"
#include "GridModel.h"
#include "ListColumns.h"
#include "ListGrid.h"
#include "ModuleCheck.h"
#include "ModuleMarks.h"
#include "ModuleSource.h"
#include "PathText.h"
#include "SavedListFile.h"
#include "TestList.h"

using namespace kv;

namespace {

// A library that an upgrade renamed its new copy over: the path is the same, the file is not.
// Its fields fit the columns.
const QString kReplacedRow =
    QStringLiteral("libz.so.1\t/usr/lib/\t 0003\t0121280\t06/01/2025\t10:15a\t\treplaced 1:1.3-1");
const QString kPlainRow =
    QStringLiteral("libm.so.6\t/usr/lib/\t 0041\t0907784\t01/21/2025\t10:15a\t2.36-9");

TEST(ModuleMarksTest, MarkFieldsNameTheirMarkAndDetail) {
    EXPECT_EQ(MarkField(kReplacedMark, u"2.36-9+deb12u8"),
              QStringLiteral("replaced 2.36-9+deb12u8"));
    EXPECT_EQ(MarkField(kReplacedMark), QStringLiteral("replaced"));
    EXPECT_EQ(MarkField(kReplacedMark, u"1\t2\n"), QStringLiteral("replaced 1?2?"));
    EXPECT_EQ(MarkField(kNoMark, u"x"), QString());
    struct Case {
        const char16_t* field;
        uint8_t mark;
    };
    for (const Case& c :
         {Case{u"replaced", kReplacedMark}, Case{u"replaced 1:1.3-1", kReplacedMark},
          Case{u"", kNoMark}, Case{u"Replaced", kNoMark}, Case{u"replacedx", kNoMark},
          Case{u" replaced", kNoMark}, Case{u"modified libc6", kModifiedMark}})
        EXPECT_EQ(ReadModuleMark(c.field), c.mark) << QString::fromUtf16(c.field).toStdString();
    EXPECT_EQ(MarkFieldOf(kReplacedRow), QStringLiteral("replaced 1:1.3-1"));
    EXPECT_EQ(MarkFieldOf(kPlainRow), QString());
}

TEST(ModuleMarksTest, TheTooltipCountsTheProcessesAndNamesTheNewVersion) {
    EXPECT_EQ(ModuleMarkTip(kReplacedRow),
              QStringLiteral("Replaced since it was loaded: 3 processes still run this copy.\n"
                             "Replaced by version 1:1.3-1.\n"
                             "Actions > Processes Running Replaced Code... names them."));
    const QString one = QStringLiteral("bash (deleted)\t/usr/bin/\t 0001\t1\t\t\t\treplaced");
    EXPECT_EQ(ModuleMarkTip(one),
              QStringLiteral("Replaced since it was loaded: 1 process still runs this copy.\n"
                             "Actions > Processes Running Replaced Code... names them."));
    EXPECT_EQ(ModuleMarkTip(kPlainRow), QString());
    EXPECT_EQ(ModuleMarkTip(kPlainRow + QStringLiteral("\tmodified libm6")),
              QStringLiteral("Modified on disk: differs from the sum libm6 recorded."));
}

// The modules a list's rows stand for, and the rows a check's verdicts mark: only those found
// modified, each once, with its package; a replaced row keeps its own mark.
TEST(ModuleMarksTest, ACheckMarksTheModifiedRowsWithTheirPackages) {
    const QString odd = QStringLiteral("odd\tname\t/tmp/\t 0001");  // no path of its own
    RowList rows = {kReplacedRow, kPlainRow, kPlainRow, odd};
    const std::vector<RowModule> modules = ModulesOfRows(rows);
    ASSERT_EQ(modules.size(), 4u);
    EXPECT_EQ(modules[0].path, "/usr/lib/libz.so.1");
    EXPECT_TRUE(modules[0].replaced);
    EXPECT_EQ(modules[1].path, "/usr/lib/libm.so.6");
    EXPECT_FALSE(modules[1].replaced);
    EXPECT_EQ(modules[3].path, "nameodd");

    auto verdict = [](Verdict v, const char* package) {
        ModuleVerdict out;
        out.verdict = v;
        out.package = package;
        return out;
    };
    const std::vector<ModuleVerdict> verdicts = {
        verdict(Verdict::kModified, "zlib1g"), verdict(Verdict::kModified, "libc6"),
        verdict(Verdict::kVerified, "libc6"), verdict(Verdict::kNotPackaged, "")};
    EXPECT_FALSE(MarkModifiedRows(rows, {verdicts.begin(), verdicts.end() - 1}));
    EXPECT_TRUE(MarkModifiedRows(rows, verdicts));
    EXPECT_EQ(rows[0], kReplacedRow);
    EXPECT_EQ(rows[1], kPlainRow + QStringLiteral("\tmodified libc6"));
    EXPECT_EQ(rows[2], kPlainRow);
    EXPECT_EQ(rows[3], odd);
    EXPECT_FALSE(MarkModifiedRows(rows, verdicts));  // marked once

    GridModel grid(1, kListColumns);
    ReadMarksOfRows(grid);
    grid.AddItems(rows);
    EXPECT_EQ(grid.Mark(1), kReplacedMark);
    EXPECT_EQ(grid.Mark(2), kModifiedMark);
    EXPECT_EQ(grid.Mark(3), kNoMark);
}

// The grid keeps a marked row's mark field and knows its mark; any other text past the cells is
// dropped, and a grid without a reader drops every field past its cells.
TEST(ModuleMarksTest, TheGridReadsEachRowsMarkOnce) {
    GridModel grid(1, kListColumns);
    ReadMarksOfRows(grid);
    grid.AddItems({kReplacedRow, kPlainRow, kPlainRow + QStringLiteral("\tsomething else")});
    grid.AddItem(kReplacedRow);
    EXPECT_EQ(grid.Mark(1), kReplacedMark);
    EXPECT_EQ(grid.Mark(2), kNoMark);
    EXPECT_EQ(grid.Mark(3), kNoMark);
    EXPECT_EQ(grid.Mark(4), kReplacedMark);
    EXPECT_EQ(grid.RowText(1), kReplacedRow);
    EXPECT_EQ(grid.RowText(3), kPlainRow);
    EXPECT_EQ(grid.data(grid.index(0, 3), GridModel::kMarkRole).toInt(), kReplacedMark);
    EXPECT_EQ(grid.TextMatrix(1, kVersionColumn), QString());
    grid.RemoveItem(1);
    EXPECT_EQ(grid.Mark(1), kNoMark);
    EXPECT_EQ(grid.Mark(3), kReplacedMark);

    GridModel plain(1, kListColumns);
    plain.AddItem(kReplacedRow);
    EXPECT_EQ(plain.Mark(1), kNoMark);
    EXPECT_EQ(plain.RowText(1), kReplacedRow.left(kReplacedRow.lastIndexOf(u'\t')));
}

// A marked row whose fields fit the columns still carries its full fields and its mark after
// them; today's reader and readers before marks take the seven fields from the same line.
TEST(ModuleMarksTest, ASavedRowKeepsItsMarkInItsTail) {
    const QString line = FormatRowForFile(kReplacedRow, kKindList);
    const QString columns = line.left(line.indexOf(u'\t'));
    EXPECT_EQ(columns.size(), kListFileColumns);
    EXPECT_EQ(line.mid(columns.size()),
              QStringLiteral("\tlibz.so.1\t/usr/lib/\t0003\t0121280\t06/01/2025\t10:15a\t\t"
                             "replaced 1:1.3-1"));
    EXPECT_EQ(RowFromFileLine(BytesFromText(line), kKindList), kReplacedRow);
    const QString modified = kPlainRow + QStringLiteral("\tmodified libm6");
    EXPECT_EQ(RowFromFileLine(BytesFromText(FormatRowForFile(modified, kKindList)), kKindList),
              modified);
    // The columns alone, as a file without the tail holds them: no mark.
    EXPECT_EQ(RowFromFileLine(BytesFromText(columns), kKindList),
              kReplacedRow.left(kReplacedRow.lastIndexOf(u'\t')));
    // An unmarked row is written exactly as before.
    EXPECT_FALSE(FormatRowForFile(kPlainRow, kKindList).contains(u'\t'));
    // What follows the full fields and names no mark is passed over.
    EXPECT_EQ(
        RowFromFileLine(
            BytesFromText(columns + QStringLiteral("\tlibz.so.1\t/usr/lib/\t3\t1\t\t\t\tlater "
                                                   "field\tmore")),
            kKindList),
        QStringLiteral("libz.so.1\t/usr/lib/\t 3\t1\t\t\t"));
    // A mark field read as the reader reads fields: trimmed, control characters as "?"; it then
    // writes and reads back the same.
    const QString read = RowFromFileLine(
        BytesFromText(columns +
                      QStringLiteral("\tlibz.so.1\t/usr/lib/\t3\t1\t\t\t\treplaced 1.3\r-1   ")),
        kKindList);
    EXPECT_EQ(read, QStringLiteral("libz.so.1\t/usr/lib/\t 3\t1\t\t\t\treplaced 1.3?-1"));
    EXPECT_EQ(RowFromFileLine(BytesFromText(FormatRowForFile(read, kKindList)), kKindList), read);
    // A comparison's row keeps its mark as well.
    const QString compared = kNewerMark + kReplacedRow;
    EXPECT_EQ(
        RowFromFileLine(BytesFromText(FormatRowForFile(compared, kKindCompare)), kKindCompare),
        compared);
}

// A comparison of the list before an upgrade with the list after it: the deleted copy is added
// with its mark, the replaced file's row changed and carries it; the 200-character cap cuts the
// fields shown, never the mark.
TEST(ModuleMarksTest, AComparisonShowsWhatAnUpgradeLeftRunning) {
    const QString before =
        QStringLiteral("libz.so.1\t/usr/lib/\t 0003\t0121280\t06/01/2025\t10:15a\t1:1.2");
    const QString deleted =
        QStringLiteral("libc.so.6 (deleted)\t/usr/lib/\t 0002\t0\t\t\t\treplaced 2.36-9+deb12u8");
    const QString longName = QString(230, u'a') + QStringLiteral("\t/\t 0001\t1\t\t\t\treplaced 2");
    RowList result;
    CompareLists({before}, {longName, deleted, kReplacedRow}, result);
    ASSERT_EQ(result.size(), 9);
    EXPECT_EQ(result[1],
              longName.left(kMaxCompareRowLength) + QStringLiteral("\t\t\t\t\t\t\treplaced 2"));
    EXPECT_EQ(ReadModuleMark(MarkFieldOf(result[1])), kReplacedMark);
    EXPECT_EQ(result[2], deleted);
    EXPECT_EQ(result[7], kOlderMark + before);
    EXPECT_EQ(result[8], kNewerMark + kReplacedRow);
    EXPECT_EQ(ReadModuleMark(MarkFieldOf(result[8])), kReplacedMark);
}

// A replaced module of the walk shows no version (the file at its path is not the copy that
// runs) and is marked; the others are as they were.
TEST(ModuleMarksTest, TheBuildMarksTheWalksReplacedModules) {
    SetClockSource([] { return time_t(0); });
    FixtureModuleSource source({
        {"/usr/lib/libgone.so.1 (deleted)",
         "libgone.so.1 (deleted)\t/usr/lib/\t 0002\t0000100\t01/01/1980\t12:00a", true},
        {"/usr/bin/kept", "kept\t/usr/bin/\t 0001\t0000100\t01/01/1980\t12:00a", false},
    });
    TestList main;
    SetupListGrid(main.Grid(), main, kKindMain);
    ASSERT_TRUE(BuildCurrentList(main, source));
    SetClockSource({});
    ASSERT_EQ(main.BaseRows().size(), 2);
    EXPECT_EQ(main.BaseRows()[0],
              QStringLiteral("kept\t/usr/bin/\t 0001\t0000100\t01/01/1980\t12:00a\t"));
    EXPECT_EQ(
        main.BaseRows()[1],
        QStringLiteral(
            "libgone.so.1 (deleted)\t/usr/lib/\t 0002\t0000100\t01/01/1980\t12:00a\t\treplaced"));
    EXPECT_EQ(main.Grid().Mark(2), kReplacedMark);
}

}  // namespace
