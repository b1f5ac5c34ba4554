// The built program started as a process with a chosen environment.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace {

struct ProcessResult {
    int exitStatus;
    std::string err;
};

// The current environment without the display variables, plus `extra` ("NAME=value").
std::vector<std::string> EnvironmentWithoutDisplay(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM")
            env.push_back(text);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

ProcessResult RunKelvane(std::vector<std::string> env) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string program = KELVANE_BIN_DIR "/kelvane";
    std::vector<char*> argv{program.data(), nullptr}, envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string err;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, n);
    close(pipeFds[0]);
    if (spawned != 0) return {-1, "spawn failed"};
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

}  // namespace

// Unset or empty, neither display variable lets Qt reach a display; the program says so itself
// instead of aborting inside Qt.
TEST(Startup, WithoutADisplaySaysSoAndExitsWithOne) {
    const std::vector<std::vector<std::string>> cases{
        {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}};
    for (const std::vector<std::string>& extra : cases) {
        ProcessResult run = RunKelvane(EnvironmentWithoutDisplay(extra));
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err,
                  "kelvane: no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set). "
                  "kvlist gives the same lists in a terminal: kvlist --help\n");
    }
}

namespace {

// Whether the process maps the file at path, by its /proc/<pid>/maps.
bool MapsFile(pid_t pid, const std::string& path) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.compare(at, std::string::npos, path) == 0) return true;
    }
    return false;
}

// The program started on Qt's offscreen platform with arguments; ended by its process id.
class RunningKelvane {
public:
    explicit RunningKelvane(const std::vector<std::string>& args) {
        std::vector<std::string> env = EnvironmentWithoutDisplay({"QT_QPA_PLATFORM=offscreen"});
        std::string program = KELVANE_BIN_DIR "/kelvane";
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
    }
    ~RunningKelvane() { Stop(); }
    pid_t pid() const { return pid_; }
    bool Alive() const {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace

// Started with a list file, the program loads the libraries it names and then waits, minimised:
// they stay mapped in its process.
TEST(Startup, AnAutoloadStartKeepsTheListedLibrariesMapped) {
    kv::test::TempDir dir;
    const std::string probe = KELVANE_BIN_DIR "/libwalk_probe.so";
    const std::string one = dir.File("libautoone.so"), two = dir.File("libautotwo.so");
    kv::test::CopyFile(probe, one);
    kv::test::CopyFile(probe, two);
    const std::string list = dir.File("load list.txt");
    kv::test::WriteFile(list, "; libraries for the test\r\n  " + one + "  \r\n\r\n" + two + "\r\n");
    // Unquoted, the path with a blank arrives as two arguments: they are one path.
    RunningKelvane kelvane({dir.File("load"), "list.txt"});
    ASSERT_GT(kelvane.pid(), 0);
    bool mapped = false;
    // The program has no other sign that its autoload is done; its maps are looked at until
    // both libraries show, for as long as it runs.
    for (int tries = 0; tries < 600 && !mapped && kelvane.Alive(); ++tries) {
        mapped = MapsFile(kelvane.pid(), one) && MapsFile(kelvane.pid(), two);
        if (!mapped) usleep(50 * 1000);
    }
    EXPECT_TRUE(mapped);
    EXPECT_TRUE(kelvane.Alive());
    kelvane.Stop();
}
