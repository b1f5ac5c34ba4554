// The built program started as a process with a chosen environment.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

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
