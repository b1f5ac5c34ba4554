// kvlist list and kvlist compare run as real processes: what they write, to a file or to
// standard output, their messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "TestSupport.h"

namespace {

// Holds what one finished run left behind: status is the exit code, or -1 if the process did not
// exit normally; out and err are the complete bytes of both streams.
struct Outcome {
    int status;
    std::string out, err;
};

// Binary mode leaves every \r\n as written, which the exact comparisons below depend on. A file
// that cannot be opened reads as an empty string, so a missing file looks the same as an empty
// one.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char kHeader[] =
    "Description: \r\n \r\n"
    "Name             Path                            Usage   Size     Date     Time   Version\r\n"
    " \r\n";

class KvlistListTest : public ::testing::Test {
protected:
    // The shell splits args, so a file name with spaces would arrive as several arguments. Each
    // call overwrites the same two capture files, which is why their text is copied into the
    // Outcome before returning. Standard input is /dev/null, so a run cannot wait for typing.
    Outcome Kvlist(const std::string& args) {
        const std::string out = temp_.File("out"), err = temp_.File("err");
        const std::string command = std::string(KELVANE_BIN_DIR) + "/kvlist " + args + " >" + out +
                                    " 2>" + err + " </dev/null";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code: on Linux an exit with 2 comes back as
        // 512, and WEXITSTATUS turns it into 2 again.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    }
    // The caller ends each row with \r\n. Empty rows still make a list that compare accepts, one
    // without modules.
    std::string Saved(const std::string& name, const std::string& title, const std::string& rows) {
        const std::string path = temp_.File(name);
        kv::test::WriteFile(path, "List Title: " + title + "\r\n" + kHeader + rows);
        return path;
    }

    // GoogleTest builds a new fixture for each test, so files are not shared between tests. The
    // names "out" and "err" are taken by Kvlist.
    kv::test::TempDir temp_;
};

TEST_F(KvlistListTest, ListWritesTheCurrentListAsSaveDoes) {
    const Outcome run = Kvlist("list");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // "List Title: mm-dd-yyyy hh:mm:ss -- N modules", an empty description, and this very
    // program among the rows.
    ASSERT_GT(run.out.size(), 200u);
    EXPECT_EQ(run.out.substr(0, 12), "List Title: ");
    // "List Title: " takes 12 characters and the date and time 19, so the separator starts at 31.
    // The size check above keeps substr from throwing on short output.
    EXPECT_EQ(run.out.substr(31, 4), " -- ");
    EXPECT_NE(run.out.find(" modules\r\n" + std::string(kHeader)), std::string::npos);
    // The leading line break ties the name to the start of a row, so a path containing it does not
    // count.
    EXPECT_NE(run.out.find("\r\nkvlist "), std::string::npos);

    const Outcome saved = Kvlist("list -o " + temp_.File("now.txt"));
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(Slurp(temp_.File("now.txt")).substr(0, 12), "List Title: ");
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
    // The first "0002" is the usage field. Replacing four digits with four keeps the columns in
    // place, and only the use count differs.
    changed.replace(changed.find("0002"), 4, "0003");
    // The newer list is written first and also passed first below, so the expected order follows
    // neither; the dates in the titles put the older one at (1).
    const std::string newer = Saved("new.txt", "05-31-1994 15:10:22 -- 1 modules", changed);
    const std::string older = Saved("old.txt", "05-30-1994 09:12:40", row);
    // Sections without rows still show a line of blanks. In a changed pair the three characters of
    // "(1)" or "(2)" come out of the path's padding, so the usage column does not shift.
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
    EXPECT_EQ(Slurp(temp_.File("cmp.txt")), expected);
}

TEST_F(KvlistListTest, FailuresAreReportedWithTheirStatus) {
    kv::test::WriteFile(temp_.File("notes.txt"), "shopping list\r\n");
    const std::string list = Saved("a.txt", "05-30-1994 09:12:40", "");
    // Differs from the list above only in its title, so "Compare" there is what gets it refused.
    const std::string comparison = Saved("c.txt", "Compare 1(1) -> 2(2)", "");
    // Status 1 means that a file could not be used or written, 2 that the arguments were wrong.
    // "compare a b c" names files that do not exist yet expects 2: the count is checked before any
    // file is opened.
    const struct {
        std::string args;
        int status;
        std::string err;
    } cases[] = {
        {"compare " + temp_.File("missing.txt") + " " + list, 1, "Error 53--File not found\n"},
        {"compare " + temp_.File("notes.txt"), 1,
         temp_.File("notes.txt") + " does not appear to be a Kelvane saved list file.\n"},
        {"compare " + comparison + " " + list, 1,
         comparison + " is a comparison, not a list to compare.\n"},
        {"compare " + list + " -o " + temp_.File("no/such/folder.txt"), 1,
         "Could not save " + temp_.File("no/such/folder.txt") + ": No such file or directory\n"},
        {"compare", 2, "kvlist compare: needs one or two saved list files\n"},
        {"compare a b c", 2, "kvlist compare: needs one or two saved list files\n"},
        {"compare " + list + " -o", 2, "kvlist compare: -o needs one file name\n"},
        {"list extra", 2, "kvlist list: takes no file, only -o FILE\n"},
        {"list --json", 2, "kvlist list: unknown option '--json'\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = Kvlist(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        // Output stays empty even when only the save fails: the comparison does not fall back to
        // standard output.
        EXPECT_EQ(run.out, "") << c.args;
    }
}

}  // namespace
