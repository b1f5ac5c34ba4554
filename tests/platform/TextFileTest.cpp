// Text files: file numbers, line ends on writing and reading, and the classic error numbers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "TextFile.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;

// Runs the text file calls on real files in a temporary folder that each test gets anew. Write and
// Read go around the code under test with binary streams, so a test can state the exact bytes,
// line ends included; ReadLines goes through it. File numbers outlive a test, and several tests
// expect the lowest free one to be 1, so TearDown closes whatever a test left open, before the
// folder goes.
class TextFileTest : public ::testing::Test {
protected:
    void TearDown() override { CloseAllFiles(); }
    std::string Path(const std::string& name) const { return dir_.File(name); }
    void Write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so it is flushed and closed by the end of the statement and
        // the bytes are there for the next open.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reads a file to its end by AtEof and LineInput, then reads once more to check that a read
    // past the end gives its error and text. Each test that uses it therefore checks the end of
    // its file as well.
    std::vector<std::string> ReadLines(const std::string& name) {
        int n = FreeFile();
        EXPECT_EQ(OpenFile(Path(name), FileMode::Input, n), 0);
        std::vector<std::string> lines;
        std::string line;
        while (!AtEof(n)) {
            EXPECT_EQ(LineInput(n, &line), 0);
            lines.push_back(line);
        }
        RunTimeError err;
        EXPECT_EQ(LineInput(n, &line, &err), kErrInputPastEnd);
        EXPECT_EQ(err.text, "Input past end of file");
        EXPECT_EQ(CloseFile(n), 0);
        return lines;
    }

    kv::test::TempDir dir_;
};

TEST_F(TextFileTest, WritesCrLfAndReadsCrLfOrLf) {
    int n = FreeFile();
    ASSERT_EQ(n, 1);
    ASSERT_EQ(OpenFile(Path("out.txt"), FileMode::Output, n), 0);
    // An open takes its number out of those FreeFile offers, so the next one is 2.
    EXPECT_EQ(FreeFile(), 2);
    EXPECT_EQ(PrintLine(n, "first"), 0);
    EXPECT_EQ(PrintLine(n, ""), 0);
    EXPECT_EQ(PrintLine(n, "x\ty"), 0);
    EXPECT_EQ(CloseFile(n), 0);
    EXPECT_EQ(Read("out.txt"), "first\r\n\r\nx\ty\r\n");
    EXPECT_EQ(ReadLines("out.txt"), (std::vector<std::string>{"first", "", "x\ty"}));

    // A line end closes a line and does not start another: the two LFs after "unix" give one empty
    // line, and the text after the last LF is still a line.
    Write("mixed.txt", "dos\r\nunix\n\nlast without end");
    EXPECT_EQ(ReadLines("mixed.txt"),
              (std::vector<std::string>{"dos", "unix", "", "last without end"}));
}

// The length of an open file, for reading and for writing (what is buffered counted).
TEST_F(TextFileTest, FileLengthAndBytesReadOfAnOpenFile) {
    ASSERT_EQ(OpenFile(Path("len.txt"), FileMode::Output, 3), 0);
    EXPECT_EQ(FileLength(3), 0);
    EXPECT_EQ(BytesRead(3), -1);
    EXPECT_EQ(PrintLine(3, "first"), 0);
    // Five characters and the CR LF, though nothing has been closed yet.
    EXPECT_EQ(FileLength(3), 7);
    EXPECT_EQ(CloseFile(3), 0);
    // A closed number has no length, and -1 tells that from the 0 of an empty file.
    EXPECT_EQ(FileLength(3), -1);
    ASSERT_EQ(OpenFile(Path("len.txt"), FileMode::Input, 3), 0);
    EXPECT_EQ(FileLength(3), 7);
    EXPECT_EQ(FileLength(0), -1);
    EXPECT_EQ(BytesRead(3), 0);
    std::string line;
    EXPECT_EQ(LineInput(3, &line), 0);
    // The line end counts as read, though LineInput does not return it: 5 + 2 = 7.
    EXPECT_EQ(BytesRead(3), 7);
}

TEST_F(TextFileTest, AppendKeepsWhatIsThere) {
    Write("log.txt", "old\r\n");
    ASSERT_EQ(OpenFile(Path("log.txt"), FileMode::Append, 7), 0);
    EXPECT_EQ(PrintLine(7, "new"), 0);
    EXPECT_EQ(CloseFile(7), 0);
    EXPECT_EQ(Read("log.txt"), "old\r\nnew\r\n");
}

TEST_F(TextFileTest, EmptyFileIsAtEndAtOnce) {
    Write("empty.txt", "");
    EXPECT_TRUE(ReadLines("empty.txt").empty());
}

// A line longer than the limit is cut; the next line is read whole.
TEST_F(TextFileTest, OverlongLineIsCut) {
    // The ten characters over the limit are dropped up to the line end; were they returned as a
    // line of their own, there would be three lines.
    Write("long.txt", std::string(kMaxLineLength + 10, 'a') + "\r\nnext\r\n");
    std::vector<std::string> lines = ReadLines("long.txt");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(kMaxLineLength, 'a'));
    EXPECT_EQ(lines[1], "next");
}

// Lines are read in blocks: lines across a block's end, a CR LF split by it, a line just at the
// limit, one cut just after a CR inside it, one cut at the end of the file, and a long line after
// short ones all read as they would a character at a time.
TEST_F(TextFileTest, LinesAcrossBlocksReadWhole) {
    const std::string limit(kMaxLineLength, 'b');
    std::string bytes;
    std::vector<std::string> expected;
    // Lengths run from 0 to 96 and the line ends alternate, so over 200 KiB the block ends fall at
    // many different places in a line.
    for (int i = 0; bytes.size() < 200 * 1024; ++i) {
        const std::string line(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
        bytes += line + (i % 2 ? "\r\n" : "\n");
        expected.push_back(line);
    }
    // In the third of these the CR is the last character within the limit: the limit less one,
    // plus the CR. It is dropped at the cut as if it began a line end, so the line expected is one
    // character short of the limit, and "dd" is lost with the rest.
    bytes += limit + "\r\n" + limit + "c\r\n" + limit.substr(1) + "\rdd\n" + limit + "e";
    expected.insert(expected.end(), {limit, limit, limit.substr(1), limit});
    Write("blocks.txt", bytes);
    const std::vector<std::string> lines = ReadLines("blocks.txt");
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

// Error 53 is for a name missing from a folder that exists, 76 for a folder on the way that is
// missing or is a file. Every case opens number 1 again, which works only if the failure before it
// gave the number back.
TEST_F(TextFileTest, OpenErrors) {
    Write("present.txt", "x");
    fs::create_directory(Path("folder"));
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    const char* const notRegular = "Path/File access error (not a regular file)";
    struct Case {
        std::string path;
        FileMode mode;
        int number;
        const char* text;
    } cases[] = {
        {Path("missing.txt"), FileMode::Input, 53, "File not found"},
        {Path("nofolder/missing.txt"), FileMode::Input, 76, "Path not found"},
        {Path("nofolder/new.txt"), FileMode::Output, 76, "Path not found"},
        {Path("present.txt/below"), FileMode::Input, 76, "Path not found"},
        {Path("folder"), FileMode::Input, 75, "Path/File access error"},
        {Path("folder"), FileMode::Output, 75, "Path/File access error"},
        // Input is never waited for: a FIFO without a writer, a device without an end.
        {Path("fifo"), FileMode::Input, 75, notRegular},
        {"/dev/zero", FileMode::Input, 75, notRegular},
        {"", FileMode::Input, 52, "Bad file name or number"},
    };
    for (const Case& c : cases) {
        RunTimeError err;
        EXPECT_EQ(OpenFile(c.path, c.mode, 1, &err), c.number) << c.path;
        EXPECT_EQ(err.number, c.number) << c.path;
        EXPECT_EQ(err.text, c.text) << c.path;
        EXPECT_EQ(FreeFile(), 1) << "a failed open holds no number";
    }
}

// Permission checks do not apply to root, so the open runs as an ordinary user there.
TEST_F(TextFileTest, PermissionDenied) {
    Write("secret.txt", "x");
    chmod(Path("secret.txt").c_str(), 0);
    // Lets the other user reach the file, so that it is the file's own mode that refuses the open.
    chmod(dir_.path().c_str(), 0777);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it. Exit code
        // 99 tells a failed change of user from a wrong result, which is 1.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        RunTimeError err;
        int read = OpenFile(Path("secret.txt"), FileMode::Input, 1, &err);
        bool textOk = err.text == "Permission denied";
        int write = OpenFile(Path("secret.txt"), FileMode::Output, 2);
        // Leaves without running destructors, which would otherwise remove the parent's temporary
        // folder from within the child.
        _exit(read == 70 && write == 70 && textOk ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TextFileTest, DiskFull) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(OpenFile("/dev/full", FileMode::Output, 3), 0);
    RunTimeError err;
    // The device refuses every write, but the refusal shows only when buffered text is written
    // out. That may be in PrintLine or not until CloseFile, so the error of whichever fails first
    // is taken.
    int printed = PrintLine(3, std::string(1 << 16, 'x'), &err);
    if (printed == 0) printed = CloseFile(3, &err);
    EXPECT_EQ(printed, kErrDiskFull);
    EXPECT_EQ(err.text, "Disk full");
}

TEST_F(TextFileTest, FileNumbers) {
    Write("in.txt", "line\r\n");
    RunTimeError err;
    EXPECT_EQ(OpenFile(Path("in.txt"), FileMode::Input, 0, &err), kErrBadFileNumber);
    // Numbers run from 1 to 255, so 0 and 256 lie just outside at either end.
    EXPECT_EQ(OpenFile(Path("in.txt"), FileMode::Input, 256), kErrBadFileNumber);
    ASSERT_EQ(OpenFile(Path("in.txt"), FileMode::Input, 5), 0);
    EXPECT_EQ(OpenFile(Path("in.txt"), FileMode::Input, 5), kErrFileAlreadyOpen);
    EXPECT_EQ(PrintLine(5, "no"), kErrBadFileMode);
    std::string line;
    EXPECT_EQ(LineInput(6, &line), kErrBadFileNumber);
    EXPECT_EQ(CloseFile(6), 0) << "closing a number not in use does nothing";
    EXPECT_EQ(CloseFile(5), 0);

    // One file may be open under many numbers at once. Number 5 had to be closed above, or its
    // turn here would fail as already open.
    for (int n = 1; n <= 255; ++n) ASSERT_EQ(OpenFile(Path("in.txt"), FileMode::Input, n), 0);
    // With all 255 in use, 0 says that none is free.
    EXPECT_EQ(FreeFile(), 0);
    CloseAllFiles();
    EXPECT_EQ(FreeFile(), 1);
}

TEST(TextFileErrors, Texts) {
    EXPECT_EQ(ErrorText(61), "Disk full");
    EXPECT_EQ(ErrorText(57), "Device I/O error");
    EXPECT_EQ(ErrorText(67), "Too many files");
}

}  // namespace
