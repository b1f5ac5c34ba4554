// Saved list files: the row layout byte for byte, long fields and their tails, round trips of
// made-up and real lists, the reader's checks and messages, hostile files, and saving that
// fails half-way (a folder not writable, a full disk) leaving the old file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "BuildList.h"
#include "CompareLists.h"
#include "KvBinding.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "PathText.h"
#include "ReportMessage.h"
#include "SavedListFile.h"
#include "TestList.h"
#include "TestSupport.h"
#include "TextFile.h"

using namespace kv;

// Texts in failure messages as text.
// (One definition for the test program.)
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Seven fields split by TABs: name, directory, usage, size, date, time and version. The usage has
// a leading blank in a row, but not in the file.
const QString kRow = QStringLiteral(
    "USER.EXE\tC:\\WINDOWS\\SYSTEM\\\t 0002\t0012345\t05/31/1994\t03:10p\t3.10.0.103");
// The same row in its columns, 101 characters in all: 12 for the name and 34 for the directory,
// each followed by two blanks, then 4, 7, 10 and 6, each followed by one, and 20 for the version.
const char kRowLine[] =
    "USER.EXE      C:\\WINDOWS\\SYSTEM\\                  0002 0012345 05/31/1994 03:10p "
    "3.10.0.103          ";
const char kHeaderLines[] =
    " \r\n"
    "Name             Path                            Usage   Size     Date     Time   Version\r\n"
    " \r\n";

// Binary mode keeps each CR LF as it stands in the file. A file that cannot be opened gives an
// empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const std::string& path, const std::string& bytes) {
    kv::test::WriteFile(path, bytes);
}

// The description is passed as a whole line with its "Description: " label but without a line end.
// The rows have to bring their own line ends.
std::string FileWith(const std::string& title, const std::string& rows,
                     const std::string& description = "Description: ") {
    return "List Title: " + title + "\r\n" + description + "\r\n" + kHeaderLines + rows;
}

// Runs each test in its own folder and collects the messages that would be shown in messages_,
// where their text can be compared. The message reporter, the caption lookup, the registry and the
// open file numbers belong to the whole program, so TearDown puts them all back for the next test.
class SavedListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reporter captures this, so TearDown has to replace it before the fixture goes away.
        SetMessageReporter([this](const QString& text) { messages_ << text; });
        ResetListRegistry();
    }
    void TearDown() override {
        SetMessageReporter({});
        SetOpenCaptionLookup({});
        ResetListRegistry();
        // A test may leave files open, as the one that uses up all the file numbers does. Without
        // this the next test would find none free.
        CloseAllFiles();
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The path as the text that the list functions take. TextFromBytes also carries names that are
    // not UTF-8, so the same bytes reach the file system.
    QString Name(const std::string& name) const { return TextFromBytes(Path(name)); }

    // A saved list of the main list's kind with these rows.
    static void MakeMain(TestList& list, QStringList rows) {
        list.SetTitle(QStringLiteral("05-31-1994 15:10:22 -- 2 modules"));
        list.SetTag(kKindMain);
        list.SetDescription(QStringLiteral("before the upgrade"));
        list.BaseRows() = std::move(rows);
    }

    kv::test::TempDir temp_;
    // Members are initialised in the order of their declaration, so temp_ has to stand before
    // dir_, which takes its path from it.
    const std::string dir_ = temp_.path();
    QStringList messages_;
};

// A comparison's name column is 15 wide, with room for "(1)", and its directory column 31, so both
// kinds come to the same line length. A heading row keeps only the text behind its TAB, and a row
// without a TAB gives an empty line.
TEST_F(SavedListFileTest, RowsThatFitAreWrittenInTheirColumns) {
    const struct {
        QString row, kind;
        std::string line;
    } cases[] = {
        {kRow, kKindList, kRowLine},
        {kRow, kKindMain, kRowLine},
        {QStringLiteral("(1)") + kRow, kKindCompare,
         "(1)USER.EXE      C:\\WINDOWS\\SYSTEM\\               0002 0012345 05/31/1994 03:10p "
         "3.10.0.103          "},
        // Fields are trimmed (the usage loses its blank); the version may be empty.
        {QStringLiteral("GDI.EXE\tC:\\WIN\\\t 0001\t0000001\t01/01/1980\t12:00a\t"), kKindList,
         "GDI.EXE       C:\\WIN\\                             0001 0000001 01/01/1980 12:00a       "
         "              "},
        {u'\t' + kAddedHeading, kKindCompare, "**** Added: ****"},
        {u'\t' + kCompareSeparator, kKindCompare, "             "},
        {QStringLiteral("no tab at all"), kKindList, ""},
    };
    for (const auto& c : cases) {
        const QString line = FormatRowForFile(c.row, c.kind);
        EXPECT_EQ(line.toStdString(), c.line) << c.row.toStdString();
        // Rows with all their fields are padded to the full width. Headings have just one TAB and
        // keep their own length.
        if (c.row.count(u'\t') > 1) {
            EXPECT_EQ(line.size(), kListFileColumns);
        }
    }
}

TEST_F(SavedListFileTest, LongFieldsKeepTheColumnsAndCarryTheirFullText) {
    const QString name = QString(40, u'n') + QStringLiteral(".so");
    const QString dir = QStringLiteral("/") + QString(34, u'd') + u'/';  // 36 characters
    // Four fields are too long for their columns: the name has 43 characters for 12, the directory
    // 36 for 34, the usage 5 digits for 4 and the size 8 for 7.
    const QString row =
        name + u'\t' + dir + QStringLiteral("\t 10000\t10000000\t05/31/1994\t03:10p\t");
    const QString line = FormatRowForFile(row, kKindList);
    // The columns hold the cut texts at their usual places, and a person can still read them. A
    // TAB and the seven full fields follow them, with the usage trimmed.
    const QString columns = QString(12, u'n') + QStringLiteral("  ") + dir.left(34) +
                            QStringLiteral("  1000 1000000 05/31/1994 03:10p ") + QString(20, u' ');
    EXPECT_EQ(line, columns + u'\t' + name + u'\t' + dir +
                        QStringLiteral("\t10000\t10000000\t05/31/1994\t03:10p\t"));
    // The reader takes the full fields when a TAB is there, and puts the blank back before the
    // usage, so the row is the same as before.
    EXPECT_EQ(RowFromFileLine(BytesFromText(line), kKindList), row);
    // Older files have the columns only: they read back cut.
    EXPECT_EQ(RowFromFileLine(BytesFromText(columns), kKindList),
              QString(12, u'n') + u'\t' + dir.left(34) +
                  QStringLiteral("\t 1000\t1000000\t05/31/1994\t03:10p\t"));
    // A row without a name would read back shifted from its columns: it carries its fields.
    const QString nameless = QStringLiteral("\t/dir/\t 0001\t0000001\t01/01/1980\t12:00a\t");
    EXPECT_EQ(RowFromFileLine(BytesFromText(FormatRowForFile(nameless, kKindList)), kKindList),
              nameless);
    // A comparison's directory column is 31 wide.
    const QString compared = QStringLiteral("(2)a.so\t") + QString(32, u'd') +
                             QStringLiteral("\t 0001\t0000001\t01/01/1980\t12:00a\t");
    // The directory has 32 characters. That is one too many for a comparison, which adds the full
    // fields, but fits the 34 of a list, which needs no TAB.
    EXPECT_TRUE(FormatRowForFile(compared, kKindCompare).contains(u'\t'));
    EXPECT_FALSE(FormatRowForFile(compared, kKindList).contains(u'\t'));
}

TEST_F(SavedListFileTest, ControlCharactersNeverSplitALine) {
    const QString row =
        QStringLiteral("a\rb.so\t/tmp/x\ny/\t 0001\t0000001\t01/01/1980\t12:00a\t1\x7f");
    // A CR or LF written as it is would end the line early and turn one row into two. Each control
    // character becomes one "?", so the loss shows and the other characters keep their places.
    const QString line = FormatRowForFile(row, kKindList);
    EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n') || line.contains(QChar(0x7f)));
    EXPECT_EQ(RowFromFileLine(BytesFromText(line), kKindList),
              QStringLiteral("a?b.so\t/tmp/x?y/\t 0001\t0000001\t01/01/1980\t12:00a\t1?"));
}

// A line written by another program may hold control characters anywhere: each reads as "?",
// in the columns and in the full fields, in ASCII lines and others, and in a comparison's
// heading (its TABs too).
TEST_F(SavedListFileTest, ControlCharactersInALineReadAsQuestionMarks) {
    std::string columns = kRowLine;  // "USER.EXE      C:\\WINDOWS\\SYSTEM\\ … 3.10.0.103"
    // The directory starts at index 14, so index 20 is the D of WINDOWS and the row reads
    // "C:\WIN?OWS\SYSTEM\".
    columns[20] = '\x01';
    // The first "103" in the line is the end of the version, as "03:10p" does not contain it.
    columns[columns.find("103")] = '\x7f';
    struct Case {
        std::string line;
        QString kind;
        QString row;
    };
    // In the second and third cases the "x" before the first TAB stands for the columns. It is not
    // used, because the full fields follow. In a heading a TAB would split the text into fields,
    // so it too becomes "?".
    const Case cases[] = {
        {columns, kKindList,
         QStringLiteral(
             "USER.EXE\tC:\\WIN?OWS\\SYSTEM\\\t 0002\t0012345\t05/31/1994\t03:10p\t3.10.0.?03")},
        {"x\tlib\x1b[1m.so.6\t/usr/lib/\t3\t1\t01/01/1980\t12:00a\t\r1", kKindList,
         QStringLiteral("lib?[1m.so.6\t/usr/lib/\t 3\t1\t01/01/1980\t12:00a\t?1")},
        {"x\tlib\xc3\xa9\x01.so\t/usr/lib/\t3\t1\t01/01/1980\t12:00a\t", kKindList,
         QString::fromUtf8("lib\xc3\xa9?.so\t/usr/lib/\t 3\t1\t01/01/1980\t12:00a\t")},
        {"**** Added:\t****", kKindCompare, QStringLiteral("\t**** Added:?****")},
    };
    for (const Case& c : cases) EXPECT_EQ(RowFromFileLine(c.line, c.kind), c.row) << c.line;
}

TEST_F(SavedListFileTest, AnEmptyListIsExactlyFiveLines) {
    TestList list;
    MakeMain(list, {});
    ASSERT_TRUE(SaveListToFile(list, Name("empty.txt")));
    // No rows means that the file ends after the header, with no empty line behind it: an empty
    // line would read back as a row.
    EXPECT_EQ(Slurp(Path("empty.txt")),
              FileWith("05-31-1994 15:10:22 -- 2 modules", "", "Description: before the upgrade"));
    TestList restored;
    ASSERT_TRUE(ReadSavedList(restored, Name("empty.txt")));
    EXPECT_TRUE(restored.BaseRows().isEmpty());
    EXPECT_EQ(restored.CountText(), QStringLiteral("0 rows displayed"));
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(SavedListFileTest, RoundTripKeepsRowsTitleDescriptionAndBytes) {
    // A name that is not UTF-8 (Latin-1 é), a long directory, and UTF-8 beyond the BMP.
    const QString latin = TextFromBytes("caf\xe9.dll");
    const QStringList rows = {
        kRow,
        latin + QStringLiteral("\t/tmp/x/\t 0001\t0000100\t01/01/2000\t01:00a\t"),
        QStringLiteral("libQt6Widgets.so.6\t/usr/lib/x86_64-linux-gnu/very/deep/folder/\t 0003"
                       "\t6869080\t02/03/2024\t10:11p\t"),
        QStringLiteral("\U0001F600.so\t/tmp/\t 0001\t0000001\t01/01/1980\t12:00a\t"),
    };
    TestList list;
    MakeMain(list, rows);
    ASSERT_TRUE(SaveListToFile(list, Name("round.txt")));
    const std::string bytes = Slurp(Path("round.txt"));
    EXPECT_NE(bytes.find("caf\xe9.dll"), std::string::npos);  // the byte as it was

    TestList restored;
    ASSERT_TRUE(ReadSavedList(restored, Name("round.txt")));
    EXPECT_EQ(restored.BaseRows(), rows);
    // The list was saved as the main list but comes back as a saved one, as there can be only one
    // current list.
    EXPECT_EQ(restored.Tag(), kKindList);
    EXPECT_EQ(restored.Title(), list.Title());
    EXPECT_EQ(restored.Caption(), QStringLiteral("05-31-1994 15:10:22"));
    EXPECT_EQ(restored.Description(), QStringLiteral("before the upgrade"));
    EXPECT_EQ(restored.Filter(), kAllTypes);
    EXPECT_EQ(restored.CountText(), QStringLiteral("4 rows displayed"));
    // For display the single byte E9 is shown as the letter é, while the row itself keeps the
    // byte.
    EXPECT_EQ(ShownText(restored.BaseRows()[1]).left(8), QStringLiteral("caf\u00e9.dll"));

    // Saved again, a restored list carries its stamp as its title and the same bytes otherwise.
    ASSERT_TRUE(SaveListToFile(restored, Name("again.txt")));
    // Only the first line differs, so everything from its CR LF onwards is compared with the first
    // file.
    EXPECT_EQ(Slurp(Path("again.txt")),
              "List Title: 05-31-1994 15:10:22" + bytes.substr(bytes.find("\r\n")));
    TestList stamped;
    // A stamp that is already open is refused, so the registry is emptied before the same list is
    // read again.
    ResetListRegistry();
    ASSERT_TRUE(ReadSavedList(stamped, Name("again.txt")));
    EXPECT_EQ(stamped.Title(), QStringLiteral("05-31-1994 15:10:22"));
}

// The columns are read trimmed: a name or a directory with blanks at an end, or an empty name,
// comes back as it was from the full fields, in a list and in a comparison.
TEST_F(SavedListFileTest, NamesAndFoldersWithBlanksAtTheirEndsReadBackAsTheyWere) {
    const QString rest = QStringLiteral("\t 0001\t0000100\t01/01/2000\t01:00a\t1.0");
    const QStringList rows = {
        QStringLiteral("libx.so \t/usr/lib/") + rest,
        QStringLiteral(" lead.so\t/usr/lib/") + rest,
        QStringLiteral("a.so\t/opt/trailing /") + rest,
        QStringLiteral("b.so\t /opt/") + rest,
        QStringLiteral("\t/opt/") + rest,
        QStringLiteral("   \t/opt/") + rest,
    };
    // Both kinds are tried, since their columns have different widths and so go through different
    // layouts.
    for (const QString& kind : {kKindList, kKindCompare}) {
        std::string bytes;
        ASSERT_TRUE(
            WriteListFile(QStringLiteral("x"), QString(), rows, kind, [&bytes](std::string_view b) {
                // The writer hands over its output piece by piece. Returning true tells it that
                // the piece was taken and that it may go on.
                bytes.append(b);
                return true;
            }));
        const LineSource lines = LinesOf(bytes);
        SavedListHeader header;
        RunTimeError error;
        // The header has to be read first: it moves the source past its five lines, so that
        // ReadListRows starts at the first row.
        ASSERT_EQ(ReadListHeader(lines, &header, &error), HeaderResult::List);
        RowList read;
        ASSERT_EQ(ReadListRows(lines, kind, &read, &error), RowsResult::Read);
        EXPECT_EQ(read, rows) << kind.toStdString();
    }
}

TEST_F(SavedListFileTest, FileNamesThatAreNotUtf8AreUsedAsTheirBytes) {
    TestList list;
    MakeMain(list, {kRow});
    // The byte FF never occurs in UTF-8, so the file can be found under this name only if the byte
    // is passed on unchanged.
    ASSERT_TRUE(SaveListToFile(list, Name("list\xff.txt")));
    EXPECT_TRUE(std::filesystem::exists(Path("list\xff.txt")));
    TestList restored;
    EXPECT_TRUE(ReadSavedList(restored, Name("list\xff.txt")));
}

TEST_F(SavedListFileTest, HeaderLinesAreReadTrimmed) {
    // Blanks around the title go, and "Description:" is accepted without its trailing blank and
    // gives an empty description.
    Spit(Path("lead.txt"), "   List Title: 06-01-1994 08:00:00 -- 1 modules  \r\nDescription:\r\n" +
                               std::string(kHeaderLines) + kRowLine + "\r\n");
    TestList list;
    ASSERT_TRUE(ReadSavedList(list, Name("lead.txt")));
    EXPECT_EQ(list.Title(), QStringLiteral("06-01-1994 08:00:00 -- 1 modules"));
    EXPECT_EQ(list.Description(), QString());
    EXPECT_EQ(list.BaseRows(), QStringList{kRow});
    // LF line ends read as well, and an empty row line is a row of empty fields.
    Spit(Path("lf.txt"), "List Title: 06-02-1994 08:00:00\nDescription: x\n \n" +
                             kListFileHeader.toStdString() + "\n \n\n");
    TestList lf;
    ASSERT_TRUE(ReadSavedList(lf, Name("lf.txt")));
    EXPECT_EQ(lf.Description(), QStringLiteral("x"));
    // An empty line has nothing in any column, so it becomes six TABs with the usual blank before
    // the usage.
    EXPECT_EQ(lf.BaseRows(), QStringList{QStringLiteral("\t\t \t\t\t\t")});
}

TEST_F(SavedListFileTest, FailuresShowTheirMessages) {
    const std::string notList = " does not appear to be a Kelvane saved list file.";
    std::filesystem::create_directory(Path("folder"));
    Spit(Path("empty"), "");
    // Only three of the five header lines are there. Each of them is right, so the failure is the
    // early end and not the content.
    Spit(Path("short"), "List Title: 06-01-1994 08:00:00\r\nDescription: \r\n \r\n");
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // The literal is split after \x7f because the E that follows would otherwise be read as
    // another hex digit.
    Spit(Path("binary"), std::string("\x7f"
                                     "ELF\x02\x01\x01\0\0\0",
                                     10) +
                             std::string(5000, '\0'));
    Spit(Path("noheader"), "List Title: x\r\nDescription: \r\n \r\nName Path\r\n \r\n");
    // The third line has to be blank. This is found before the missing lines are, so the message
    // is that the file is no list, not that it ends too early.
    Spit(Path("line3"), "List Title: x\r\nDescription: \r\nxx\r\n");
    Spit(Path("long"), "List Title: " + std::string(200000, 'x') + "\r\n");
    // Opening a FIFO for reading normally waits for a writer. There is none here, so a reader that
    // did not look at the file type first would hang the test.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    const std::string notRegular = "Error 75--Path/File access error (not a regular file): ";
    const struct {
        std::string file, message;
    } cases[] = {
        {Path("missing"), "Error 53--File not found: " + Path("missing")},
        {Path("nofolder/x.txt"), "Error 76--Path not found: " + Path("nofolder/x.txt")},
        {Path("folder"), "Error 75--Path/File access error: " + Path("folder")},
        // Neither waits: a FIFO that no process writes, a device without an end.
        {Path("fifo"), notRegular + Path("fifo")},
        {"/dev/zero", notRegular + "/dev/zero"},
        {Path("empty"), "Error 62--Input past end of file: " + Path("empty")},
        {Path("short"), "Error 62--Input past end of file: " + Path("short")},
        {Path("binary"), Path("binary") + notList},
        {Path("noheader"), Path("noheader") + notList},
        {Path("line3"), Path("line3") + notList},
        // A first line far longer than any row: read (cut), no crash, a list that ends early.
        {Path("long"), "Error 62--Input past end of file: " + Path("long")},
    };
    for (const auto& c : cases) {
        messages_.clear();
        TestList list;
        EXPECT_FALSE(ReadSavedList(list, TextFromBytes(c.file))) << c.file;
        // Exactly one message for each failure, naming the file. The list that was to be filled
        // stays empty.
        EXPECT_EQ(messages_, QStringList{QString::fromStdString(c.message)}) << c.file;
        EXPECT_TRUE(list.BaseRows().isEmpty());
    }
}

// Past its limits a file is refused, naming the file and the limit, having read no more than the
// limit: a sparse file of a tebibyte at once, a header and millions of empty lines (each one a
// row) at the first row too many.
TEST_F(SavedListFileTest, FilesPastTheLimitsAreRefused) {
    {
        // The inner block closes the stream, which writes out its buffer, before truncate changes
        // the size of the file.
        std::ofstream out(Path("sparse.txt"), std::ios::binary);
        out << FileWith("06-01-1994 08:00:00", "");
    }
    // Extends the file to 2^40 bytes without using disk space for them. The size alone has to be
    // enough for the refusal, as reading that much would take far too long.
    ASSERT_EQ(truncate(Path("sparse.txt").c_str(), 1LL << 40), 0);
    std::string lines = FileWith("06-01-1994 08:00:00", "");
    // One line feed more than the limit, each an empty row. The limit is the number of full-width
    // lines that fit in 512 MiB: 536,870,912 / 103 bytes gives 5,212,338, counting 101 columns and
    // CR LF.
    lines.append(static_cast<size_t>(kMaxListFileRows) + 1, '\n');
    Spit(Path("lines.txt"), lines);
    // One line feed fewer makes exactly the limit, which must still be read.
    lines.pop_back();
    Spit(Path("most.txt"), lines);
    const std::string limit = ", the most that a saved list file may hold.";
    const struct {
        std::string file, message;
    } cases[] = {
        {"sparse.txt", Path("sparse.txt") + " is larger than 512 MiB" + limit},
        {"lines.txt", Path("lines.txt") + " holds more than 5,212,338 rows" + limit},
    };
    for (const auto& c : cases) {
        messages_.clear();
        TestList list;
        EXPECT_FALSE(ReadSavedList(list, Name(c.file))) << c.file;
        EXPECT_EQ(messages_.join(u'|').toStdString(), c.message);
        EXPECT_TRUE(list.BaseRows().isEmpty());
    }
    TestList most;
    ASSERT_TRUE(ReadSavedList(most, Name("most.txt")));
    EXPECT_EQ(most.BaseRows().size(), kMaxListFileRows);
}

TEST_F(SavedListFileTest, NoFreeFileNumberIsReported) {
    Spit(Path("a.txt"), FileWith("06-01-1994 08:00:00", ""));
    // FreeFile gives 0 when no number is left. Each pass opens the file under the number just
    // found, which makes the next call find another one.
    for (int n = FreeFile(); n != 0; n = FreeFile()) {
        ASSERT_EQ(OpenFile(Path("a.txt"), FileMode::Input, n), 0);
    }
    TestList list;
    EXPECT_FALSE(ReadSavedList(list, Name("a.txt")));
    EXPECT_EQ(messages_,
              QStringList{QStringLiteral("No file number was available--could not open ") +
                          Name("a.txt")});
}

TEST_F(SavedListFileTest, AListAlreadyOpenIsNotLoadedTwice) {
    Spit(Path("a.txt"),
         FileWith("06-01-1994 08:00:00 -- 1 modules", std::string(kRowLine) + "\r\n"));
    TestList first;
    ASSERT_TRUE(ReadSavedList(first, Name("a.txt")));
    // Registering is what makes the first list count as open. The second read is then refused, and
    // the message gives the title from the file.
    RegisterList(&first);
    TestList second;
    EXPECT_FALSE(ReadSavedList(second, Name("a.txt")));
    EXPECT_EQ(messages_, QStringList{QStringLiteral(
                             "This list (06-01-1994 08:00:00 -- 1 modules) is already loaded")});
    EXPECT_TRUE(second.BaseRows().isEmpty());

    // The current list counts too: a list saved from it is open while it is.
    TestList main(QStringLiteral("06-02-1994 09:00:00 -- 3 modules"));
    SetMainList(&main);
    // The file has only the stamp while the main list's title goes on with " -- 3 modules". The
    // stamps agree, and that is enough.
    Spit(Path("b.txt"), FileWith("06-02-1994 09:00:00", ""));
    TestList third;
    EXPECT_FALSE(ReadSavedList(third, Name("b.txt")));
}

TEST_F(SavedListFileTest, AComparisonRestoresAsAComparisonWithItsHeadings) {
    TestList older(QStringLiteral("05-30-1994 09:12:40")),
        newer(QStringLiteral("05-31-1994 15:10:22"));
    older.BaseRows() = {kRow,
                        QStringLiteral("GONE.DLL\tC:\\\t 0001\t0000001\t01/01/1980\t12:00a\t")};
    // NEW.DLL is only in the newer list, GONE.DLL only in the older one, and USER.EXE is in both
    // with a usage of 0002 and then 0003, so each of the three sections gets something to show.
    newer.BaseRows() = {QStringLiteral("NEW.DLL\tC:\\\t 0001\t0000001\t01/01/1980\t12:00a\t"),
                        QString(kRow).replace(QStringLiteral(" 0002"), QStringLiteral(" 0003"))};
    TestList comparison;
    MakeComparison(newer, older, comparison);
    ASSERT_EQ(comparison.Caption(),
              QStringLiteral("Compare 05-30-1994 09:12:40(1) -> 05-31-1994 15:10:22(2)"));
    ASSERT_TRUE(SaveListToFile(comparison, Name("cmp.txt")));
    const std::string bytes = Slurp(Path("cmp.txt"));
    // An added module carries no "(1)" or "(2)", but its directory still starts at the
    // comparison's column, 17 characters in.
    EXPECT_NE(bytes.find("\r\n**** Added: ****\r\nNEW.DLL          C:\\"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n             \r\n**** Removed: ****\r\n"), std::string::npos);

    QStringList captions;
    // Comparisons are not kept in the registry, so the reader asks this lookup whether one with
    // the same caption is open. The list of captions is empty for the first read and filled before
    // the second.
    SetOpenCaptionLookup([&](const QString& caption) { return captions.contains(caption); });
    TestList restored;
    ASSERT_TRUE(ReadSavedList(restored, Name("cmp.txt")));
    EXPECT_EQ(restored.Tag(), kKindCompare);
    EXPECT_EQ(restored.Caption(), comparison.Caption());
    EXPECT_EQ(RegisteredCount(), 0);
    const RowList& rows = restored.BaseRows();
    ASSERT_EQ(rows.size(), comparison.BaseRows().size());
    EXPECT_EQ(rows[0], u'\t' + kAddedHeading);
    EXPECT_EQ(rows[1], comparison.BaseRows()[1]);
    // The separator is written as blanks, which trim to nothing. It therefore comes back as a row
    // of empty fields and not as the separator row that was saved.
    EXPECT_EQ(rows[2], QStringLiteral("\t\t \t\t\t\t"));  // the blank row
    EXPECT_EQ(rows[6], comparison.BaseRows()[6]);         // (1)USER.EXE
    EXPECT_EQ(rows[7], comparison.BaseRows()[7]);         // (2)USER.EXE

    // A second time while the first is open: already loaded.
    captions << restored.Caption();
    TestList twice;
    EXPECT_FALSE(ReadSavedList(twice, Name("cmp.txt")));
    EXPECT_EQ(messages_.value(0), QStringLiteral("This list (") + comparison.Caption() +
                                      QStringLiteral(") is already loaded"));
}

TEST_F(SavedListFileTest, TheRealCurrentListRoundTripsAndComparesEqualToItself) {
    KvBinding::SetProgramDirectory(KELVANE_BIN_DIR);
    TestList main;
    SetupListGrid(main.Grid(), main, kKindMain);
    ASSERT_TRUE(BuildCurrentList(main));
    // A nearly empty list would pass the comparisons below without showing much, so there has to
    // be a list worth saving.
    ASSERT_GT(main.BaseRows().size(), 3);
    ASSERT_TRUE(SaveListToFile(main, Name("now.txt")));
    TestList restored;
    ASSERT_TRUE(ReadSavedList(restored, Name("now.txt")));
    EXPECT_EQ(restored.BaseRows(), main.BaseRows());
    EXPECT_EQ(restored.Title(), main.Title());
    TestList comparison;
    MakeComparison(main, restored, comparison);
    // Two equal lists leave just the three headings and the separators between them. Any field
    // changed by saving and reading would show up as a row under one of the headings.
    EXPECT_EQ(
        comparison.BaseRows(),
        (QStringList{u'\t' + kAddedHeading, u'\t' + kCompareSeparator, u'\t' + kRemovedHeading,
                     u'\t' + kCompareSeparator, u'\t' + kChangedHeading}));
}

TEST_F(SavedListFileTest, AMillionRowsReadBack) {
    {
        std::ofstream out(Path("big.txt"), std::ios::binary);
        out << FileWith("06-01-1994 08:00:00", "");
        // A million lines of 103 bytes are about 103 MB, so the file stays below both the size
        // limit and the row limit.
        for (int i = 0; i < 1000000; ++i) out << kRowLine << "\r\n";
    }
    TestList list;
    ASSERT_TRUE(ReadSavedList(list, Name("big.txt")));
    ASSERT_EQ(list.BaseRows().size(), 1000000);
    EXPECT_EQ(list.BaseRows().back(), kRow);
}

TEST_F(SavedListFileTest, LinesOfMemoryReadAsTheFileReads) {
    const std::string bytes = FileWith("06-01-1994 08:00:00", std::string(kRowLine) + "\r\nx\n");
    const LineSource lines = LinesOf(bytes);
    SavedListHeader header;
    RunTimeError error;
    ASSERT_EQ(ReadListHeader(lines, &header, &error), HeaderResult::List);
    RowList rows;
    ASSERT_EQ(ReadListRows(lines, header.kind, &rows, &error), RowsResult::Read);
    // The last line is shorter than the first column and ends in LF alone. What is there becomes
    // the name, and the fields beyond its end are empty.
    EXPECT_EQ(rows, (QStringList{kRow, QStringLiteral("x\t\t \t\t\t\t")}));
}

// Runs body in a child process and gives back what it returns (a failed child gives "crash").
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string result = body();
        // _exit leaves without running destructors or exit handlers. A normal return would carry
        // on with the test in a second process, which could delete the temporary folder that the
        // parent still needs.
        if (write(fds[1], result.data(), result.size()) < 0) _exit(2);
        _exit(0);
    }
    // The parent has to close its own writing end, or read would never report the end of the data.
    close(fds[1]);
    std::string result;
    char buffer[512];
    // The pipe is emptied before waiting for the child. The other way round, a child with more
    // text than the pipe holds would block in write while the parent waited for it to end.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that was killed by a signal or left with another code, such as the 3 used when a
    // preparation fails, gives a "crash" text that no test expects.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return result;
    return "crash " + std::to_string(status);
}

// Makes a save fail inside a child process and then looks at the folder from the parent, which
// still has its rights. What matters is that the old file keeps its contents and that no temporary
// file remains.
class FailedSaveTest : public SavedListFileTest {
protected:
    // Saves a list of many rows over old.txt in the child; gives back the messages shown.
    std::string SaveInChild(const std::function<void()>& prepare) {
        Spit(Path("old.txt"), "old contents\r\n");
        TestList list;
        // 2000 rows of 103 bytes come to 206,000 bytes, well over the 50,000 at which the full
        // disk test stops the file.
        MakeMain(list, QStringList(2000, kRow));
        return InChild([&] {
            // The preparation runs in the child and after the old file has been written, so it
            // affects the save alone.
            prepare();
            std::string shown;
            // The fixture's reporter would fill the child's copy of messages_, which the parent
            // never sees. The texts go into the result instead.
            SetMessageReporter([&](const QString& text) { shown += text.toStdString(); });
            if (SaveListToFile(list, Name("old.txt"))) shown += "saved";
            return shown;
        });
    }
    void ExpectOldFileAlone() {
        EXPECT_EQ(Slurp(Path("old.txt")), "old contents\r\n");
        // Counts the entries of the folder. A temporary file left by the failed save would make it
        // two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                                std::filesystem::directory_iterator()),
                  1)
            << "the temporary file is left behind";
    }
};

TEST_F(FailedSaveTest, AFolderThatIsNotWritableKeepsTheOldFile) {
    chmod(dir_.c_str(), 0555);
    const std::string shown = SaveInChild([] {
        // Root may write whatever the folder's mode says, so the child gives up root first. The
        // group has to go before the user, because without root the group can no longer be
        // changed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    });
    // The rights come back before anything is checked, so that the folder can be cleaned up even
    // when a check fails.
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(shown, "Could not save " + Path("old.txt") + ": Permission denied");
    ExpectOldFileAlone();
}

TEST_F(FailedSaveTest, AFileThatCannotBeReadIsReported) {
    Spit(Path("private.txt"), FileWith("06-01-1994 08:00:00", ""));
    chmod(Path("private.txt").c_str(), 0600);
    // Others may now enter the folder, so it is the file's own mode of 0600 that stops the child
    // and not the way to it.
    chmod(dir_.c_str(), 0755);
    const std::string shown = InChild([&] {
        // Root reads everything: the child becomes nobody; anyone else takes its own rights away.
        if (geteuid() == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        } else if (chmod(Path("private.txt").c_str(), 0) != 0) {
            _exit(3);
        }
        std::string text;
        SetMessageReporter([&](const QString& message) { text += message.toStdString(); });
        TestList list;
        // Should the read succeed after all, "read" ends up in the text and the comparison below
        // fails.
        if (ReadSavedList(list, Name("private.txt"))) text += "read";
        return text;
    });
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(shown, "Error 70--Permission denied: " + Path("private.txt"));
}

TEST_F(FailedSaveTest, AFullDiskKeepsTheOldFile) {
    const std::string shown = SaveInChild([] {
        // Passing the file size limit sends SIGXFSZ, which ends the process by default. With the
        // signal ignored, write fails with "File too large" and the save can handle it like a full
        // disk.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{50000, 50000};  // the new file stops at 50,000 bytes
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    });
    EXPECT_EQ(shown, "Could not save " + Path("old.txt") + ": File too large");
    ExpectOldFileAlone();
}

TEST_F(FailedSaveTest, ASaveReplacesTheFileAndKeepsItsPermissions) {
    Spit(Path("old.txt"), "old contents\r\n");
    chmod(Path("old.txt").c_str(), 0640);
    // The link's target is relative, so it is looked up in the folder of the link.
    std::filesystem::create_symlink("old.txt", Path("link.txt"));
    TestList list;
    MakeMain(list, {kRow});
    ASSERT_TRUE(SaveListToFile(list, Name("link.txt")));
    // The save has to follow the link and replace old.txt. Putting the new file in place of the
    // link would leave old.txt with its old contents.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.txt")));
    EXPECT_EQ(Slurp(Path("old.txt")).substr(0, 12), "List Title: ");
    struct stat st {};
    ASSERT_EQ(stat(Path("old.txt").c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type. A newly created file would not
    // have 0640 by itself, so the mode has to be carried over from the old one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Over a folder: refused, the folder stays.
    std::filesystem::create_directory(Path("folder"));
    EXPECT_FALSE(SaveListToFile(list, Name("folder")));
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Could not save ") + Name("folder") +
                                     QStringLiteral(": Is a directory")});
}

}  // namespace
