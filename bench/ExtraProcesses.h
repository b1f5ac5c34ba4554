#pragma once
// Extra processes for the benchmarks that walk the system: 1,000 processes (KELVANE_BENCH_EXTRA=<n>
// starts n), each mapping five of 200 distinct copies of a small library, started once and
// stopped by their ids.
// WALK_MAPPER and WALK_PROBE name the mapping program and the library (bench/walk.cmake).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace kvbench {

inline int ExtraProcessCount() {
    const char* count = std::getenv("KELVANE_BENCH_EXTRA");
    return count != nullptr ? std::max(1, std::atoi(count)) : 1000;
}
inline constexpr int kDistinctLibraries = 200;
inline constexpr int kLibrariesPerProcess = 5;

// Starts a program found on PATH with its standard output on out (-1: /dev/null); -1 on failure.
inline pid_t Spawn(std::vector<std::string> args, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out >= 0 ? out : devNull, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(devNull);
    return pid;
}

class ExtraProcesses {
public:
    // Each process maps one group of five distinct libraries; every mapper writes a word to its
    // standard output once it has them, so Start returns when all are mapped.
    void Start(int count = ExtraProcessCount()) {
        if (!pids_.empty() || count <= 0) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir_ = pattern;
        std::vector<std::string> libraries;
        for (int i = 0; i < kDistinctLibraries; ++i) {
            libraries.push_back(dir_ + "/libkvbench" + std::to_string(i) + ".so");
            std::filesystem::copy_file(WALK_PROBE, libraries.back());
        }
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        std::mt19937 random(7);
        constexpr unsigned kGroups = kDistinctLibraries / kLibrariesPerProcess;
        for (int p = 0; p < count; ++p) {
            std::vector<std::string> args{WALK_MAPPER, "--sleep"};
            const unsigned group = static_cast<unsigned>(random() % kGroups);
            for (unsigned k = 0; k < kLibrariesPerProcess; ++k)
                args.push_back(libraries[group * kLibrariesPerProcess + k]);
            pid_t pid = Spawn(args, ready[1]);
            if (pid > 0) pids_.push_back(pid);
        }
        close(ready[1]);
        char word[6];
        size_t seen = 0;
        while (seen < pids_.size() && read(ready[0], word, sizeof word) == sizeof word) ++seen;
        close(ready[0]);
        std::fprintf(stderr, "%zu extra processes ready\n", seen);
    }
    // Deletes the libraries while the processes still map them: each then runs replaced code.
    void RemoveLibraries() {
        for (int i = 0; i < kDistinctLibraries; ++i)
            std::filesystem::remove(dir_ + "/libkvbench" + std::to_string(i) + ".so");
    }
    void Stop() {
        for (pid_t pid : pids_) kill(pid, SIGTERM);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
        pids_.clear();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        dir_.clear();
    }
    ~ExtraProcesses() { Stop(); }

private:
    std::vector<pid_t> pids_;
    std::string dir_;
};

}  // namespace kvbench
