// Comparing lists: sections and their order, changed pairs, matching by name without regard to
// case, long rows, and the comparison of two lists taken in time order with its title.
#include <gtest/gtest.h>

#include "CompareLists.h"
#include "TestList.h"

using namespace kv;

namespace {

QString Row(const QString& name, const QString& usage = QStringLiteral("0002"),
            const QString& date = QStringLiteral("05/31/1994")) {
    return name + QStringLiteral("\tC:\\WINDOWS\\SYSTEM\\\t ") + usage +
           QStringLiteral("\t0012345\t") + date + QStringLiteral("\t03:10p\t");
}

// The rows of a comparison with its five fixed rows around the sections.
QStringList Sections(const QStringList& added, const QStringList& removed,
                     const QStringList& changed) {
    const QString blank = u'\t' + kCompareSeparator;
    return QStringList{u'\t' + kAddedHeading} + added +
           QStringList{blank, u'\t' + kRemovedHeading} + removed +
           QStringList{blank, u'\t' + kChangedHeading} + changed;
}

QStringList Compared(const QStringList& older, const QStringList& newer) {
    RowList result;
    CompareLists(older, newer, result);
    return result.ToStringList();
}

TEST(CompareListsTest, SectionsComeInTheirOrder) {
    const QStringList same = {Row("GDI.EXE"), Row("KERNEL.EXE"), Row("USER.EXE")};
    EXPECT_EQ(Compared(same, same), Sections({}, {}, {}));
    EXPECT_EQ(Compared(same, same).size(), 5);

    const QStringList older = {Row("A.DLL"), Row("GDI.EXE"), Row("KERNEL.EXE"), Row("OLD.DRV"),
                               Row("USER.EXE")};
    const QStringList newer = {Row("B.DLL"), Row("GDI.EXE", "0003"), Row("KERNEL.EXE"),
                               Row("USER.EXE", "0002", "06/01/1994"), Row("Z.FON")};
    EXPECT_EQ(Compared(older, newer),
              Sections({Row("B.DLL"), Row("Z.FON")}, {Row("A.DLL"), Row("OLD.DRV")},
                       {QStringLiteral("(1)") + Row("GDI.EXE"),
                        QStringLiteral("(2)") + Row("GDI.EXE", "0003"),
                        QStringLiteral("(1)") + Row("USER.EXE"),
                        QStringLiteral("(2)") + Row("USER.EXE", "0002", "06/01/1994")}));
    // The largest section between the others.
    EXPECT_EQ(Compared({Row("C.DLL"), Row("D.DLL"), Row("E.DLL"), Row("GDI.EXE")},
                       {Row("B.DLL"), Row("GDI.EXE", "0003")}),
              Sections({Row("B.DLL")}, {Row("C.DLL"), Row("D.DLL"), Row("E.DLL")},
                       {QStringLiteral("(1)") + Row("GDI.EXE"),
                        QStringLiteral("(2)") + Row("GDI.EXE", "0003")}));
}

TEST(CompareListsTest, EmptyListsAndOneSidedLists) {
    EXPECT_TRUE(Compared({}, {}).isEmpty());
    const QStringList rows = {Row("A.DLL"), Row("B.DLL")};
    EXPECT_EQ(Compared({}, rows), Sections(rows, {}, {}));
    EXPECT_EQ(Compared(rows, {}), Sections({}, rows, {}));
}

TEST(CompareListsTest, NamesMatchWithoutRegardToCase) {
    // Same name in other case: one module; the rows differ, so the pair is listed.
    EXPECT_EQ(Compared({Row("user.exe")}, {Row("USER.EXE")}),
              Sections({}, {},
                       {QStringLiteral("(1)") + Row("user.exe"),
                        QStringLiteral("(2)") + Row("USER.EXE")}));
    // "_" sorts before letters, as in the lists' own order.
    EXPECT_EQ(Compared({Row("_A.DLL"), Row("A.DLL")}, {Row("A.DLL")}),
              Sections({}, {Row("_A.DLL")}, {}));
    // Two modules of one name pair with the other list's in their order.
    const QString inWin = QStringLiteral("X.DLL\tC:\\WIN\\\t 0001\t0000001\t01/01/1980\t12:00a\t");
    const QString inSys = QStringLiteral("X.DLL\tC:\\SYS\\\t 0001\t0000001\t01/01/1980\t12:00a\t");
    EXPECT_EQ(Compared({inWin, inSys}, {inWin, inSys}), Sections({}, {}, {}));
    EXPECT_EQ(Compared({inWin}, {inWin, inSys}), Sections({inSys}, {}, {}));
}

TEST(CompareListsTest, RowsAreCutAt200Characters) {
    const QString longRow = Row(QString(250, u'L'));
    const QStringList result = Compared({}, {longRow});
    EXPECT_EQ(result[1], longRow.left(kMaxCompareRowLength));
    const QStringList pair = Compared({Row(QString(198, u'p'))}, {Row(QString(198, u'p'), "0003")});
    EXPECT_EQ(pair[5], QStringLiteral("(1)") + QString(197, u'p'));
}

TEST(CompareListsTest, ListsAreTakenInTimeOrderWhicheverComesFirst) {
    TestList main(QStringLiteral("05-31-1994 15:10:22 -- 2 modules"));
    main.BaseRows() = {Row("A.DLL", "0003"), Row("NEW.DLL")};
    TestList saved(QStringLiteral("12-30-1993 09:12:40 -- 1 modules"));
    saved.BaseRows() = {Row("A.DLL")};
    const QStringList expected = Sections(
        {Row("NEW.DLL")}, {},
        {QStringLiteral("(1)") + Row("A.DLL"), QStringLiteral("(2)") + Row("A.DLL", "0003")});
    for (bool mainFirst : {true, false}) {
        TestList comparison;
        if (mainFirst) {
            MakeComparison(main, saved, comparison);
        } else {
            MakeComparison(saved, main, comparison);
        }
        EXPECT_EQ(comparison.Tag(), kKindCompare);
        // A later year counts even where the month sorts first as text.
        EXPECT_EQ(comparison.Caption(),
                  QStringLiteral("Compare 12-30-1993 09:12:40(1) -> 05-31-1994 15:10:22(2)"));
        EXPECT_EQ(comparison.BaseRows(), expected);
        EXPECT_EQ(comparison.CountText(), QStringLiteral("8 rows displayed"));
        EXPECT_EQ(comparison.Grid().SelStartRow(), 1);
    }
}

// The mark of a changed row is taken off its name, with a blank after it, and only a mark.
TEST(CompareListsTest, MarksAreReadOffTheNamesThatCarryThem) {
    struct Case {
        const char* name;
        RowMark mark;
        const char* unmarked;
    };
    const Case cases[] = {
        {.name = "(1)libc.so.6", .mark = RowMark::Older, .unmarked = "libc.so.6"},
        {.name = "(2) libc.so.6", .mark = RowMark::Newer, .unmarked = "libc.so.6"},
        {.name = "(2)", .mark = RowMark::Newer, .unmarked = ""},
        {.name = "(3)libc.so.6", .mark = RowMark::None, .unmarked = "(3)libc.so.6"},
        {.name = "libc.so.6", .mark = RowMark::None, .unmarked = "libc.so.6"},
        {.name = " (1)x", .mark = RowMark::None, .unmarked = " (1)x"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(MarkOf(name), c.mark) << c.name;
        EXPECT_EQ(UnmarkedName(name), QString::fromLatin1(c.unmarked)) << c.name;
    }
}

}  // namespace
