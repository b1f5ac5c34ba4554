// kvlist who run as a process: a library that a child maps under two names (a hard link), one
// deleted while the child still maps it, a file nobody maps and one that does not exist.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ProcessUsers.h"
#include "TestSupport.h"
#include "WalkTestSupport.h"

namespace {

// Runs kvlist who against child processes that map libraries in known ways, and checks the lines,
// the JSON, the messages and the exit status. A test copies a library with Library, starts a
// MapperProcess on it, waits for ready, then calls Kvlist and picks the child's lines out of the
// result with LinesOf. The child must be ready before kvlist runs and stay alive until it ends, or
// there is no mapping to find. The last test calls CommandLineText directly, without a process.
struct Outcome {
    int status;
    std::string out, err;
};

class KvlistWhoTest : public ::testing::Test {
protected:
    Outcome Kvlist(const std::string& args) {
        // The same two files serve each call and are truncated by the shell's redirection, so the
        // results are read into strings before the function returns.
        const std::string out = temp_.File("out"), err = temp_.File("err");
        const std::string command = std::string(KELVANE_BIN_DIR) + "/kvlist who " + args + " >" +
                                    out + " 2>" + err + " </dev/null";
        const int status = std::system(command.c_str());
        // system gives a wait status, not an exit code. A kvlist ended by a signal becomes -1,
        // which none of the expected statuses equals.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    }
    // A file that cannot be opened gives an empty string, not an error.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The lines of out that name process pid.
    static std::vector<std::string> LinesOf(const std::string& out, pid_t pid) {
        // Only the start of a line is compared, and the tab belongs to the match: without it, pid
        // 12 would also claim the lines of pid 123.
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(std::to_string(pid) + "\t", 0) == 0) lines.push_back(line);
        return lines;
    }
    // A fresh copy is a file of its own, so processes that map the original probe library do not
    // show up as its users. copy_file throws if the name is already taken in this folder.
    std::string Library(const std::string& name) {
        const std::string path = files_.File(name);
        std::filesystem::copy_file(kv::test::BinFile("libwalk_probe.so"), path);
        return path;
    }

    // GoogleTest builds a new fixture for each test, so both folders start empty. Keeping the
    // captured output in temp_ leaves files_ to the libraries alone.
    kv::test::TempDir temp_, files_;
};

TEST_F(KvlistWhoTest, ALibraryMappedUnderTwoNamesGivesALineForEach) {
    const std::string first = Library("libfirst.so"), second = files_.File("libsecond.so");
    std::filesystem::create_hard_link(first, second);
    kv::test::MapperProcess child({"--map", first, "--map", second});
    ASSERT_TRUE(child.ready());
    const std::string user = std::to_string(getuid());
    // Both names lead to the same file, so asking for either one must give both lines, in the same
    // order.
    for (const std::string& asked : {first, second}) {
        const Outcome who = Kvlist(asked);
        EXPECT_EQ(who.status, 0) << who.err;
        const std::vector<std::string> lines = LinesOf(who.out, child.pid());
        ASSERT_EQ(lines.size(), 2u) << who.out;
        EXPECT_TRUE(lines[0].find("\t" + first + "\t") != std::string::npos) << lines[0];
        EXPECT_TRUE(lines[1].find("\t" + second + "\t") != std::string::npos) << lines[1];
        EXPECT_NE(lines[0].find("walk_mapper --map " + first), std::string::npos) << lines[0];
    }
    const Outcome json = Kvlist("--json " + first);
    EXPECT_EQ(json.status, 0);
    const nlohmann::json out = nlohmann::json::parse(json.out);
    EXPECT_EQ(out["file"], first);
    std::vector<std::string> paths;
    // Other processes are passed over. The child must appear twice, once for each name it mapped,
    // which is why the paths are collected and not just looked up.
    for (const auto& process : out["processes"])
        if (process["pid"] == child.pid()) {
            paths.push_back(process["path"]);
            EXPECT_EQ(process["uid"], getuid());
        }
    EXPECT_EQ(paths, (std::vector<std::string>{first, second}));
}

TEST_F(KvlistWhoTest, ADeletedLibraryIsFoundUnderItsMappedName) {
    const std::string library = Library("libgone.so");
    kv::test::MapperProcess child({library});
    ASSERT_TRUE(child.ready());
    std::filesystem::remove(library);
    // Linux adds this suffix to the name of a mapped file once it has been removed. The file is
    // removed after the child is ready, because it could not be mapped by name later.
    const std::string mapped = library + " (deleted)";
    // The quotes are needed for the space and the parentheses, which the shell would otherwise
    // interpret.
    const Outcome who = Kvlist("'" + mapped + "'");
    EXPECT_EQ(who.status, 0) << who.err;
    const std::vector<std::string> lines = LinesOf(who.out, child.pid());
    ASSERT_EQ(lines.size(), 1u) << who.out;
    EXPECT_NE(lines[0].find("\t" + mapped + "\t"), std::string::npos) << lines[0];
}

// A process that maps a library only as data is not one of its users: the walk does not count
// it, and who lists it apart, after the users under a line that says so (under "data_only" in
// JSON). With no user left the file has none.
TEST_F(KvlistWhoTest, AProcessMappingALibraryOnlyAsDataIsListedApart) {
    const std::string library = Library("libread.so");
    kv::test::MapperProcess user({library}), reader({"--data", library});
    ASSERT_TRUE(user.ready() && reader.ready());
    const std::vector<kv::ModuleInfo> modules = kv::SnapshotModules();
    const kv::ModuleInfo* module = kv::test::FindModule(modules, library);
    ASSERT_NE(module, nullptr);
    // Two processes map the file, but the count is 1 because the reader does not add to it.
    EXPECT_EQ(module->usage, 1u);

    const Outcome who = Kvlist(library);
    EXPECT_EQ(who.status, 0) << who.err;
    // at(0) throws when the process has no line, which fails the test instead of reading past the
    // end of the vector.
    const std::string userLine = LinesOf(who.out, user.pid()).at(0);
    const std::string readerLine = LinesOf(who.out, reader.pid()).at(0);
    const size_t heading = who.out.find(std::string(kv::kDataOnlyHeading) + "\n");
    ASSERT_NE(heading, std::string::npos) << who.out;
    // Positions in the text stand for order: the user's line before the heading, the reader's
    // after it.
    EXPECT_LT(who.out.find(userLine), heading);
    EXPECT_GT(who.out.find(readerLine), heading);

    const nlohmann::json json = nlohmann::json::parse(Kvlist("--json " + library).out);
    auto pids = [](const nlohmann::json& processes) {
        std::vector<pid_t> out;
        for (const auto& process : processes) out.push_back(process["pid"]);
        return out;
    };
    EXPECT_EQ(pids(json["processes"]), std::vector<pid_t>{user.pid()});
    EXPECT_EQ(pids(json["data_only"]), std::vector<pid_t>{reader.pid()});

    // From here the reader is the only process left that maps the library.
    user.Stop();
    const Outcome none = Kvlist(library);
    // A file mapped only as data counts as unused for the exit status, yet the reader is still
    // listed: the heading stands at position 0 because no user lines come before it.
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, library + ": no process maps this file as code; 1 maps it only as data\n");
    EXPECT_EQ(none.out.find(kv::kDataOnlyHeading), 0u) << none.out;
}

TEST_F(KvlistWhoTest, AFileNobodyMapsAndAMissingFileFail) {
    const std::string unused = Library("libunused.so");
    // The two failures have different messages, and the first must not keep the second file from
    // being looked at.
    const Outcome nobody = Kvlist(unused + " " + files_.File("missing.so"));
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(nobody.out, "");
    EXPECT_EQ(nobody.err, unused + ": no process maps this file\n" + files_.File("missing.so") +
                              ": No such file or directory\n");
    // No file at all is an error of usage, so it gives 2 and not 1.
    EXPECT_EQ(Kvlist("").status, 2);
}

TEST(CommandLineTextTest, ArgumentsJoinedAndControlCharactersShown) {
    using std::string_literals::operator""s;
    // The s suffix keeps the zero bytes inside the string; as a plain C string it would end after
    // "bash". Zeros between arguments become spaces, and the one at the end leaves no trailing
    // space.
    EXPECT_EQ(kv::CommandLineText("bash\0-c\0echo hi\0"s, 4096), "bash -c echo hi");
    // The tab and the escape byte each become "?", while the printable rest of the colour
    // sequence, "[31m", stays.
    EXPECT_EQ(kv::CommandLineText("a\tb\x1b[31m\0"s, 4096), "a?b?[31m");
    // The second argument limits the length: with 3, "abcdef" is cut to "abc".
    EXPECT_EQ(kv::CommandLineText("abcdef"s, 3), "abc");
    EXPECT_EQ(kv::CommandLineText(""s, 10), "");
}

}  // namespace
