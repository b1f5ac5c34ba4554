// kvlist version run as a real process: plain and JSON output, messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TestSupport.h"
#include "VersionImages.h"
#include "WalkTestSupport.h"

namespace {

// Runs the built kvlist program as a separate process and checks what its caller sees: exit
// status, standard output and standard error, mostly for the version command. A test puts its
// arguments into one string, passes it to Kvlist, and compares the returned status, out and err
// with literal text or, through JsonLines, with parsed JSON. Input files are ready-made images
// under kData, or are written by the test into a temporary place when it needs an odd name, mode
// or content. The tests share that path prefix and the helpers, and none relies on another having
// run first.
const std::string kData = KELVANE_TEST_DATA "/version/";

using ProcessResult = kv::test::CommandOutcome;
using kv::test::ReadWholeFile;

// kvlist with args; prefix runs it through another program (another user's, for one).
ProcessResult Kvlist(const std::string& args, const std::string& prefix = "") {
    // The pieces are joined as they are into one shell command line. A prefix must therefore end
    // in a space or an operator such as "&& ", and a caller whose path holds a space, a newline or
    // parentheses must put quotes round it in args.
    return kv::test::RunCommand(prefix + std::string(KELVANE_BIN_DIR) + "/kvlist " + args);
}

// One JSON document is expected on each line. A blank line or an object spread over several lines
// makes parse throw, which fails the test; empty text gives an empty vector, and the last newline
// adds no element.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

}  // namespace

TEST(KvlistVersion, PlainShowsTheWindowsFields) {
    std::string path = kData + "one_lang32.dll";
    ProcessResult run = Kvlist("version " + path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, path +
                           "\n"
                           "File Version: 3.10.0.103\n"
                           "Product Version: 3.10.0.0\n"
                           "File Date Hi Bytes: 0\n"
                           "File Date Lo Bytes: 0\n"
                           "File Flags: Debug/Pre-Release\n"
                           "Operating Sys: NT/Windows32\n"
                           "File Type: DLL\n"
                           "Language: English (United States)\n"
                           "Original Filename: ONELANG.DLL\n"
                           "File Version: 3.10.0.103\n"
                           "Internal Name: ONELANG\n"
                           "Product Name: Kelvane Fixtures\n"
                           "Product Version: 3.10\n"
                           "Company Name: Kelvane Test Works\n"
                           "Legal Copyright: Copyright \xC2\xA9 2026 Kelvane Test Works\n"
                           "Legal Trademarks: Kelvane is a trademark of nobody\n"
                           "File Description: One language test library\n"
                           "Private Build: Built by the test suite\n"
                           "Special Build: Special for tests\n"
                           "Comments: Fixture with one translation\n");
}

// A Windows module that only a process of another mount namespace maps (Wine in a container): a
// tmpfs over a folder there holds it, and here the folder is empty. Its version is read through
// that process's root.
TEST(KvlistVersion, AModuleOfAnotherMountNamespaceIsReadThroughItsRoot) {
    kv::test::TempDir dir;
    // The child has to outlive the kvlist run, since the file is reachable only through it. Being
    // declared after dir, it is also destroyed before the folder is removed.
    kv::test::OtherNamespaceMapper child(dir.path(), kData + "one_lang32.dll", "ONELANG.DLL");
    if (!child.ready()) GTEST_SKIP() << "no mount namespace of its own (unshare -m needs root)";
    const std::string path = dir.File("ONELANG.DLL");
    // If the file could be seen from here, kvlist could simply open it by its path and the test
    // would pass without going through the other process's root.
    ASSERT_FALSE(std::filesystem::exists(path));
    const ProcessResult run = Kvlist("version " + path);
    EXPECT_EQ(run.status, 0) << run.err;
    // The text before the first "Product Version" is the header and the fixed file version, enough
    // to show that the right file was read. If the label is absent, find gives npos, substr
    // returns the whole output and the comparison fails.
    EXPECT_EQ(run.out.substr(0, run.out.find("Product Version")),
              path + "\nFile Version: 3.10.0.103\n");
}

// A path's control characters print as "?", so that its header and its message stay one line each;
// the JSON string keeps the path as it is.
TEST(KvlistVersion, PathsWithControlCharactersStayOnOneLine) {
    kv::test::TempDir dir;
    // One path has a newline and exists, the other has a tab and does not, so the header on
    // standard output and the message on standard error are both covered. The single quotes in the
    // commands carry both characters through the shell unchanged.
    const std::string newline = dir.File("new\nline.dll"), missing = dir.File("gone\tfile.dll");
    kv::test::CopyFile(kData + "one_lang32.dll", newline);
    ProcessResult run = Kvlist("version '" + newline + "' '" + missing + "'");
    // One failing file is enough for status 1, although the other file's block is printed in full.
    EXPECT_EQ(run.status, 1);
    // This takes the output up to and including its first newline. If the path were printed raw,
    // the cut would fall after "new" and the comparison would fail.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), dir.File("new?line.dll") + "\n");
    EXPECT_NE(run.out.find("\nFile Version: 3.10.0.103\n"), std::string::npos);
    EXPECT_EQ(run.err, dir.File("gone?file.dll") + ": No such file or directory\n");
    ProcessResult json = Kvlist("version --json '" + newline + "'");
    const std::vector<nlohmann::json> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 1u);
    // Within the JSON text the newline is escaped, so the object still takes one line, and parsing
    // gives back the exact path.
    EXPECT_EQ(lines[0]["path"], newline);
}

// JSON strings are UTF-8: a byte of a path that is not shows as its Latin-1 character, in the
// JSON of every command, so that no byte is lost.
TEST(KvlistVersion, JsonShowsBytesThatAreNotUtf8AsLatin1) {
    kv::test::TempDir dir;
    // The byte E9 followed by "." is not valid UTF-8. Read as Latin-1 it is U+00E9, which the JSON
    // must hold as the two bytes C3 A9. The file is never created, so each command also has to
    // print its object for a path it cannot open.
    const std::string latin1 = dir.File("caf\xe9.dll"), shown = dir.File("caf\u00e9.dll");
    for (const char* command : {"version --json", "who --json", "info --json"}) {
        SCOPED_TRACE(command);
        const std::vector<nlohmann::json> lines =
            JsonLines(Kvlist(std::string(command) + " '" + latin1 + "'").out);
        ASSERT_EQ(lines.size(), 1u);
        // The commands do not all use the same key: version puts the path under "path", who under
        // "file". The inner lookup is the fallback when "path" is absent.
        EXPECT_EQ(lines[0].value("path", lines[0].value("file", "")), shown);
    }
}

TEST(KvlistVersion, PlainShowsEachLanguageAndTheFailures) {
    ProcessResult run = Kvlist("version " + kData + "two_langs64.dll " + kData + "no_version.dll " +
                               kData + "fixed_only.dll");
    // The status comes from no_version.dll. The complaint about fixed_only.dll does not count as a
    // failure: ExitStatuses expects 0 when that file is given alone.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Language: English (United States)\n"), std::string::npos);
    size_t german = run.out.find("Language: German (Germany)\n");
    ASSERT_NE(german, std::string::npos);
    // The search starts at the German heading, so the name must belong to that language's block
    // and not to the English one before it.
    EXPECT_NE(run.out.find("Internal Name: ZWEISPR\n", german), std::string::npos);
    // The non-standard file is shown with its fixed information and one empty language.
    size_t fixedOnly = run.out.find(kData + "fixed_only.dll\n");
    ASSERT_NE(fixedOnly, std::string::npos);
    EXPECT_NE(run.out.find("File Version: 5.1.2600.0\nProduct", fixedOnly), std::string::npos);
    EXPECT_NE(run.out.find("Language:\nOriginal Filename:\n", fixedOnly), std::string::npos);
    // A file without a version resource leaves no header on standard output; its path appears in
    // the error message alone.
    EXPECT_EQ(run.out.find("no_version.dll"), std::string::npos);
    // One blank line between two files' blocks, none for the file that printed nothing.
    EXPECT_NE(run.out.find("Comments:\n\n" + kData + "fixed_only.dll\n"), std::string::npos);
    EXPECT_EQ(run.out.find("\n\n\n"), std::string::npos);
    // Messages follow the order of the arguments. fixed_only.dll has both a block on standard
    // output and a message here.
    EXPECT_EQ(run.err,
              kData + "no_version.dll: A version resource was not found in this module.\n" + kData +
                  "fixed_only.dll: The version resource found in this module is non-standard.\n");
}

// The blank line between blocks must depend on a block having been printed, not on the position of
// the argument. With the first file failing, a separator chosen by position would make the first
// output line empty.
TEST(KvlistVersion, PlainStartsWithThePathWhenTheFirstFileFails) {
    ProcessResult run = Kvlist("version " + kData + "no_version.dll " + kData + "one_lang64.dll");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), kData + "one_lang64.dll\n");
}

TEST(KvlistVersion, JsonKeysInTheirOrder) {
    ProcessResult run = Kvlist("version --json " + kData + "one_lang32.dll");
    ASSERT_EQ(run.status, 0);
    // ordered_json keeps the keys in the order of the text. The plain json type sorts them, so a
    // changed order would go unnoticed with it.
    const nlohmann::ordered_json one = nlohmann::ordered_json::parse(run.out);
    auto keys = [](const nlohmann::ordered_json& object) {
        std::vector<std::string> names;
        for (const auto& item : object.items()) names.push_back(item.key());
        return names;
    };
    EXPECT_EQ(keys(one), (std::vector<std::string>{"path", "status", "message", "fixed",
                                                   "languages", "strings"}));
    EXPECT_EQ(one["message"], "");
    EXPECT_EQ(keys(one["fixed"]),
              (std::vector<std::string>{"FileVersion", "ProductVersion", "FileFlags", "FileOS",
                                        "FileType", "FileDateHi", "FileDateLo"}));
    ASSERT_EQ(one["strings"].size(), 1u);
    EXPECT_EQ(keys(one["strings"][0]),
              (std::vector<std::string>{"Comments", "CompanyName", "FileDescription", "FileVersion",
                                        "InternalName", "LegalCopyright", "LegalTrademarks",
                                        "OriginalFileName", "PrivateBuild", "ProductName",
                                        "ProductVersion", "SpecialBuild"}));
}

TEST(KvlistVersion, JsonGivesOneObjectPerFile) {
    // Builds an image whose version resource has its root value emptied, so the fixed information
    // given to Root is gone again. This is the file that must end with status -2 below. The lambda
    // is called on the spot and hands its bytes to WriteTemp, which returns the path.
    std::string ne = kvtest::WriteTemp("nofixed.dll", [] {
        kvtest::Node root = kvtest::Root(kvtest::Fixed(1, 2), {}, {});
        root.value.clear();
        return kvtest::BuildNe({{0x8010, "", kvtest::Build16(root)}});
    }());
    ProcessResult run = Kvlist("version --json " + kData + "two_langs32.dll " + kData +
                               "no_translation.dll " + kData + "no_version.dll " + ne);
    EXPECT_EQ(run.status, 1);
    std::vector<nlohmann::json> lines = JsonLines(run.out);
    // Failed files get an object too, so four arguments give four lines and lines[i] belongs to
    // the i-th file. The indexing below depends on it, hence ASSERT.
    ASSERT_EQ(lines.size(), 4u);

    const nlohmann::json& two = lines[0];
    EXPECT_EQ(two["path"], kData + "two_langs32.dll");
    // This is the status of reading one file, where 1 goes with an empty message and negative
    // values with a failure. It is separate from the exit status of the process, which is 1 above
    // because two files failed.
    EXPECT_EQ(two["status"], 1);
    // The parts are 16-bit numbers and must print as unsigned: 65535 is the largest, and 32768
    // would come out as -32768 if it were treated as signed.
    EXPECT_EQ(two["fixed"]["FileVersion"], "1.65535.32768.7");
    EXPECT_EQ(two["fixed"]["FileOS"], "DOS/Windows16");
    EXPECT_EQ(two["fixed"]["FileType"], "Application");
    EXPECT_EQ(two["fixed"].size(), 7u);
    EXPECT_EQ(two["languages"],
              nlohmann::json::array({"English (United States)", "German (Germany)"}));
    ASSERT_EQ(two["strings"].size(), 2u);
    EXPECT_EQ(two["strings"][0].size(), 12u);
    EXPECT_EQ(two["strings"][0]["OriginalFileName"], "TWOLANGS.DLL");
    // The strings array runs parallel to languages: index 1 is German in both.
    EXPECT_EQ(two["strings"][1]["CompanyName"], "Kelvane Testwerke");
    // A string the file does not supply is present and empty, so every language has the same 12
    // keys.
    EXPECT_EQ(two["strings"][1]["Comments"], "");
    // The parsed objects have lost their key order, so the raw text up to the first comma is used
    // to show that "path" comes first.
    EXPECT_EQ(run.out.substr(0, run.out.find(',')), "{\"path\":\"" + kData + "two_langs32.dll\"");

    EXPECT_EQ(lines[0]["message"], "");
    // Without a translation table the strings are still read, under a single language whose name
    // is empty.
    EXPECT_EQ(lines[1]["languages"], nlohmann::json::array({""}));
    EXPECT_EQ(lines[1]["strings"][0]["FileDescription"], "No translation table");
    // The message is the version window's for the status.
    EXPECT_EQ(lines[2],
              (nlohmann::json{{"path", kData + "no_version.dll"},
                              {"status", -1},
                              {"message", "A version resource was not found in this module."}}));
    EXPECT_EQ(lines[3],
              (nlohmann::json{
                  {"path", ne},
                  {"status", -2},
                  {"message",
                   "The version resource found in this module is non-standard and unreadable."}}));
    // With --json the messages still go to standard error as well as into the objects.
    EXPECT_NE(run.err.find("no_version.dll: A version resource was not found in this module."),
              std::string::npos);
    EXPECT_NE(run.err.find("non-standard and unreadable."), std::string::npos);
}

// The table fixes three outcomes: 0 for success, including help and version, 1 when a file cannot
// be read, and 2 when the command line itself is wrong. A missing FILE, an unknown option and an
// unknown command all belong to the last.
TEST(KvlistVersion, ExitStatuses) {
    struct Case {
        std::string args;
        int exitStatus;
    } cases[] = {
        {"version " + kData + "fixed_only.dll", 0},
        {"version --json " + kData + "one_lang64.dll " + kData + "three_tables.dll", 0},
        {"version /no/such/file", 1},
        {"", 2},
        {"version", 2},
        {"version --json", 2},
        {"version --bogus " + kData + "one_lang64.dll", 2},
        {"nosuchcommand", 2},
        {"--version", 0},
        {"--help", 0},
        {"version --help", 0},
        {"--bogus", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Kvlist(c.args).status, c.exitStatus) << c.args;
    EXPECT_EQ(Kvlist("--version").out, "kvlist 3.0.0.3\n");
    EXPECT_EQ(Kvlist("version").err,
              "kvlist version: FILE is required\nRun 'kvlist version --help' for its usage.\n");
    EXPECT_NE(Kvlist("version /no/such/file").err.find("No such file or directory"),
              std::string::npos);
}

// A path that cannot be read as a file gives the system's own reason, not "no version resource".
// Root reads every file, so as root the unreadable file is read by an ordinary user's kvlist.
TEST(KvlistVersion, UnreadablePathsGiveTheSystemsReason) {
    const std::string folder = kvtest::WriteTemp("folder.dll", "");
    // WriteTemp is used here to obtain a path; its file has to go before a directory can take the
    // same name.
    std::remove(folder.c_str());
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string locked =
        kvtest::WriteTemp("locked.dll", ReadWholeFile(kData + "one_lang32.dll"));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    std::string asUser;
    if (geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
        asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        // The other user must be able to pass through the folder, so that the refusal comes from
        // the mode of the file and not from that of its folder.
        chmod(std::filesystem::path(locked).parent_path().c_str(), 0755);
    }
    struct Case {
        std::string command, err;
    } cases[] = {
        {"version " + folder, folder + ": Is a directory\n"},
        {"version --json " + folder, folder + ": Is a directory\n"},
        {"version " + locked + " " + kData + "one_lang64.dll", locked + ": Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Only the case that expects a permission error runs through setpriv; the directory cases
        // run as the current user.
        ProcessResult run =
            Kvlist(c.command, c.err.find("Permission") != std::string::npos ? asUser : "");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
    // The system's reason takes the place of the usual message in the JSON object, with the same
    // -1 that a file without a version resource gets.
    EXPECT_EQ(Kvlist("version --json " + folder).out,
              "{\"path\":\"" + folder + "\",\"status\":-1,\"message\":\"Is a directory\"}\n");
    rmdir(folder.c_str());
}

// --help goes to standard output and names every command; a command's own help names its options.
TEST(KvlistVersion, HelpNamesEveryCommand) {
    const ProcessResult help = Kvlist("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* command : {"version", "list", "compare", "Exit status:"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    const ProcessResult list = Kvlist("list --help");
    EXPECT_EQ(list.status, 0);
    for (const char* option : {"--format", "--types", "-o,--output"})
        EXPECT_NE(list.out.find(option), std::string::npos) << option;
}

// After "--" a file whose name begins with "-" is a file.
TEST(KvlistVersion, DashDashEndsTheOptions) {
    kv::test::TempDir dir;
    kv::test::CopyFile(kData + "one_lang32.dll", dir.File("-v.dll"));
    // Changing into the folder lets the argument itself begin with "-"; a full path would begin
    // with "/" and could not be mistaken for an option.
    const std::string inDir = "cd " + dir.path() + " && ";
    EXPECT_EQ(Kvlist("version -v.dll", inDir).status, 2);
    const ProcessResult run = Kvlist("version -- -v.dll", inDir);
    EXPECT_EQ(run.status, 0) << run.err;
    // "-v.dll" and its newline are 7 characters.
    EXPECT_EQ(run.out.substr(0, 7), "-v.dll\n");
}

// Output that cannot be written (a full disk) fails every command, and the version and the help,
// with the reason, instead of being lost while kvlist says it succeeded.
TEST(KvlistVersion, OutputThatCannotBeWrittenIsAFailure) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const std::string kvlist = std::string(KELVANE_BIN_DIR) + "/kvlist ";
    // The slice drops the last "/" and what follows it, leaving the folder of the program, in
    // which the library is looked for. Some items are wrapped in std::string because a braced list
    // in a range-for needs elements of one type.
    for (const std::string& args :
         {"version " + kData + "one_lang32.dll",
          "info " + kvlist.substr(0, kvlist.rfind('/')) + "/libkelvaned.so",
          std::string("list --format json"), std::string("--version"),
          std::string("list --help")}) {
        // The braces keep the redirection on kvlist itself, so its output goes to /dev/full
        // whatever redirection applies to the group. Every write to that device fails with "No
        // space left on device".
        const ProcessResult run = kv::test::RunCommand("{ " + kvlist + args + " >/dev/full; }");
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(run.err, "kvlist: could not write the output: No space left on device\n") << args;
    }
}
