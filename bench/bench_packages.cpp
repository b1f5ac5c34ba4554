// Package versions: building the index of the system's package database, and asking it for
// every module of the current list, beside one `dpkg -S` call given all the same paths; and a
// build of the current list through libkelvaned.so with the index warm against one without a
// package database, measured in the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "BuildList.h"
#include "KvBinding.h"
#include "ListGrid.h"
#include "ModuleSource.h"
#include "ModuleWalk.h"
#include "PackageIndex.h"
#include "TestList.h"
#include "Timed.h"

namespace {

using kvbench::gSeconds;
using kvbench::Timed;

// The paths of the current list's modules, as the list shows them.
const std::vector<std::string>& ModulePaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> list;
        for (const kv::ModuleInfo& module : kv::SnapshotModules()) list.push_back(module.path);
        return list;
    }();
    return paths;
}

void BM_IndexBuild(benchmark::State& state) {
    size_t paths = 0;
    Timed("build", state, [&] {
        auto index = kv::PackageIndex::Build(kv::kPackageDatabase);
        paths = index->PathCount();
        benchmark::DoNotOptimize(index);
    });
    state.counters["paths"] = static_cast<double>(paths);
}

void BM_LookupEveryModule(benchmark::State& state) {
    auto index = kv::PackageIndex::Build(kv::kPackageDatabase);
    const std::vector<std::string>& paths = ModulePaths();
    size_t owned = 0;
    for (auto _ : state) {
        owned = 0;
        for (const std::string& path : paths) owned += !index->VersionOf(path).empty();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths.size()));
    state.counters["modules"] = static_cast<double>(paths.size());
    state.counters["owned"] = static_cast<double>(owned);
    state.counters["ns_per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations() * paths.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// dpkg -S PATH... once, its output thrown away.
void BM_DpkgSearch(benchmark::State& state) {
    std::vector<char*> argv = {const_cast<char*>("dpkg"), const_cast<char*>("-S")};
    for (const std::string& path : ModulePaths()) argv.push_back(const_cast<char*>(path.c_str()));
    kvbench::TimedQuietRun("dpkg", state, argv);
    state.counters["paths"] = static_cast<double>(argv.size() - 2);
}

kv::KvBinding& Library() {
    static kv::KvBinding binding(KELVANE_BIN_DIR);
    return binding;
}

// BuildCurrentList with the system's package database (warm) or none (an empty folder).
void BM_BuildCurrentList(benchmark::State& state) {
    const bool versions = state.range(0) != 0;
    kv::SetPackageDatabase(versions ? kv::kPackageDatabase : "/nonexistent");
    kv::CurrentPackageIndex();
    TestList main;
    kv::SetupListGrid(main.Grid(), main, kv::kKindMain);
    kv::KvModuleSource source(Library());
    Timed(versions ? "with" : "without", state, [&] { kv::BuildCurrentList(main, source); });
    state.counters["modules"] = static_cast<double>(main.BaseRows().size());
    // The system changes between the two runs: the comparison is per module.
    gSeconds[versions ? "with/module" : "without/module"] =
        gSeconds[versions ? "with" : "without"] / static_cast<double>(main.BaseRows().size());
    kv::SetPackageDatabase(kv::kPackageDatabase);
}

// What versions add to a build: the check of the status file and one lookup a module.
void BM_VersionStepOfABuild(benchmark::State& state) {
    kv::CurrentPackageIndex();
    const std::vector<std::string>& paths = ModulePaths();
    Timed("step", state, [&] {
        auto index = kv::CurrentPackageIndex();
        for (const std::string& path : paths) benchmark::DoNotOptimize(index->VersionOf(path));
    });
}

BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupEveryModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DpkgSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VersionStepOfABuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildCurrentList)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildCurrentList)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double build = gSeconds["build"], dpkg = gSeconds["dpkg"];
    if (build > 0 && dpkg > 0)
        std::printf("index build %.2f ms, dpkg -S %.2f ms: %.1f x faster (target at least 5 x)\n",
                    build * 1e3, dpkg * 1e3, dpkg / build);
    const double with = gSeconds["with/module"], without = gSeconds["without/module"];
    if (with > 0 && without > 0)
        std::printf(
            "list build with versions %.2f us a module, without %.2f us: %+.1f %% "
            "(target at most +5 %%)\n",
            with * 1e6, without * 1e6, (with / without - 1) * 100);
    const double step = gSeconds["step"], bare = gSeconds["without"];
    if (step > 0 && bare > 0)
        std::printf(
            "the version step of a build (status check and every lookup) %.3f ms, "
            "%.2f %% of a build without versions\n",
            step * 1e3, step / build * 100);
    return 0;
}
