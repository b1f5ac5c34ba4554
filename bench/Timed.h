#pragma once
// Mean seconds of one run, kept by name so that main can print the ratios of benchmarks of the
// same run, and a program run with its output thrown away as one measured step, with or without
// its CPU and peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// The peak memory that /usr/bin/time wrote for its program into path, in kB: its last line
// (a line before it tells a failed exit status). A program started
// from this benchmark itself would count the benchmark's memory as its own, because the kernel
// keeps the peak of the process it replaces; one that time starts counts only its own.
inline long PeakKb(const std::string& path) {
    long kb = 0;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, in)) kb = std::atol(line);
        std::fclose(in);
    }
    return kb;
}

// Runs argv once an iteration as Timed does, with its CPU seconds and its peak memory (the
// largest of any run, which /usr/bin/time writes into peakFile) as counters; before each run,
// prepare().
template <typename Prepare>
void MeasuredRun(const char* key, benchmark::State& state, std::string peakFile,
                 std::vector<char*> argv, Prepare prepare) {
    argv.insert(argv.begin(), {const_cast<char*>("/usr/bin/time"), const_cast<char*>("-f"),
                               const_cast<char*>("%M"), const_cast<char*>("-o"), peakFile.data()});
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double cpu = 0, wall = 0;
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        pid_t pid;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot run /usr/bin/time");
            break;
        }
        int status;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        peakKb = std::max(peakKb, PeakKb(peakFile));
    }
    posix_spawn_file_actions_destroy(&actions);
    const double runs = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    gSeconds[key] = wall / runs;
    gSeconds[std::string(key) + " cpu"] = cpu / runs;
    gSeconds[std::string(key) + " rss"] = static_cast<double>(peakKb) / 1024;
    state.counters["cpu_ms"] = cpu / runs * 1e3;
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024;
}

}  // namespace kvbench
