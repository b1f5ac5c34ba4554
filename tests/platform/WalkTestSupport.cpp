/*
 * Sets up what a module walk is tested against: child processes with known mappings, a fixture
 * tree in place of /proc, and a small dpkg package with a database of its own. A mapper child is
 * started with pipes on its input and output; it reports once its files are mapped, and closing
 * its input ends it. The fixture tree works through the global walk settings, which are put back
 * when it goes. Setup failures are not thrown by the mapper or the package but kept in ready() and
 * installed(), for a test to ask first.
 */
#include "WalkTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Passed on to the child, so that it runs with the tests' own environment.
extern char** environ;

namespace kv::test {

MapperProcess::MapperProcess(const std::vector<std::string>& libraries,
                             const std::vector<std::string>& launcher) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the child from inheriting the pipe ends themselves. If it held the write
    // end of its own input, it would never see that input end, and Stop would wait forever. The
    // copies made by dup2 below stay open across the exec.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::vector<std::string> args(launcher);
    args.push_back(BinFile("walk_mapper"));
    args.insert(args.end(), libraries.begin(), libraries.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change or grow before the
    // spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // With this end still open here, the read below would not return if the child died without a
    // word.
    close(fromChild[1]);
    input_ = toChild[1];
    char word[6] = {};
    // Waits until the child has mapped everything or has gone. A launcher that fails closes the
    // pipe, the read gives 0 bytes, and ready_ stays false.
    ready_ = pid_ > 0 && read(fromChild[0], word, sizeof word) == sizeof word &&
             std::string(word, 6) == "ready\n";
    close(fromChild[0]);
}

MapperProcess::~MapperProcess() {
    Stop();
}

// The input is closed before the wait, since its end is what the mapper exits on; the other way
// round would hang. Both members are reset, so the destructor may follow an earlier Stop.
void MapperProcess::Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// $0 walk_mapper, $1 the folder, $2 the file to copy there, $3 the copy's name.
OtherNamespaceMapper::OtherNamespaceMapper(const std::string& folder, const std::string& source,
                                           const std::string& name)
    : MapperProcess({folder, source, name},
                    {"unshare", "-m", "sh", "-c",
                     "mount -t tmpfs kelvane \"$1\" && cp \"$2\" \"$1/$3\" && "
                     "exec \"$0\" --map \"$1/$3\""}) {}

FixtureProcRoot::FixtureProcRoot() : saved_(GetWalkSettings()) {
    WalkSettings settings = saved_;
    settings.procRoot = dir_.path();
    SetWalkSettings(settings);
}

FixtureProcRoot::~FixtureProcRoot() {
    SetWalkSettings(saved_);
}

// For pid 42 and path "/opt/x.so" the copy goes to "42/root/opt/x.so" in the tree, while the maps
// line names just "/opt/x.so". The path must begin with a slash. The result is empty if the copy
// can't be found afterwards.
std::string FixtureProcRoot::MapInOwnRoot(pid_t pid, const std::string& path,
                                          const std::string& source) {
    const std::string process = File(std::to_string(pid));
    const std::string copy = process + "/root" + path;
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
    CopyFile(source, copy);
    struct stat st;
    if (stat(copy.c_str(), &st) != 0) return {};
    char line[128];
    std::snprintf(line, sizeof line, "7f0000000000-7f0000010000 r-xp 00000000 %02x:%02x %llu  ",
                  major(st.st_dev), minor(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    // The path is added outside the fixed buffer, so a long one isn't cut.
    WriteFile(process + "/maps", line + path + "\n");
    return copy;
}

// Without symbolic links (the build folder's path may hold one): the walk names each file as the
// processes' maps show it.
std::string BinFile(const std::string& name) {
    // On an error canonical gives an empty path, and the folder is then used as it was configured.
    std::error_code ignored;
    const std::filesystem::path dir = std::filesystem::canonical(KELVANE_BIN_DIR, ignored);
    return (dir.empty() ? std::string(KELVANE_BIN_DIR) : dir.string()) + "/" + name;
}

// The pointer leads into the caller's vector and holds only while that is unchanged; null means no
// module has exactly this path.
const ModuleInfo* FindModule(const std::vector<ModuleInfo>& modules, const std::string& path) {
    for (const ModuleInfo& m : modules) {
        if (m.path == path) return &m;
    }
    return nullptr;
}

FixturePackage::FixturePackage(const TempDir& dir, const std::vector<std::string>& names)
    : database_(dir.File("db")), files_(dir.File("files")) {
    const std::string tree = dir.File("tree");
    std::string sums;
    // The full path is repeated below the package's root: for files in "/t/files", the tree holds
    // "tree/t/files", which dpkg unpacks to "/t/files".
    std::filesystem::create_directories(tree + files_);
    std::filesystem::create_directories(files_);
    for (const std::string& name : names) {
        CopyFile(BinFile("libwalk_probe.so"), tree + files_ + "/" + name);
        // Run from the tree, so that the sums list paths relative to the package's root.
        sums += RunCommand("cd " + tree + " && md5sum ." + files_ + "/" + name).out;
    }
    WriteFile(tree + "/DEBIAN/md5sums", sums);
    WriteFile(tree + "/DEBIAN/control",
              "Package: kelvane-fixture\nVersion: 1.0-1\nArchitecture: amd64\n"
              "Maintainer: Kelvane tests <tests@kelvane.invalid>\nDescription: test fixture\n");
    for (const char* folder : {"/info", "/updates", "/triggers"})
        std::filesystem::create_directories(database_ + folder);
    // An empty status file is a database with no packages yet.
    WriteFile(database_ + "/status", "");
    const CommandOutcome built =
        RunCommand("dpkg-deb --root-owner-group --build " + tree + " " + dir.File("fixture.deb"));
    // Its own database and no log: the system's package log stays as it is.
    const CommandOutcome install = RunCommand(
        "dpkg --admindir=" + database_ + " --log=/dev/null --force-not-root --force-bad-path -i " +
        dir.File("fixture.deb"));
    installed_ = built.status == 0 && install.status == 0;
}

// dpkg --verify's lines: "??5??????   /path", a "5" in the third place for a changed sum.
std::vector<std::string> FixturePackage::DpkgChangedSums() const {
    const CommandOutcome verify =
        RunCommand("dpkg --admindir=" + database_ + " --verify kelvane-fixture");
    std::vector<std::string> paths;
    size_t at = 0;
    for (size_t end; (end = verify.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = verify.out.substr(at, end - at);
        const size_t slash = line.find('/');
        // A line for a missing file has an "s" in that place ("missing") and is passed over. The
        // path is taken from the first slash on, whatever stands before it.
        if (line.size() > 2 && line[2] == '5' && slash != std::string::npos)
            paths.push_back(line.substr(slash));
    }
    return paths;
}

}  // namespace kv::test
