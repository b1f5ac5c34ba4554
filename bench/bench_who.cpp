// Which processes map one module: one scan of every process for libc, against a whole module walk
// and against `lsof FILE` on the same file, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ModuleWalk.h"
#include "ProcessUsers.h"
#include "Timed.h"

namespace {

using kvbench::gSeconds;
using kvbench::Timed;
// Both the scan and lsof are given this path, so their times answer the same question.
const std::string kFile = "/usr/lib/x86_64-linux-gnu/libc.so.6";

void BM_ProcessesUsingLibc(benchmark::State& state) {
    size_t found = 0;
    // The vector is made inside the timed call, so each run starts with an empty one and pays for
    // filling it. Only the count is kept, for the counter below.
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
    // Lists the modules of every process, the cost that a search for one file is held against.
    Timed("walk", state, [&] { modules = kv::SnapshotModules().size(); });
    state.counters["modules"] = static_cast<double>(modules);
}

void BM_Lsof(benchmark::State& state) {
    // The const_casts only fit the strings to an argument list of char pointers.
    kvbench::TimedQuietRun("lsof", state,
                           {const_cast<char*>("lsof"), const_cast<char*>(kFile.c_str())});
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
    // A benchmark left out by a filter reads as 0 here. The summary needs the first two times,
    // which also keeps the division from a zero walk; 5 ms against 10 ms prints 0.50 x.
    const double who = gSeconds["who"], walk = gSeconds["walk"], lsof = gSeconds["lsof"];
    if (who > 0 && walk > 0)
        std::printf(
            "processes using libc %.2f ms, whole walk %.2f ms: %.2f x (target at most "
            "1 x); lsof %.2f ms\n",
            who * 1e3, walk * 1e3, who / walk, lsof * 1e3);
    return 0;
}
