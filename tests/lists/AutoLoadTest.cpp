// Autoload list files as tables of cases: what is told and asked, and which libraries the test
// process maps afterwards. Each case copies a small test library under its own names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AutoLoad.h"
#include "Loader.h"
#include "TestSupport.h"

using namespace kv;

namespace {

using kv::test::TempDir;

// Whether this process maps the file at path now.
bool Mapped(const std::string& path) {
    // Each line of the maps file ends with the path of the mapped file, and the fields before it
    // hold no slash, so the first slash starts the path. Comparing from there to the end of the
    // line demands the whole path: a longer path that merely begins with this one does not match,
    // and an anonymous mapping has no slash at all.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.compare(at, std::string::npos, path) == 0) return true;
    }
    return false;
}

// Frees every own load of a library the case loaded.
void Release(const std::string& name) {
    // The handle is looked up once and then freed until FreeLibrary returns false, so a library
    // loaded twice is released twice. A handle of 0 skips the loop, which lets a caller name a
    // library that the case did not load.
    const uint16_t handle = GetModuleHandle(name.c_str());
    while (handle != 0 && FreeLibrary(handle)) {
    }
}

// Gives each test its own folder with two copies of one probe library and a text file that is no
// library. Separate copies have separate paths, so a look at the process's mappings tells which
// list line was loaded.
class AutoLoadTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string probe = std::string(KELVANE_BIN_DIR) + "/libwalk_probe.so";
        kv::test::CopyFile(probe, dir_.File("libone.so"));
        kv::test::CopyFile(probe, dir_.File("libtwo.so"));
        kv::test::WriteFile(dir_.File("notes.txt"), "not a library\n");
    }
    // Also called by hand between the cases of a table, so it must stay harmless when run twice.
    void TearDown() override {
        Release("libone.so");
        Release("libtwo.so");
    }

    // Runs the autoload over a list file of text ("DIR" stands for the case's folder); the abort
    // question takes its answers from answers, in order.
    void Run(const std::string& text, std::deque<bool> answers = {}) {
        // One test may call Run many times, so the records of the previous list go first.
        told_.clear();
        asked_.clear();
        const std::string list = dir_.File("loadlist.txt");
        kv::test::WriteFile(list, Expand(text));
        AutoLoadPrompts prompts;
        prompts.tell = [this](const QString& t) { told_.push_back(t.toStdString()); };
        // The lambda holds a reference to Run's own copy of the answers, which outlives the
        // AutoLoad call below.
        prompts.askAbort = [this, &answers](const QString& q) {
            asked_.push_back(q.toStdString());
            // A question without a prepared answer fails the test but is answered No, so the list
            // runs on and the later checks still report.
            if (answers.empty()) ADD_FAILURE() << "unexpected question: " << q.toStdString();
            const bool abort = !answers.empty() && answers.front();
            if (!answers.empty()) answers.pop_front();
            return abort;
        };
        AutoLoad(list, prompts);
        // Answers left over mean that fewer questions came than the case expects.
        EXPECT_TRUE(answers.empty()) << "questions not asked";
    }

    // Each pass searches again from the start of the text, so the folder's own path must not
    // contain the placeholder or the loop would not end.
    std::string Expand(std::string text) const {
        for (size_t at; (at = text.find("DIR")) != std::string::npos;) {
            text.replace(at, 3, dir_.path());
        }
        return text;
    }

    TempDir dir_;
    std::vector<std::string> told_, asked_;
};

// The first line of each message (the loader's text follows on the next).
std::vector<std::string> FirstLines(const std::vector<std::string>& messages) {
    // A message without a line break is kept whole, since substr takes npos as "to the end".
    std::vector<std::string> out;
    for (const std::string& m : messages) out.push_back(m.substr(0, m.find('\n')));
    return out;
}

TEST_F(AutoLoadTest, ListFilesAsTheyAreWritten) {
    // The defaults let a case name just the fields it cares about; an empty told or asked still
    // counts, as a check that nothing was said.
    struct Case {
        const char* what;
        std::string file;
        std::deque<bool> answers = {};  // to the abort question: true is Yes
        std::vector<std::string> told = {}, asked = {};
        std::vector<std::string> mapped = {}, notMapped = {};
    };
    // Still holds the placeholder, which the loop below expands. The same sentence is told when
    // the failing line is the last of the file and becomes a question when any line follows, even
    // a blank one or a comment.
    const std::string notLibrary = "Error loading DIR/notes.txt. LoadLibrary call returned 11.";
    const std::vector<Case> cases = {
        {.what = "blanks and comments only",
         .file = "\r\n   \r\n; a comment\r\n' another\r\n\t\r\n",
         .notMapped = {"DIR/libone.so"}},
        {.what = "indented path with trailing blanks",
         .file = "   DIR/libone.so   \r\n",
         .mapped = {"DIR/libone.so"}},
        {.what = "LF line ends, several libraries",
         .file = "DIR/libone.so\nDIR/libtwo.so\n",
         .mapped = {"DIR/libone.so", "DIR/libtwo.so"}},
        {.what = "a listed file that is missing",
         .file = "DIR/libmissing.so\r\nDIR/libone.so\r\n",
         .told = {"Could not find DIR/libmissing.so"},
         .mapped = {"DIR/libone.so"}},
        {.what = "a wildcard passes the test and fails in the loader",
         .file = "DIR/libon?.*\r\n",
         .told = {"Error loading DIR/libon?.*. LoadLibrary call returned 2."},
         .notMapped = {"DIR/libone.so"}},
        {.what = "a wildcard nothing matches",
         .file = "DIR/libzz*.so\r\n",
         .told = {"Could not find DIR/libzz*.so"}},
        {.what = "not a library, on the very last line",
         .file = "DIR/libone.so\r\nDIR/notes.txt",
         .told = {notLibrary},
         .mapped = {"DIR/libone.so"}},
        {.what = "not a library, last line with its line end",
         .file = "DIR/notes.txt\r\n",
         .told = {notLibrary}},
        {.what = "failure followed by blank and comment lines asks",
         .file = "DIR/notes.txt\r\n\r\n; end\r\n",
         .answers = {false},
         .asked = {notLibrary + " Abort loading files?"}},
        {.what = "Yes to the question stops",
         .file = "DIR/notes.txt\r\nDIR/libone.so\r\n",
         .answers = {true},
         .asked = {notLibrary + " Abort loading files?"},
         .notMapped = {"DIR/libone.so"}},
        {.what = "No to the question goes on",
         .file = "DIR/notes.txt\r\nDIR/libone.so\r\n",
         .answers = {false},
         .asked = {notLibrary + " Abort loading files?"},
         .mapped = {"DIR/libone.so"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answers are passed by value, so the constant table keeps its own.
        Run(c.file, c.answers);
        std::vector<std::string> told, asked;
        for (const std::string& t : c.told) told.push_back(Expand(t));
        for (const std::string& a : c.asked) asked.push_back(Expand(a));
        EXPECT_EQ(FirstLines(told_), told);
        EXPECT_EQ(FirstLines(asked_), asked);
        for (const std::string& m : c.mapped) EXPECT_TRUE(Mapped(Expand(m))) << m;
        for (const std::string& m : c.notMapped) EXPECT_FALSE(Mapped(Expand(m))) << m;
        // Unloads this case's libraries; otherwise one left mapped would satisfy the next case's
        // mapped list or break its notMapped list.
        TearDown();
    }
}

// A loader failure keeps the message's own text and adds the loader's below it.
TEST_F(AutoLoadTest, LoaderFailuresCarryTheLoadersText) {
    // The failing line is the last one, so the message arrives through tell and no answer is
    // needed.
    Run("DIR/notes.txt\r\n");
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0], Expand("Error loading DIR/notes.txt. LoadLibrary call returned 11.\n") +
                            LastLoaderError());
    // Without this the comparison above would also hold for an empty loader text.
    EXPECT_FALSE(LastLoaderError().empty());
}

// A bare name is a file of the current folder, as the existence test finds it, not a name for the
// loader to search its own path for.
TEST_F(AutoLoadTest, ABareNameLoadsTheFileOfTheCurrentFolder) {
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    Run("libone.so\r\n");
    // The current folder belongs to the whole process, so it is put back before the checks.
    std::filesystem::current_path(before);
    EXPECT_EQ(told_, std::vector<std::string>{});
    // The maps file shows the full path, which proves which file the bare name led to.
    EXPECT_TRUE(Mapped(dir_.File("libone.so")));
}

TEST_F(AutoLoadTest, AListFileThatCannotBeFoundOrRead) {
    std::vector<std::string> told;
    AutoLoadPrompts prompts;
    prompts.tell = [&](const QString& t) { told.push_back(t.toStdString()); };
    prompts.askAbort = [](const QString&) { return true; };
    AutoLoad(dir_.File("missing.txt"), prompts);
    // The blanks do not split the argument: the message must name the whole text as one path.
    AutoLoad("several words as one path", prompts);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "Could not find input file " + dir_.File("missing.txt"));
    EXPECT_EQ(told[1], "Could not find input file several words as one path");

    // Skipping here leaves the checks above in force; mode 0 would not keep root from opening the
    // file.
    if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    const std::string locked = dir_.File("locked.txt");
    kv::test::WriteFile(locked, dir_.File("libone.so") + "\r\n");
    chmod(locked.c_str(), 0);
    // The earlier messages are dropped so that the comparison sees just the one for the locked
    // file.
    told.clear();
    AutoLoad(locked, prompts);
    EXPECT_EQ(told, std::vector<std::string>{"Error 70 accessing input file " + locked +
                                             ": Permission denied"});
    EXPECT_FALSE(Mapped(dir_.File("libone.so")));
}

// A list past its limits loads nothing, and says which limit; a FIFO or a device is read without
// waiting and refused.
TEST_F(AutoLoadTest, AListPastItsLimitsLoadsNothing) {
    // A valid library stands first in the oversized lists, so loading that began before the limit
    // was noticed would show in the mappings.
    const std::string first = dir_.File("libone.so") + "\r\n";
    const std::string limit =
        ", the most that a list of libraries to load may hold; nothing was "
        "loaded.";
    const std::string sparse = dir_.File("sparse.txt");
    kv::test::WriteFile(sparse, first);
    // Extends the file with zero bytes to one byte past the limit, the smallest size that must be
    // refused, without writing them out.
    ASSERT_EQ(truncate(sparse.c_str(), kMaxAutoLoadBytes + 1), 0);
    const std::string lines = dir_.File("lines.txt");
    // The library's line plus 10,000 empty ones makes 10,001, one too many.
    kv::test::WriteFile(lines, first + std::string(kMaxAutoLoadLines, '\n'));
    const std::string fifo = dir_.File("fifo");
    // No one opens the other end, so an ordinary blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string notRegular = ": Path/File access error (not a regular file)";
    const struct {
        std::string file, message;
    } cases[] = {
        {sparse, "Input file " + sparse + " is larger than 1 MiB" + limit},
        {lines, "Input file " + lines + " holds more than 10,000 lines" + limit},
        {fifo, "Error 75 accessing input file " + fifo + notRegular},
        {"/dev/zero", "Error 75 accessing input file /dev/zero" + notRegular},
    };
    for (const auto& c : cases) {
        std::vector<std::string> read;
        QString failure;
        EXPECT_FALSE(ReadAutoLoadList(c.file, &read, &failure)) << c.file;
        EXPECT_EQ(failure.toStdString(), c.message);
    }
    // The reader alone was checked above; now the whole autoload must pass on the same message
    // once and load nothing.
    told_.clear();
    AutoLoadPrompts prompts;
    prompts.tell = [this](const QString& t) { told_.push_back(t.toStdString()); };
    AutoLoad(lines, prompts);
    EXPECT_EQ(told_, std::vector<std::string>{cases[1].message});
    EXPECT_FALSE(Mapped(dir_.File("libone.so")));
    // The most lines a list may hold load.
    kv::test::WriteFile(lines, first + std::string(kMaxAutoLoadLines - 1, '\n'));
    // The file now holds the library's line and 9,999 empty ones, exactly 10,000, so the same
    // prompts must stay silent.
    told_.clear();
    AutoLoad(lines, prompts);
    EXPECT_TRUE(told_.empty());
    EXPECT_TRUE(Mapped(dir_.File("libone.so")));
}

}  // namespace
