// Package versions: building the index of the system's package database, and asking it for
// every module of the current list, beside one `dpkg -S` call given all the same paths; a build
// of the current list through libkelvaned.so with the index warm against one without a package
// database; writing and reading the index's cache file; and `kvlist list` with no cache (the
// first run after an upgrade) and with it, beside `cat /proc/[0-9]*/maps`, with the CPU and peak
// memory of each run, measured in the same run; the warm run and the floor again with the system
// topped up with small processes to the base count of processes (kBaseProcesses), as a desktop or
// server has them, where this machine may have far fewer.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BuildList.h"
#include "ExtraProcesses.h"
#include "KvBinding.h"
#include "ListGrid.h"
#include "ModuleSource.h"
#include "ModuleWalk.h"
#include "PackageCache.h"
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

// The cache's folder for the programs run here: root's own, another user's in a folder of the
// benchmark (through XDG_CACHE_HOME, which the programs run here inherit).
const std::string& CacheFolder() {
    static const std::string folder = [] {
        static const std::string home = std::filesystem::temp_directory_path() / "kelvane-bench";
        setenv("XDG_CACHE_HOME", home.c_str(), 1);
        return kv::DefaultPackageCacheFolder();
    }();
    return folder;
}

void BM_CacheWrite(benchmark::State& state) {
    auto index = kv::PackageIndex::Build(kv::kPackageDatabase);
    Timed("cache write", state,
          [&] { kv::WritePackageCache(*index, kv::kPackageDatabase, CacheFolder()); });
    state.counters["cache_MB"] =
        static_cast<double>(kv::PackageCacheBytes(*index, kv::kPackageDatabase).size()) / 1e6;
}

void BM_CacheRead(benchmark::State& state) {
    const auto stamp = kv::PackageIndex::DatabaseStamp(kv::kPackageDatabase);
    Timed("cache read", state, [&] {
        auto index = kv::ReadPackageCache(CacheFolder(), kv::kPackageDatabase, stamp);
        if (!index) state.SkipWithError("no cache");
        for (const std::string& path : ModulePaths())
            benchmark::DoNotOptimize(index->VersionOf(path));
    });
}

// Runs argv as kvbench::MeasuredRun does, its peak memory written beside the cache folder.
// Its key has gKeySuffix after it: " at base" for the runs among the added processes.
std::string gKeySuffix;
template <typename Prepare>
void MeasuredRun(const char* key, benchmark::State& state, std::vector<char*> argv,
                 Prepare prepare) {
    static const std::string peakFile = CacheFolder() + ".peak";
    kvbench::MeasuredRun((key + gKeySuffix).c_str(), state, peakFile, std::move(argv), prepare);
}

// kvlist list --format json with the cache removed before each run (cold) or kept (warm).
void BM_KvlistList(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    static std::string kvlist = std::string(KELVANE_BIN_DIR) + "/kvlist";
    const std::string cache = CacheFolder() + "/" + kv::kPackageCacheName;
    MeasuredRun(warm ? "kvlist warm" : "kvlist cold", state,
                {kvlist.data(), const_cast<char*>("list"), const_cast<char*>("--format"),
                 const_cast<char*>("json")},
                [&] {
                    if (!warm) std::filesystem::remove(cache);
                });
}

void BM_CatFloor(benchmark::State& state) {
    MeasuredRun("cat", state,
                {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                 const_cast<char*>("cat /proc/[0-9]*/maps")},
                [] {});
}

// The processes of /proc now.
int ProcessCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        count += !name.empty() && std::all_of(name.begin(), name.end(), ::isdigit);
    }
    return count;
}

constexpr int kBaseProcesses = 250;
kvbench::ExtraProcesses gExtra;

// Runs the benchmark given with processes added up to kBaseProcesses.
template <void (*Measured)(benchmark::State&)>
void AtBase(benchmark::State& state) {
    gExtra.Start(kBaseProcesses - ProcessCount());
    state.counters["processes"] = ProcessCount();
    gKeySuffix = " at base";
    Measured(state);
    gKeySuffix.clear();
}

BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupEveryModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DpkgSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VersionStepOfABuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildCurrentList)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildCurrentList)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvlistList)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvlistList)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(AtBase<BM_CatFloor>)->Name("BM_CatFloorAtBase")->Unit(benchmark::kMillisecond);
BENCHMARK(AtBase<BM_KvlistList>)
    ->Name("BM_KvlistListAtBase")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AtBase<BM_CatFloor>)->Name("BM_CatFloorAtBase")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gExtra.Stop();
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
    for (const char* key :
         {"kvlist cold", "kvlist warm", "cat", "kvlist warm at base", "cat at base"})
        if (gSeconds[key] > 0)
            std::printf("%-20s wall %.1f ms, CPU %.1f ms, peak RSS %.1f MB\n", key,
                        gSeconds[key] * 1e3, gSeconds[std::string(key) + " cpu"] * 1e3,
                        gSeconds[std::string(key) + " rss"]);
    for (const std::string at : {"", " at base"}) {
        const double warm = gSeconds["kvlist warm" + at], floor = gSeconds["cat" + at];
        if (warm > 0 && floor > 0)
            std::printf(
                "kvlist list with the cache%s %.2f x the cat floor (target at most 1), "
                "peak RSS %.1f MB (target at most 15)\n",
                at.c_str(), warm / floor, gSeconds["kvlist warm" + at + " rss"]);
    }
    if (gSeconds["cache write"] > 0 && gSeconds["cache read"] > 0)
        std::printf("the cache written in %.1f ms, read with every lookup in %.2f ms\n",
                    gSeconds["cache write"] * 1e3, gSeconds["cache read"] * 1e3);
    return 0;
}
