// Saving where other users put things: links followed only as the protected-links rule allows,
// targets that are not this user's own single regular file written in place, a FIFO without a
// reader refused at once, no set-user-ID on a new file, and no new file left by a save that a
// signal ended or that was killed outright. Files of another user are made by a child that
// becomes nobody, which needs root; those cases say so and skip otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "FileSave.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using kv::FileSave;
using kv::test::ReadWholeFile;
using kv::test::WriteFile;

constexpr uid_t kNobody = 65534;
constexpr char kList[] = "List Title: now\r\n";

// Saves text into path; the failure's text, or "saved".
std::string Save(const std::string& path, const std::string& text = kList) {
    FileSave file(path);
    if (file.Open() && file.Write(text) && file.Commit()) return "saved";
    return file.ErrorText();
}

// Runs body in a child process as nobody and waits for it; true when body returned true.
bool AsNobody(const std::function<bool()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The names in a folder.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

class FileSaveTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_.File(name); }

    kv::test::TempDir dir_;
};

TEST_F(FileSaveTest, LinksInFoldersThatOthersMayWriteAreFollowedOnlyAsTheRuleAllows) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's links needs root";
    chmod(dir_.path().c_str(), 0755);
    for (const char* folder : {"sticky", "theirs"}) {
        fs::create_directory(Path(folder));
        chmod(Path(folder).c_str(), 01777);
    }
    ASSERT_EQ(chown(Path("theirs").c_str(), kNobody, kNobody), 0);
    WriteFile(Path("secret"), "root's own");
    fs::create_directory(Path("private"));
    fs::create_symlink(Path("mine-target"), Path("sticky/mine.txt"));
    ASSERT_TRUE(AsNobody([&] {
        return symlink(Path("secret").c_str(), Path("sticky/snap.txt").c_str()) == 0 &&
               symlink(Path("private").c_str(), Path("sticky/sub").c_str()) == 0 &&
               symlink(Path("their-target").c_str(), Path("theirs/own.txt").c_str()) == 0;
    }));
    const std::string refused =
        "Permission denied (a symbolic link of another user, in a folder that others may write)";
    const struct {
        std::string path, outcome, written;
    } cases[] = {
        {"sticky/snap.txt", refused, ""},
        {"sticky/sub/x.txt", refused, ""},
        {"sticky/mine.txt", "saved", "mine-target"},  // the saving user's own link
        {"theirs/own.txt", "saved", "their-target"},  // the folder's owner's link
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Save(Path(c.path)), c.outcome) << c.path;
        if (!c.written.empty()) {
            EXPECT_EQ(ReadWholeFile(Path(c.written)), kList) << c.path;
        }
    }
    EXPECT_EQ(ReadWholeFile(Path("secret")), "root's own");
    EXPECT_TRUE(fs::is_symlink(Path("sticky/snap.txt")));
    EXPECT_TRUE(fs::is_empty(Path("private")));
}

// Every name of a file with several names sees the list.
TEST_F(FileSaveTest, AFileWithSeveralNamesIsWrittenInPlace) {
    WriteFile(Path("a.txt"), "old text");
    fs::create_hard_link(Path("a.txt"), Path("b.txt"));
    const ino_t inode = StatOf(Path("a.txt")).st_ino;
    EXPECT_EQ(Save(Path("a.txt")), "saved");
    EXPECT_EQ(ReadWholeFile(Path("b.txt")), kList);
    EXPECT_EQ(StatOf(Path("a.txt")).st_ino, inode);
    EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"a.txt", "b.txt"}));
}

// Another user's file and a device keep their owner, mode and kind.
TEST_F(FileSaveTest, OtherUsersFilesAndDevicesKeepTheirOwnerModeAndKind) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's file and a device needs root";
    WriteFile(Path("theirs.txt"), "nobody's text");
    ASSERT_EQ(chown(Path("theirs.txt").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(Path("theirs.txt").c_str(), 06777), 0);
    ASSERT_EQ(mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_EQ(Save(Path("theirs.txt")), "saved");
    EXPECT_EQ(Save(Path("null")), "saved");
    const struct stat theirs = StatOf(Path("theirs.txt"));
    EXPECT_EQ(theirs.st_uid, kNobody);
    EXPECT_EQ(theirs.st_mode, S_IFREG | 06777);
    EXPECT_EQ(ReadWholeFile(Path("theirs.txt")), kList);
    const struct stat null = StatOf(Path("null"));
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_EQ(null.st_rdev, makedev(1, 3));
    EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"null", "theirs.txt"}));
}

TEST_F(FileSaveTest, ANewFileNeverCarriesSetUserOrGroupId) {
    WriteFile(Path("tool"), "old");
    ASSERT_EQ(chmod(Path("tool").c_str(), 06755), 0);
    EXPECT_EQ(Save(Path("tool")), "saved");
    EXPECT_EQ(StatOf(Path("tool")).st_mode, S_IFREG | 0755);
    EXPECT_EQ(ReadWholeFile(Path("tool")), kList);
}

TEST_F(FileSaveTest, AFifoIsRefusedAtOnceWithoutAReaderAndFedWithOne) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(Save(Path("fifo")), "No process is reading from this FIFO");
    const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(Save(Path("fifo")), "saved");
    char bytes[64] = {};
    EXPECT_EQ(read(reader, bytes, sizeof bytes), static_cast<ssize_t>(sizeof kList - 1));
    EXPECT_EQ(std::string(bytes), kList);
    close(reader);
    EXPECT_TRUE(S_ISFIFO(StatOf(Path("fifo")).st_mode));
}

// /dev/stdout leads to /proc/self/fd/1, a link whose text ("pipe:[…]") is no path: the kernel
// follows it to the open file, which is written where it is.
TEST_F(FileSaveTest, AnOpenFileNamedThroughTheProcessFileSystemIsWrittenInPlace) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_EQ(Save("/proc/self/fd/" + std::to_string(pipeEnds[1])), "saved");
    char bytes[64] = {};
    EXPECT_EQ(read(pipeEnds[0], bytes, sizeof bytes), static_cast<ssize_t>(sizeof kList - 1));
    EXPECT_EQ(std::string(bytes), kList);
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    WriteFile(Path("out.txt"), "older and longer text");
    const int out = open(Path("out.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(out, 0);
    EXPECT_EQ(Save("/dev/fd/" + std::to_string(out)), "saved");
    close(out);
    EXPECT_EQ(ReadWholeFile(Path("out.txt")), kList);
    EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"out.txt"}));
}

// A child starts a save over old.txt, writes, and then ends by the signal.
int SaveEndedBy(const std::string& target, int signal) {
    const pid_t child = fork();
    if (child == 0) {
        FileSave file(target);
        if (!file.Open() || !file.Write(std::string(100000, 'x'))) _exit(3);
        raise(signal);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST_F(FileSaveTest, ASaveEndedByTermIntOrHupRemovesItsNewFile) {
    WriteFile(Path("old.txt"), "old");
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EQ(SaveEndedBy(Path("old.txt"), signal), signal);
        EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"old.txt"}) << strsignal(signal);
        EXPECT_EQ(ReadWholeFile(Path("old.txt")), "old");
    }
}

TEST_F(FileSaveTest, ANewFileLeftByAKilledSaveGoesWithTheNextSaveOfItsTarget) {
    WriteFile(Path("old.txt"), "old");
    ASSERT_EQ(SaveEndedBy(Path("old.txt"), SIGKILL), SIGKILL);
    ASSERT_EQ(Names(dir_.path()).size(), 2u) << "the killed save leaves its new file";
    // A save of another name leaves it; a save in progress keeps its own.
    EXPECT_EQ(Save(Path("other.txt")), "saved");
    EXPECT_EQ(Names(dir_.path()).size(), 3u);
    FileSave inProgress(Path("old.txt"));
    ASSERT_TRUE(inProgress.Open());
    EXPECT_EQ(Save(Path("old.txt")), "saved");
    EXPECT_EQ(Names(dir_.path()).size(), 3u) << "the save in progress keeps its new file";
    EXPECT_EQ(ReadWholeFile(Path("old.txt")), kList);
    ASSERT_TRUE(inProgress.Write("later") && inProgress.Commit());
    EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"old.txt", "other.txt"}));
    EXPECT_EQ(ReadWholeFile(Path("old.txt")), "later");
}

}  // namespace
