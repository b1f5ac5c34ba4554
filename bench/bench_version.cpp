// FileVersionText, as a list build calls it for every module, over a folder of Windows
// executables: every file of the folder once per iteration (warm cache), and each file on its
// own; and the resource walk over hostile PE images whose roots lead to many empty directories.
// Usage: bench_version [benchmark flags] [FOLDER]; the PE fixtures when no folder is given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "VersionApi.h"
#include "VersionImages.h"
#include "VersionReader.h"

namespace {

std::vector<std::string> gFiles;

// The executable files of the folder and its subfolders, by their usual endings, in any case.
bool IsWindowsModule(const std::filesystem::path& path) {
    std::string ending = path.extension().string();
    std::transform(ending.begin(), ending.end(), ending.begin(), ::tolower);
    for (const char* e : {".dll", ".exe", ".drv", ".fon", ".sys", ".ocx", ".cpl", ".vbx", ".scr"}) {
        if (ending == e) return true;
    }
    return false;
}

void CollectFiles(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && IsWindowsModule(entry.path())) {
            gFiles.push_back(entry.path().string());
        }
    }
    std::sort(gFiles.begin(), gFiles.end());
}

void AllFiles(benchmark::State& state) {
    size_t withVersion = 0;
    for (auto _ : state) {
        withVersion = 0;
        for (const std::string& path : gFiles) {
            std::string text = kv::FileVersionText(path);
            withVersion += !text.empty();
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * gFiles.size()));
    state.counters["files"] = static_cast<double>(gFiles.size());
    state.counters["with_version"] = static_cast<double>(withVersion);
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(state.iterations() * gFiles.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OneFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) benchmark::DoNotOptimize(kv::FileVersionText(path));
    state.SetLabel(kv::FileVersionText(path));
}

// A root of `empties` RT_VERSION entries, each leading to another empty directory, and then the
// version: the walk's cost for one such file.
void EmptyDirectories(benchmark::State& state) {
    const size_t empties = static_cast<size_t>(state.range(0));
    const std::string block = kvtest::BuildPe(kvtest::Root(kvtest::Fixed(1, 2), {}, {}));
    const std::string image = kvtest::BuildPe32(kvtest::EmptyDirectoriesSection(empties, block));
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::GetVersionInfoSizeFromImage(image.data(), image.size()));
    state.counters["file_bytes"] = static_cast<double>(image.size());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The tests' version fixtures, as the tests find them, unless a folder is given.
    const std::string folder = argc > 1 ? argv[1] : KELVANE_TEST_DATA "/version";
    CollectFiles(folder);
    if (gFiles.empty()) {
        std::fprintf(stderr,
                     "bench_version: no Windows module files in %s; give a folder of them\n",
                     folder.c_str());
        return 1;
    }
    if (!kv::OpenVersionBuffer(30000)) {
        std::fprintf(stderr, "bench_version: the version buffer could not be opened\n");
        return 1;
    }
    for (const std::string& path : gFiles) kv::FileVersionText(path);  // warm the cache
    benchmark::RegisterBenchmark("FileVersionText/all_files", AllFiles);
    benchmark::RegisterBenchmark("PeWalk/empty_directories", EmptyDirectories)
        ->Arg(1000)
        ->Arg(20000)
        ->Arg(65534)
        ->Unit(benchmark::kMillisecond);
    for (const std::string& path : gFiles) {
        std::string name = "FileVersionText/" + std::filesystem::path(path).filename().string();
        benchmark::RegisterBenchmark(name.c_str(), OneFile, path);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kv::CloseVersionBuffer();
    return 0;
}
