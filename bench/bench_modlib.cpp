// libkelvaned.so as the program uses it: one whole walk with a grid row for every module,
// through the binding, the cost of the row alone once the file facts are cached, and that of the
// path the list reads a module's version from.
#include <benchmark/benchmark.h>

#include <vector>

#include "KvBinding.h"

namespace {

kv::KvBinding& Library() {
    static kv::KvBinding binding(KELVANE_BIN_DIR);
    return binding;
}

void BM_WalkWithGridRows(benchmark::State& state) {
    kv::KvBinding& kv = Library();
    std::vector<char> row(KV_ROW_BUFFER_SIZE);
    int64_t modules = 0;
    for (auto _ : state) {
        for (int more = kv.kvModuleFirst(); more; more = kv.kvModuleNext()) {
            benchmark::DoNotOptimize(kv.kvGridRow(row.data()));
            ++modules;
        }
    }
    state.counters["modules"] =
        benchmark::Counter(static_cast<double>(modules) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WalkWithGridRows)->Unit(benchmark::kMillisecond);

// The same module's row again and again: formatting only, the file facts come from the cache.
void BM_GridRowCached(benchmark::State& state) {
    kv::KvBinding& kv = Library();
    std::vector<char> row(KV_ROW_BUFFER_SIZE);
    // A module whose file is there, so that its facts stay cached.
    int more = kv.kvModuleFirst();
    while (more && kv.kvModuleSize() == 0) more = kv.kvModuleNext();
    if (!more) {
        state.SkipWithError("no module file found");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(kv.kvGridRow(row.data()));
}
BENCHMARK(BM_GridRowCached);

// The path that the walk found the first module's file through, asked again and again: what each
// row of a list build costs beside its grid row.
void BM_ModuleFilePath(benchmark::State& state) {
    kv::KvBinding& kv = Library();
    std::vector<char> path(KV_PATH_BUFFER_SIZE);
    if (!kv.kvModuleFirst()) {
        state.SkipWithError("no module");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(kv.kvModuleFilePath(path.data()));
}
BENCHMARK(BM_ModuleFilePath);

}  // namespace

BENCHMARK_MAIN();
