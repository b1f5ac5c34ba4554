#pragma once
// Mean seconds of one run, kept by name so that main can print the ratios of benchmarks of the
// same run, and a program run with its output thrown away as one measured step.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace kvbench {

inline std::map<std::string, double> gSeconds;

// Runs body once an iteration and keeps the mean seconds of one run under key.
template <typename Body>
void Timed(const char* key, benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    gSeconds[key] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
}

// Runs the program found on PATH once an iteration, its output and errors to /dev/null, timed
// under key; the benchmark fails when the program cannot be started.
inline void TimedQuietRun(const char* key, benchmark::State& state, std::vector<char*> argv) {
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string cannotRun = std::string("cannot run ") + argv[0];
    Timed(key, state, [&] {
        pid_t pid;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError(cannotRun.c_str());
            return;
        }
        int status;
        waitpid(pid, &status, 0);
    });
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace kvbench
