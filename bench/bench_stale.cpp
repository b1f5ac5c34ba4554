// Who runs replaced code: `kvlist stale` against `needrestart -b -r l` in the same run, with 1,000
// extra processes that each map five deleted libraries, both run as the commands they are.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "ExtraProcesses.h"
#include "Timed.h"

namespace {

using kvbench::gSeconds;

kvbench::ExtraProcesses gExtra;

void BM_KvlistStale(benchmark::State& state) {
    kvbench::TimedQuietRun("kvlist", state,
                           {const_cast<char*>(KVLIST), const_cast<char*>("stale")});
}

void BM_NeedrestartList(benchmark::State& state) {
    kvbench::TimedQuietRun("needrestart", state,
                           {const_cast<char*>("needrestart"), const_cast<char*>("-b"),
                            const_cast<char*>("-r"), const_cast<char*>("l")});
}

BENCHMARK(BM_KvlistStale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NeedrestartList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gExtra.Start();
    gExtra.RemoveLibraries();
    benchmark::RunSpecifiedBenchmarks();
    gExtra.Stop();
    benchmark::Shutdown();
    const double kvlist = gSeconds["kvlist"], needrestart = gSeconds["needrestart"];
    if (kvlist > 0 && needrestart > 0)
        std::printf(
            "kvlist stale %.1f ms, needrestart -b -r l %.1f ms: %.1f x faster (target at "
            "least 20 x)\n",
            kvlist * 1e3, needrestart * 1e3, needrestart / kvlist);
    return 0;
}
