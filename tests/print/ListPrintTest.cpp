// Printing a list: the heading and row lines by kind and scope through the scripted printer, the
// print command's dialog, repaint and hourglass, an error in the middle, and a real print into a
// PDF file read back as text.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <vector>

#include "CommonDialog.h"
#include "CompareLists.h"
#include "ListGrid.h"
#include "ListPrint.h"
#include "MessageBox.h"
#include "MousePointer.h"
#include "PathText.h"
#include "Printer.h"
#include "ScriptedDialogs.h"
#include "TestList.h"

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kv {
namespace {

// A comparison's printed column heading, as the saved file's header line.
const QString kHeader = QStringLiteral(
    "Name             Path                            Usage   Size     Date     Time   Version");

QString Row(const QString& name, const QString& dir, const QString& version = {},
            const QString& usage = QStringLiteral(" 0001")) {
    return name + u'\t' + dir + u'\t' + usage + QStringLiteral("\t0012345\t05/31/1994\t03:10p\t") +
           version;
}

// A printed row line, every field filled to the width of its column (a saved list's, unless a
// field of the printout is wider).
QString Line(const QString& name, const QString& dir, const QString& version = {},
             const QString& usage = QStringLiteral("0001"), int nameWidth = 12, int dirWidth = 0) {
    if (dirWidth == 0) dirWidth = nameWidth == 15 ? 31 : 34;  // a comparison's, or a list's
    return name.leftJustified(nameWidth) + QStringLiteral("  ") + dir.leftJustified(dirWidth) +
           QStringLiteral("  ") + usage + QStringLiteral(" 0012345 05/31/1994 03:10p ") +
           version.leftJustified(20);
}

// The printed column heading of a list whose names or directories are wider than the saved
// list's columns: each caption over its column.
QString ListHeading(int nameWidth = 12, int dirWidth = 34) {
    return QStringLiteral("Name") + QString(nameWidth - 2, u' ') + QStringLiteral("Path") +
           QString(dirWidth - 3, u' ') + QStringLiteral("Usage   Size     Date     Time   Version");
}

TypeBoxes Ticked(std::initializer_list<int> types) {
    TypeBoxes boxes{};
    for (int t : types) boxes[static_cast<size_t>(t)] = true;
    return boxes;
}

// A saved list under its time stamp, its grid filled through filter.
void FillSaved(TestList& list, const QString& filter) {
    list.SetTag(kKindList);
    list.SetCaption(QStringLiteral("05-31-1994 15:10:22"));
    list.SetTitle(QStringLiteral("05-31-1994 15:10:22 -- 4 modules"));
    list.SetDescription(QStringLiteral("before the upgrade"));
    list.BaseRows() = {Row("COMMDLG.DLL", "/win/", "3.10.103"), Row("GDI.EXE", "/win/", "3.10"),
                       Row("LONGNAME1.DLL", "/win/system/"),
                       Row("VGA.3GR", "/win/", "5.2.15-2+b7 (Debian)")};
    list.SetFilter(filter);
    FillListGrid(list);
}

TEST(PrintListBody, LinesByScopeAndTickedTypes) {
    const QStringList lead = {QStringLiteral("List Title: 05-31-1994 15:10:22"),
                              QStringLiteral("Description: before the upgrade")};
    // A name longer than the saved list's column widens the printed column for every row.
    const auto dll = [](int w) { return Line("COMMDLG.DLL", "/win/", "3.10.103", "0001", w); };
    const auto exe = [](int w) { return Line("GDI.EXE", "/win/", "3.10", "0001", w); };
    const QString longName = Line("LONGNAME1.DLL", "/win/system/", {}, "0001", 13);
    const QString other = Line("VGA.3GR", "/win/", "5.2.15-2+b7 (Debian)");
    struct Case {
        const char* what;
        QString filter;
        QString scope;
        TypeBoxes ticked;
        QString listed;
        QString heading;
        QStringList rows;
    } cases[] = {
        {"nothing ticked, nothing displayed",
         QString(),
         kScopeDisplayed,
         Ticked({}),
         QStringLiteral("Modules listed: "),
         ListHeading(),
         {}},
        {"only OTHER",
         QStringLiteral("OTHER"),
         kScopeDisplayed,
         Ticked({kOTHER}),
         QStringLiteral("Modules listed: OTHER"),
         ListHeading(),
         {other}},
        {"DLL and EXE",
         QStringLiteral("DLLEXE"),
         kScopeDisplayed,
         Ticked({kDLL, kEXE}),
         QStringLiteral("Modules listed: DLL, EXE"),
         ListHeading(13),
         {dll(13), exe(13), longName}},
        {"every type",
         kAllTypes,
         kScopeDisplayed,
         Ticked({kDLL, kEXE, kFON, kDRV, kVBX, kOTHER}),
         QStringLiteral("Modules listed: DLL, EXE, FON, DRV, VBX, OTHER"),
         ListHeading(13),
         {dll(13), exe(13), longName,
          Line("VGA.3GR", "/win/", "5.2.15-2+b7 (Debian)", "0001", 13)}},
        // The entire list whatever the grid shows.
        {"entire list",
         QStringLiteral("EXE"),
         kScopeAll,
         Ticked({kEXE}),
         QStringLiteral("Modules listed: ALL"),
         ListHeading(13),
         {dll(13), exe(13), longName,
          Line("VGA.3GR", "/win/", "5.2.15-2+b7 (Debian)", "0001", 13)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestList list;
        FillSaved(list, c.filter);
        ScriptedDialogs dialogs;
        EXPECT_EQ(PrintListBody(list, c.scope, c.ticked), 0);
        const QStringList expected =
            lead + QStringList{c.listed, QStringLiteral(" "), c.heading, QStringLiteral(" ")} +
            c.rows;
        EXPECT_EQ(dialogs.PrintedLines(), expected);
        ASSERT_EQ(dialogs.Documents().size(), 1u);
        EXPECT_EQ(dialogs.Documents()[0], expected);
        EXPECT_TRUE(dialogs.Messages().empty());
    }
}

TEST(PrintListBody, TheCurrentListPrintsItsTitleAndAGridRowKeepsItsSelection) {
    TestList list;
    FillSaved(list, kAllTypes);
    list.SetTag(kKindMain);
    SelectGridRow(list.Grid(), 2);
    ScriptedDialogs dialogs;
    PrintListBody(list, kScopeDisplayed, Ticked({kDLL}));
    ASSERT_GE(dialogs.PrintedLines().size(), 1);
    EXPECT_EQ(dialogs.PrintedLines()[0],
              QStringLiteral("List Title: 05-31-1994 15:10:22 -- 4 modules"));
    EXPECT_EQ(list.Grid().SelStartRow(), 2);
    EXPECT_EQ(list.Grid().SelEndRow(), 2);
}

TEST(FormatGridRow, CellsInTheirColumnsAndBytesShownAsTheGridShowsThem) {
    GridModel grid(2, kListColumns);
    grid.AddItem(Row("  A.DLL", "/opt/a-very-long-directory-name-for-printing/lib/", "1.0  ",
                     QStringLiteral(" 0012")));
    EXPECT_EQ(
        FormatGridRow(grid, 2),
        Line("A.DLL", "/opt/a-very-long-directory-name-for-printing/lib/", "1.0", "0012", 12, 49));
    // Numbers too wide for their columns are printed whole, never cut into other numbers.
    EXPECT_EQ(FormatRowForPrint(QStringLiteral("cc1plus\t/usr/lib/gcc/\t 12345\t35464168\t04/07/"
                                               "2025\t11:26a\t12.2.0"),
                                kKindList),
              QStringLiteral("cc1plus       /usr/lib/gcc/                       12345 35464168 "
                             "04/07/2025 11:26a 12.2.0              "));
    // A directory that is not UTF-8 goes to paper in the Latin-1 characters the grid shows.
    TestList list;
    list.SetTag(kKindList);
    list.BaseRows() = {Row("x.so", TextFromBytes("/caf\xe9/"))};
    ScriptedDialogs dialogs;
    PrintListBody(list, kScopeAll, {});
    EXPECT_EQ(dialogs.PrintedLines().last(), Line("x.so", QStringLiteral("/caf\u00e9/")));
}

TEST(PrintList, AComparisonIsPrintedWholeWithoutTheDialogNorTheTypes) {
    TestList older, newer, comparison;
    older.SetTitle(QStringLiteral("05-31-1994 15:10:22 -- 2 modules"));
    older.BaseRows() = {Row("GDI.EXE", "/win/", "3.10"), Row("OLD.DRV", "/win/")};
    newer.SetTitle(QStringLiteral("05-31-1994 15:11:22 -- 2 modules"));
    newer.BaseRows() = {Row("GDI.EXE", "/win/", "3.10", QStringLiteral(" 0003")),
                        Row("NEWLONGNAME.DLL", "/win/system/")};
    MakeComparison(older, newer, comparison);
    ASSERT_EQ(comparison.Tag(), kKindCompare);

    ScriptedDialogs dialogs;
    int asked = 0;
    PrintSteps steps;
    steps.chooseScope = [&] {
        ++asked;
        return std::optional<QString>();
    };
    PrintList(comparison, steps);
    EXPECT_EQ(asked, 0);
    const QString blank = QStringLiteral(" ");
    EXPECT_EQ(dialogs.PrintedLines(),
              (QStringList{QStringLiteral("List Title: Compare 05-31-1994 15:10:22(1) -> "
                                          "05-31-1994 15:11:22(2)"),
                           QStringLiteral("Description: "), blank, kHeader, blank,
                           QStringLiteral("**** Added: ****"),
                           Line("NEWLONGNAME.DLL", "/win/system/", {}, QStringLiteral("0001"), 15),
                           kCompareSeparator, QStringLiteral("**** Removed: ****"),
                           Line("OLD.DRV", "/win/", {}, QStringLiteral("0001"), 15),
                           kCompareSeparator, QStringLiteral("**** Use count changed: ****"),
                           Line("(1)GDI.EXE", "/win/", "3.10", QStringLiteral("0001"), 15),
                           Line("(2)GDI.EXE", "/win/", "3.10", QStringLiteral("0003"), 15)}));
    EXPECT_EQ(dialogs.Documents().size(), 1u);
    EXPECT_EQ(dialogs.PointerChanges(), (std::vector<int>{vbHourglass, vbDefault}));
}

TEST(PrintList, TheDialogChoosesTheScopeAndCancelledPrintsNothing) {
    TestList list;
    FillSaved(list, QStringLiteral("EXE"));
    ScriptedDialogs dialogs;
    std::vector<QString> events;
    std::optional<QString> answer;
    PrintSteps steps;
    steps.chooseScope = [&] {
        events.push_back(QStringLiteral("dialog"));
        return answer;
    };
    steps.tickedTypes = [] { return Ticked({kEXE}); };
    steps.repaintActive = [&] {
        events.push_back(
            QStringLiteral("repaint after %1 lines").arg(dialogs.PrintedLines().size()));
    };

    PrintList(list, steps);
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("dialog")}));
    EXPECT_TRUE(dialogs.PrintedLines().isEmpty());
    EXPECT_TRUE(dialogs.Documents().empty());
    EXPECT_TRUE(dialogs.PointerChanges().empty());

    answer = kScopeDisplayed;
    PrintList(list, steps);
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("dialog"), QStringLiteral("dialog"),
                                            QStringLiteral("repaint after 0 lines")}));
    ASSERT_EQ(dialogs.Documents().size(), 1u);
    EXPECT_EQ(dialogs.Documents()[0][2], QStringLiteral("Modules listed: EXE"));
    EXPECT_EQ(dialogs.Documents()[0].mid(6), (QStringList{Line("GDI.EXE", "/win/", "3.10")}));
    EXPECT_EQ(dialogs.PointerChanges(), (std::vector<int>{vbHourglass, vbDefault}));
}

TEST(PrintList, AnErrorStopsThePrintingSaysSoAndSendsWhatWasPrinted) {
    TestList list;
    FillSaved(list, kAllTypes);
    PrintSteps steps;
    steps.chooseScope = [] { return std::optional<QString>(kScopeAll); };
    {
        ScriptedDialogs dialogs;
        dialogs.FailPrinting(7).Answer(IDOK);  // the heading and the first row
        PrintList(list, steps);
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Error 482: Printer error")});
        ASSERT_EQ(dialogs.Documents().size(), 1u);
        EXPECT_EQ(dialogs.Documents()[0].size(), 7);
        EXPECT_EQ(dialogs.Documents()[0].last(),
                  Line("COMMDLG.DLL", "/win/", "3.10.103", "0001", 13));
        // The message comes with the normal pointer, and the pointer stays normal.
        EXPECT_EQ(dialogs.PointerChanges(), (std::vector<int>{vbHourglass, vbDefault, vbDefault}));
        EXPECT_EQ(MousePointer(), vbDefault);
        EXPECT_TRUE(dialogs.Unexpected().isEmpty());
    }
    {
        ScriptedDialogs dialogs;
        dialogs.FailPrinting(0, kErrNoPrinter).Answer(IDOK);
        PrintList(list, steps);
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        const QString text = dialogs.Messages()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Error 484: No printer is available.")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Print Setup..."))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("PDF"))) << text.toStdString();
        EXPECT_TRUE(dialogs.Documents().empty());
    }
}

// The Qt printer over a PDF file, read back by pdftotext: the same lines, the columns where they
// belong, over more than one page; names that share their first twelve characters printed whole,
// the heading over its columns, and a page turned for a folder too long for a portrait line.
TEST(PrintListBody, ARealPrintIntoAPdfFileReadsBackAsTheSameLines) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ScriptedDialogs dialogs;
    dialogs.ChoosePdf(pdf);
    CommonDialog setup;
    setup.Flags = cdlPDPrintSetup;
    ASSERT_EQ(setup.Show(cdlPrinter), 0);
    InstallDialogService(nullptr);  // the Qt printer, with the scripted dialogs' choice

    TestList list;
    FillSaved(list, kAllTypes);
    for (int i = 0; i < 120; ++i)
        list.BaseRows() << Row(QStringLiteral("lib%1.so").arg(i, 3, 10, QLatin1Char('0')),
                               QStringLiteral("/usr/lib/x86_64-linux-gnu/"),
                               QStringLiteral("1.%1").arg(i));
    const QString deep = QStringLiteral("/usr/lib/x86_64-linux-gnu/") + QString(60, u'd') + u'/';
    list.BaseRows() << Row("libwayland-client.so.0", deep) << Row("libwayland-cursor.so.0", deep);
    const PrintColumns columns = PrintedColumns(list.BaseRows(), kKindList);
    const int printed = PrintListBody(list, kScopeAll, {});
    InstallDialogService(&dialogs);
    ProgramPrinter().setOutputFileName(QString());
    ASSERT_EQ(printed, 0);

    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_GE(out.count(u'\f'), 2) << "more than one page";
    // pdftotext guesses the spaces between words from their places on the page, so the words
    // are compared line by line, and the columns by where each row's fields begin.
    QStringList lines;
    std::vector<int> pageOf;  // each line's page
    int page = 0;
    for (QString line : out.split(u'\n')) {
        page += static_cast<int>(line.count(u'\f'));
        line.remove(u'\f');
        if (line.trimmed().isEmpty()) continue;
        lines << line;
        pageOf.push_back(page);
    }
    QStringList expected{QStringLiteral("List Title: 05-31-1994 15:10:22"),
                         QStringLiteral("Description: before the upgrade"),
                         QStringLiteral("Modules listed: ALL"), PrintedHeading(columns)};
    for (const QString& row : list.BaseRows()) expected << FormatRowForPrint(row, columns);
    const auto words = [](const QString& line) { return line.simplified(); };
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(words(lines[i]), words(expected[i])) << i;
    // Usage, size, date and time begin in the same places on every row line of a page, counted
    // from the path (pdftotext guesses each page's grid, and the blanks after a name, on its own,
    // and a page without long folders loses the blank columns that they fill on another).
    const auto starts = [](const QString& line) {
        std::vector<qsizetype> at;
        for (qsizetype i = 0; i < line.size() && at.size() < 6; ++i) {
            if (line[i] != u' ' && (i == 0 || line[i - 1] == u' ')) at.push_back(i);
        }
        if (!at.empty()) at.erase(at.begin());  // the name
        const qsizetype path = at.empty() ? 0 : at[0];
        for (qsizetype& column : at) column -= path;
        return at;
    };
    std::vector<qsizetype> at;
    for (qsizetype i = 4; i < lines.size(); ++i) {
        if (i == 4 || pageOf[i] != pageOf[i - 1]) at = starts(lines[i]);
        ASSERT_EQ(at.size(), 5u) << i;
        EXPECT_EQ(starts(lines[i]), at) << i;
    }
    EXPECT_TRUE(out.contains(QStringLiteral("libwayland-client.so.0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("libwayland-cursor.so.0")));
    EXPECT_TRUE(out.contains(deep));
    EXPECT_EQ(lines[3].indexOf(QStringLiteral("Path")), lines[4].indexOf(u'/')) << "heading";

    QProcess info;
    info.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size: +([0-9.]+) x ([0-9.]+)"))
            .match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(size.hasMatch());
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";
    EXPECT_EQ(ProgramPrinter().pageLayout().orientation(), QPageLayout::Portrait);
}

}  // namespace
}  // namespace kv
