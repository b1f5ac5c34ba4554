// Which processes map one module: one scan of every process for libc, against a whole module walk
// and against `lsof FILE` on the same file, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ModuleWalk.h"
#include "ProcessUsers.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
std::map<std::string, double> gSeconds;
const std::string kFile = "/usr/lib/x86_64-linux-gnu/libc.so.6";

template <typename Body>
void Timed(const char* key, benchmark::State& state, Body body) {
    const auto start = Clock::now();
    for (auto _ : state) body();
    gSeconds[key] = std::chrono::duration<double>(Clock::now() - start).count() /
                    static_cast<double>(state.iterations());
}

void BM_ProcessesUsingLibc(benchmark::State& state) {
    size_t found = 0;
    Timed("who", state, [&] {
        std::vector<kv::FileUser> users;
        std::string problem;
        kv::FindFileUsers(kFile, "/proc", &users, &problem);
        found = users.size();
    });
    state.counters["processes"] = static_cast<double>(found);
}

void BM_WholeWalk(benchmark::State& state) {
    size_t modules = 0;
    Timed("walk", state, [&] { modules = kv::SnapshotModules().size(); });
    state.counters["modules"] = static_cast<double>(modules);
}

void BM_Lsof(benchmark::State& state) {
    char* argv[] = {const_cast<char*>("lsof"), const_cast<char*>(kFile.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Timed("lsof", state, [&] {
        pid_t pid;
        if (posix_spawnp(&pid, "lsof", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot run lsof");
            return;
        }
        int status;
        waitpid(pid, &status, 0);
    });
    posix_spawn_file_actions_destroy(&actions);
}

BENCHMARK(BM_ProcessesUsingLibc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lsof)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double who = gSeconds["who"], walk = gSeconds["walk"], lsof = gSeconds["lsof"];
    if (who > 0 && walk > 0)
        std::printf(
            "processes using libc %.2f ms, whole walk %.2f ms: %.2f x (target at most "
            "1 x); lsof %.2f ms\n",
            who * 1e3, walk * 1e3, who / walk, lsof * 1e3);
    return 0;
}
