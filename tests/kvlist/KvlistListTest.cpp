// kvlist list and kvlist compare run as real processes: what they write, to a file or to
// standard output, their messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "BuildList.h"
#include "ModuleList.h"
#include "PackageCache.h"
#include "PathText.h"
#include "SavedListFile.h"
#include "TestSupport.h"
#include "VersionReader.h"
#include "WalkTestSupport.h"

namespace {

using Outcome = kv::test::CommandOutcome;
using kv::test::ReadWholeFile;

const char kHeader[] =
    "Description: \r\n \r\n"
    "Name             Path                            Usage   Size     Date     Time   Version\r\n"
    " \r\n";

class KvlistListTest : public ::testing::Test {
protected:
    Outcome Kvlist(const std::string& args) {
        return kv::test::RunCommand(std::string(KELVANE_BIN_DIR) + "/kvlist " + args);
    }
    std::string Saved(const std::string& name, const std::string& title, const std::string& rows) {
        const std::string path = temp_.File(name);
        kv::test::WriteFile(path, "List Title: " + title + "\r\n" + kHeader + rows);
        return path;
    }

    kv::test::TempDir temp_;
};

const std::string kListHelp = "Run 'kvlist list --help' for its usage.\n";
const std::string kCompareHelp = "Run 'kvlist compare --help' for its usage.\n";

TEST_F(KvlistListTest, ListWritesTheCurrentListAsSaveDoes) {
    const Outcome run = Kvlist("list");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // "List Title: mm-dd-yyyy hh:mm:ss -- N modules", an empty description, and this very
    // program among the rows.
    ASSERT_GT(run.out.size(), 200u);
    EXPECT_EQ(run.out.substr(0, 12), "List Title: ");
    EXPECT_EQ(run.out.substr(31, 4), " -- ");
    EXPECT_NE(run.out.find(" modules\r\n" + std::string(kHeader)), std::string::npos);
    EXPECT_NE(run.out.find("\r\nkvlist "), std::string::npos);

    const Outcome saved = Kvlist("list -o " + temp_.File("now.txt"));
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(ReadWholeFile(temp_.File("now.txt")).substr(0, 12), "List Title: ");
    // Compared with the current list right away, nothing of its own rows is added or removed
    // but what runs now (the second kvlist and its shell).
    const Outcome since = Kvlist("compare " + temp_.File("now.txt"));
    ASSERT_EQ(since.status, 0) << since.err;
    EXPECT_EQ(since.out.substr(0, 20), "List Title: Compare ");
    EXPECT_NE(since.out.find("**** Use count changed: ****\r\n"), std::string::npos);
}

TEST_F(KvlistListTest, CompareTakesTheOlderListAsTheFirst) {
    const std::string row =
        "USER.EXE      C:\\WINDOWS\\SYSTEM\\                  0002 0012345 "
        "05/31/1994 03:10p                     \r\n";
    std::string changed = row;
    changed.replace(changed.find("0002"), 4, "0003");
    const std::string newer = Saved("new.txt", "05-31-1994 15:10:22 -- 1 modules", changed);
    const std::string older = Saved("old.txt", "05-30-1994 09:12:40", row);
    const std::string expected =
        "List Title: Compare 05-30-1994 09:12:40(1) -> 05-31-1994 15:10:22(2)\r\n" +
        std::string(kHeader) +
        "**** Added: ****\r\n"
        "             \r\n"
        "**** Removed: ****\r\n"
        "             \r\n"
        "**** Use count changed: ****\r\n"
        "(1)USER.EXE      C:\\WINDOWS\\SYSTEM\\               0002 0012345 05/31/1994 03:10p "
        "                    \r\n"
        "(2)USER.EXE      C:\\WINDOWS\\SYSTEM\\               0003 0012345 05/31/1994 03:10p "
        "                    \r\n";
    const Outcome run = Kvlist("compare " + newer + " " + older);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    // -o writes the same bytes into the file (over an older one).
    kv::test::WriteFile(temp_.File("cmp.txt"), "yesterday's comparison");
    const Outcome saved = Kvlist("compare -o " + temp_.File("cmp.txt") + " " + older + " " + newer);
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(ReadWholeFile(temp_.File("cmp.txt")), expected);
}

TEST_F(KvlistListTest, FailuresAreReportedWithTheirStatus) {
    kv::test::WriteFile(temp_.File("notes.txt"), "shopping list\r\n");
    const std::string list = Saved("a.txt", "05-30-1994 09:12:40", "");
    const std::string comparison = Saved("c.txt", "Compare 1(1) -> 2(2)", "");
    const std::string fifo = temp_.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string args;
        int status;
        std::string err;
    } cases[] = {
        {"compare " + temp_.File("missing.txt") + " " + list, 1,
         "Error 53--File not found: " + temp_.File("missing.txt") + "\n"},
        // Neither waits: a FIFO without a writer, a device that never ends.
        {"compare " + fifo, 1,
         "Error 75--Path/File access error (not a regular file): " + fifo + "\n"},
        {"compare /dev/zero", 1,
         "Error 75--Path/File access error (not a regular file): /dev/zero\n"},
        {"compare " + temp_.File("notes.txt"), 1,
         temp_.File("notes.txt") + " does not appear to be a Kelvane saved list file.\n"},
        {"compare " + comparison + " " + list, 1,
         comparison + " is a comparison, not a list to compare.\n"},
        {"compare " + list + " -o " + temp_.File("no/such/folder.txt"), 1,
         "Could not save " + temp_.File("no/such/folder.txt") + ": No such file or directory\n"},
        {"compare", 2, "kvlist compare: needs one or two saved list files\n" + kCompareHelp},
        {"compare a b c", 2, "kvlist compare: needs one or two saved list files\n" + kCompareHelp},
        {"compare " + list + " -o", 2,
         "kvlist compare: --output: 1 required FILE missing\n" + kCompareHelp},
        {"list extra", 2,
         "kvlist list: The following argument was not expected: extra\n" + kListHelp},
        {"list --json", 2,
         "kvlist list: The following argument was not expected: --json\n" + kListHelp},
        {"list --format xml", 2, "kvlist list: --format: xml not in {list,tsv,json}\n" + kListHelp},
        {"list --types DLL,COM", 2,
         "kvlist list: --types: COM not in {DLL,EXE,FON,DRV,VBX,OTHER}\n" + kListHelp},
        {"compare --format json " + temp_.File("missing.txt"), 1,
         "Error 53--File not found: " + temp_.File("missing.txt") + "\n"},
        {"compare --format tsv " + list + " -o " + temp_.File("no/such/folder.txt"), 1,
         "Could not save " + temp_.File("no/such/folder.txt") + ": No such file or directory\n"},
        {"", 2, "kvlist: A subcommand is required\nRun 'kvlist --help' for its usage.\n"},
        {"lists", 2, "kvlist: unknown command 'lists'\nRun 'kvlist --help' for its usage.\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = Kvlist(c.args);
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
    }
}

// Both files are read a row at a time, side by side; a fault is told as reading the first file
// whole and then the second tells it: a fault anywhere in the first before one in the second, a
// file's own fault before its being a comparison.
TEST_F(KvlistListTest, FaultsOfTwoFilesAreToldFirstFileFirst) {
    const std::string list = Saved("a.txt", "05-30-1994 09:12:40", "");
    const std::string comparison = Saved("c.txt", "Compare 1(1) -> 2(2)", "");
    // A header and one empty line (a row) more than a file may hold: its fault is at its end.
    const std::string emptyRows(static_cast<size_t>(kv::kMaxListFileRows) + 1, '\n');
    const std::string many = Saved("many.txt", "05-31-1994 09:12:40", emptyRows);
    const std::string manyCompared = Saved("manyc.txt", "Compare 1(1) -> 2(2)", emptyRows);
    kv::test::WriteFile(temp_.File("notes.txt"), "shopping list\r\n");
    const std::string notes = temp_.File("notes.txt");
    const std::string tooMany =
        " holds more than 5,212,338 rows, the most that a saved list "
        "file may hold.\n";
    const std::string compared = " is a comparison, not a list to compare.\n";
    const struct {
        std::string files, err;
    } cases[] = {
        {many + " " + notes, many + tooMany},
        {many + " " + comparison, many + tooMany},
        {list + " " + many, many + tooMany},
        {many + " " + list, many + tooMany},
        {list + " " + comparison, comparison + compared},
        {list + " " + manyCompared, manyCompared + tooMany},
        {manyCompared + " " + list, manyCompared + tooMany},
        {list + " " + notes, notes + " does not appear to be a Kelvane saved list file.\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = Kvlist("compare " + c.files);
        EXPECT_EQ(run.status, 1) << c.files;
        EXPECT_EQ(run.err, c.err) << c.files;
        EXPECT_EQ(run.out, "") << c.files;
    }
}

// The saved list file of rows made up as the windows hold them.
std::string ListFileOf(const std::string& title, const QStringList& rows) {
    std::string text = "List Title: " + title + "\r\n" + kHeader;
    for (const QString& row : rows)
        text += kv::BytesFromText(kv::FormatRowForFile(row, kv::kKindList)) + "\r\n";
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// A module's fields as a script reads them back: the change, then name ... version, as bytes.
using ScriptRow = std::vector<std::string>;

// The rows that the list format gives back through the reader of saved list files: its headings
// name the change of the rows under them, "(1)" and "(2)" mark the old and the new row.
std::vector<ScriptRow> RowsOfListFormat(const std::string& bytes) {
    const kv::LineSource lines = kv::LinesOf(bytes);
    kv::SavedListHeader header;
    kv::RunTimeError error;
    kv::RowList rows;
    EXPECT_EQ(kv::ReadListHeader(lines, &header, &error), kv::HeaderResult::List);
    EXPECT_EQ(kv::ReadListRows(lines, header.kind, &rows, &error), kv::RowsResult::Read);
    std::vector<ScriptRow> result;
    std::string section;
    for (const QString& row : rows) {
        if (row.startsWith(u'\t')) {
            const QString heading = row.trimmed();
            if (heading.contains(u"Added")) section = "Added";
            if (heading.contains(u"Removed")) section = "Removed";
            if (heading.contains(u"changed")) section = "Changed";
            continue;
        }
        ScriptRow one{section};
        for (const QString& field : row.split(u'\t'))
            one.push_back(kv::BytesFromText(field.trimmed()));
        if (section == "Changed") {
            one[0] = one[1].substr(0, 3) == "(1)" ? "Old" : "New";
            one[1] = one[1].substr(3);
        }
        result.push_back(one);
    }
    return result;
}

const QString kUserRow = QStringLiteral(
    "USER.EXE\tC:\\WINDOWS\\SYSTEM\\\t 0002\t0012345\t05/31/1994\t03:10p\t3.10.0.103");
const QString kGdiRow =
    QStringLiteral("GDI.EXE\tC:\\WINDOWS\\SYSTEM\\\t 0001\t0220800\t03/10/1992\t03:10a\t3.10");
const QString kKernelRow =
    QStringLiteral("KRNL386.EXE\tC:\\WINDOWS\\SYSTEM\\\t 0001\t0075490\t03/10/1992\t03:10a\t3.10");
// Longer than its columns, in a folder whose name holds a byte that is not UTF-8.
const QString kLongRow = kv::TextFromBytes(
    "libkelvane-fixture-with-a-long-name.so.3\t/opt/caf\xE9/lib/\t 0004\t1922136\t"
    "01/21/2025\t10:47p\t");

class KvlistFormatTest : public KvlistListTest {
protected:
    void SetUp() override {
        QString newUser = kUserRow;
        newUser.replace(QStringLiteral(" 0002"), QStringLiteral(" 0003"));
        kv::test::WriteFile(temp_.File("old.txt"),
                            ListFileOf("05-30-1994 09:12:40", {kGdiRow, kLongRow, kUserRow}));
        kv::test::WriteFile(temp_.File("new.txt"),
                            ListFileOf("05-31-1994 15:10:22 -- 2 modules", {kKernelRow, newUser}));
    }
    Outcome Compare(const std::string& options) {
        return Kvlist("compare " + temp_.File("old.txt") + " " + temp_.File("new.txt") + " " +
                      options);
    }
};

// Each format gives the same rows: the list format read back as Restore list from file reads
// it, TSV split at its TABs, JSON parsed.
TEST_F(KvlistFormatTest, EachFormatGivesTheSameRows) {
    const Outcome list = Compare(""), tsv = Compare("--format tsv"),
                  json = Compare("--format json");
    for (const Outcome* run : {&list, &tsv, &json}) {
        EXPECT_EQ(run->status, 0) << run->err;
        EXPECT_EQ(run->err, "");
    }
    EXPECT_EQ(
        tsv.out,
        "Change\tName\tPath\tUsage\tSize\tDate\tTime\tVersion\n"
        "Added\tKRNL386.EXE\tC:\\WINDOWS\\SYSTEM\\\t0001\t0075490\t03/10/1992\t03:10a\t3.10\n"
        "Removed\tGDI.EXE\tC:\\WINDOWS\\SYSTEM\\\t0001\t0220800\t03/10/1992\t03:10a\t3.10\n"
        "Removed\tlibkelvane-fixture-with-a-long-name.so.3\t/opt/caf\xE9/lib/\t0004\t1922136\t"
        "01/21/2025\t10:47p\t\n"
        "Old\tUSER.EXE\tC:\\WINDOWS\\SYSTEM\\\t0002\t0012345\t05/31/1994\t03:10p\t3.10.0.103\n"
        "New\tUSER.EXE\tC:\\WINDOWS\\SYSTEM\\\t0003\t0012345\t05/31/1994\t03:10p\t3.10.0.103\n");

    const std::vector<ScriptRow> saved = RowsOfListFormat(list.out);
    std::vector<ScriptRow> fromTsv;
    const std::vector<std::string> tsvLines = Lines(tsv.out);
    for (size_t i = 1; i < tsvLines.size(); ++i) fromTsv.push_back(Fields(tsvLines[i]));
    ASSERT_EQ(Fields(tsvLines[0]).size(), 8u);
    EXPECT_EQ(saved, fromTsv);

    // JSON: the fields as the list has them (a byte that is not UTF-8 as its Latin-1
    // character), usage and size as numbers, the whole path, the moment of date and time, and
    // no package facts for rows of saved lists.
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(json.out);
    EXPECT_EQ(object["title"], "Compare 05-30-1994 09:12:40(1) -> 05-31-1994 15:10:22(2)");
    EXPECT_EQ(object["description"], "");
    EXPECT_EQ(object["kind"], "COMPARE");
    ASSERT_EQ(object["rows"].size(), fromTsv.size());
    auto shown = [](const std::string& bytes) {
        return kv::ShownText(kv::TextFromBytes(bytes)).toStdString();
    };
    const std::vector<std::string> keys{"change",          "name",           "folder",  "path",
                                        "usage",           "size",           "date",    "time",
                                        "modified",        "modified_epoch", "version", "package",
                                        "package_version", "replaced"};
    for (size_t i = 0; i < fromTsv.size(); ++i) {
        SCOPED_TRACE(i);
        const nlohmann::ordered_json& row = object["rows"][i];
        const ScriptRow& tsvRow = fromTsv[i];
        std::vector<std::string> rowKeys;
        for (const auto& [key, value] : row.items()) rowKeys.push_back(key);
        EXPECT_EQ(rowKeys, keys);
        EXPECT_EQ(row["change"], tsvRow[0]);
        EXPECT_EQ(row["name"], shown(tsvRow[1]));
        EXPECT_EQ(row["folder"], shown(tsvRow[2]));
        EXPECT_EQ(row["path"], shown(tsvRow[2] + tsvRow[1]));
        ASSERT_TRUE(row["usage"].is_number_unsigned() && row["size"].is_number_unsigned());
        EXPECT_EQ(row["usage"], std::stoul(tsvRow[3]));
        EXPECT_EQ(row["size"], std::stoul(tsvRow[4]));
        EXPECT_EQ(row["date"], tsvRow[5]);
        EXPECT_EQ(row["time"], tsvRow[6]);
        EXPECT_EQ(row["version"], tsvRow[7]);
        EXPECT_TRUE(row["modified"].is_string() && row["modified_epoch"].is_number_integer());
        EXPECT_TRUE(row["package"].is_null() && row["package_version"].is_null());
        EXPECT_EQ(row["replaced"], false);
    }
    // "01/21/2025" "10:47p" in local time, with the zone's offset that day.
    const nlohmann::ordered_json& late = object["rows"][2];
    const time_t moment = kv::test::LocalMoment(2025, 1, 21, 22, 47, 0);
    EXPECT_EQ(late["modified_epoch"], static_cast<long long>(moment));
    std::tm local{};
    localtime_r(&moment, &local);
    char offset[8];
    std::strftime(offset, sizeof offset, "%z", &local);
    EXPECT_EQ(late["modified"],
              "2025-01-21T22:47:00" + std::string(offset, 3) + ":" + std::string(offset + 3));
    EXPECT_EQ(object["rows"][0]["modified_epoch"],
              static_cast<long long>(kv::test::LocalMoment(1992, 3, 10, 3, 10, 0)));
}

TEST_F(KvlistFormatTest, TypesKeepOnlyTheirModules) {
    const Outcome dll = Compare("--types dll --format tsv");
    EXPECT_EQ(dll.status, 0) << dll.err;
    ASSERT_EQ(Lines(dll.out).size(), 2u);
    EXPECT_EQ(Lines(dll.out)[1].substr(0, 18), "Removed\tlibkelvane");
    const Outcome exe = Compare("--types FON,EXE --format json");
    EXPECT_EQ(exe.status, 0) << exe.err;
    const nlohmann::json rows = nlohmann::json::parse(exe.out)["rows"];
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows)
        EXPECT_NE(row["name"].get<std::string>().find(".EXE"), std::string::npos);
    // The list format through a filter is still a saved list file, and -o writes it.
    const Outcome saved = Compare("--types DLL -o " + temp_.File("cmp.txt"));
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(RowsOfListFormat(ReadWholeFile(temp_.File("cmp.txt"))).size(), 1u);
}

// The formats are written as the rows are visited, in pieces: a comparison of many rows comes
// out whole and in order in each, and one without rows is still a whole document.
TEST_F(KvlistFormatTest, ManyRowsAndNoRowsAreWrittenWhole) {
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("M%1.DLL\t/opt/many/\t 0001\t0001000\t01/21/2025\t10:47p\t1.0")
                    .arg(i, 5, 10, QChar(u'0'));
    kv::test::WriteFile(temp_.File("many.txt"), ListFileOf("05-31-1994 15:10:22", many));
    const std::string manyFile = temp_.File("many.txt"), oldFile = temp_.File("old.txt");
    const Outcome tsv = Kvlist("compare --format tsv " + oldFile + " " + manyFile);
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    const std::vector<std::string> lines = Lines(tsv.out);
    ASSERT_EQ(lines.size(), 1u + 5000u + 3u);  // the heading, the added, the three removed
    EXPECT_EQ(lines[5000].substr(0, 15), "Added\tM04999.DL");
    const Outcome json = Kvlist("compare --format json " + oldFile + " " + manyFile);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json rows = nlohmann::json::parse(json.out)["rows"];
    ASSERT_EQ(rows.size(), 5003u);
    EXPECT_EQ(rows[4999]["name"], "M04999.DLL");
    EXPECT_EQ(rows[5002]["change"], "Removed");

    const Outcome none = Kvlist("compare --format json " + oldFile + " " + oldFile);
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out.substr(none.out.find("\"kind\"")), "\"kind\":\"COMPARE\",\"rows\":[]}\n");
}

// A row whose name is empty (an empty line of a hand-edited file) begins with a TAB as the
// section headings do, yet is a row of its section in every format.
TEST_F(KvlistFormatTest, RowsWithoutANameAreKept) {
    kv::test::WriteFile(temp_.File("blank.txt"), ListFileOf("05-30-1994 09:12:40", {"", kGdiRow}));
    kv::test::WriteFile(temp_.File("none.txt"), ListFileOf("05-31-1994 15:10:22", {kGdiRow}));
    const std::string files = temp_.File("blank.txt") + " " + temp_.File("none.txt");
    const Outcome tsv = Kvlist("compare --format tsv " + files);
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_EQ(Lines(tsv.out),
              std::vector<std::string>({"Change\tName\tPath\tUsage\tSize\tDate\tTime\tVersion",
                                        "Removed\t\t\t\t\t\t\t"}));
    const Outcome json = Kvlist("compare --format json " + files);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json rows = nlohmann::json::parse(json.out)["rows"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["change"], "Removed");
    EXPECT_EQ(rows[0]["name"], "");
}

// The current list in each format: the rows of this very program, and only of the types asked.
TEST_F(KvlistListTest, ListWritesTsvAndJsonForScripts) {
    const Outcome json = Kvlist("list --format json --types EXE");
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["kind"], "LIST");
    EXPECT_NE(object["title"].get<std::string>().find(" modules"), std::string::npos);
    bool self = false;
    for (const auto& row : object["rows"]) {
        self = self || row["name"] == "kvlist";
        EXPECT_EQ(row["name"].get<std::string>().find(".so"), std::string::npos) << row["name"];
    }
    EXPECT_TRUE(self);

    const Outcome tsv = Kvlist("list --format tsv -o " + temp_.File("now.tsv"));
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_EQ(tsv.out, "");
    const std::vector<std::string> lines = Lines(ReadWholeFile(temp_.File("now.tsv")));
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Name\tPath\tUsage\tSize\tDate\tTime\tVersion");
    for (const std::string& line : lines) EXPECT_EQ(Fields(line).size(), 7u) << line;
}

// Each module's version as the program gives it: its file version, else its package's from an
// index read from the database itself, with no cache.
TEST_F(KvlistListTest, ListGivesTheProgramsVersionsWithAndWithoutTheIndexsCache) {
    if (access("/var/lib/dpkg/status", R_OK) != 0) GTEST_SKIP() << "no Debian package database";
    // Root keeps the system's cache; another user's goes where the test says.
    const std::string folder =
        geteuid() == 0 ? kv::DefaultPackageCacheFolder() : temp_.File("cache") + "/kelvane";
    const std::string run = "XDG_CACHE_HOME=" + temp_.File("cache") + " " +
                            std::string(KELVANE_BIN_DIR) + "/kvlist list --format json";
    const std::shared_ptr<const kv::PackageIndex> index =
        kv::PackageIndex::Build(kv::kPackageDatabase);
    size_t owned = 0;
    ASSERT_TRUE(kv::OpenVersionBuffer(kv::kVersionBufferSize));
    // The first run may build the cache; the second reads it.
    for (int pass = 0; pass < 2; ++pass) {
        const Outcome list = kv::test::RunCommand(run);
        ASSERT_EQ(list.status, 0) << list.err;
        const nlohmann::json json = nlohmann::json::parse(list.out);
        for (const auto& row : json["rows"]) {
            const std::string path = row["path"];
            EXPECT_EQ(path, row["folder"].get<std::string>() + row["name"].get<std::string>());
            EXPECT_EQ(row["package_version"].is_string(), !index->VersionOf(path).empty()) << path;
            std::string version = kv::FileVersionText(kv::VersionFilePath(path));
            if (version.empty()) version = index->VersionOf(path);
            EXPECT_EQ(row["version"].get<std::string>(), version) << path;
            owned += !index->VersionOf(path).empty();
        }
    }
    kv::CloseVersionBuffer();
    EXPECT_GT(owned, 0u) << "no module of a package";
    EXPECT_NE(kv::ReadPackageCache(folder, kv::kPackageDatabase,
                                   kv::PackageIndex::DatabaseStamp(kv::kPackageDatabase)),
              nullptr);
}

// A Windows module that only a process of another mount namespace maps (Wine in a container) has
// its file facts and its version in the list, both read through that process's root; here its
// folder is empty.
TEST_F(KvlistListTest, AModuleOfAnotherMountNamespaceHasItsVersion) {
    const std::string dll = KELVANE_TEST_DATA "/version/one_lang32.dll";
    kv::test::OtherNamespaceMapper child(temp_.path(), dll, "ONELANG.DLL");
    if (!child.ready()) GTEST_SKIP() << "no mount namespace of its own (unshare -m needs root)";
    const std::string path = temp_.File("ONELANG.DLL");
    ASSERT_FALSE(std::filesystem::exists(path));
    const Outcome list = Kvlist("list --format json --types DLL");
    ASSERT_EQ(list.status, 0) << list.err;
    const nlohmann::json json = nlohmann::json::parse(list.out);
    const auto row = std::find_if(json["rows"].begin(), json["rows"].end(),
                                  [&](const nlohmann::json& r) { return r["path"] == path; });
    ASSERT_NE(row, json["rows"].end()) << list.out;
    EXPECT_EQ((*row)["size"], std::filesystem::file_size(dll));
    EXPECT_EQ((*row)["version"], "3.10.0.103");
}

}  // namespace
