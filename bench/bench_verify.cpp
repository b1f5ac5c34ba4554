// Whether the loaded modules are their packages' files: `kvlist verify` cold (its kept sums
// removed before each run, so that every packaged module is read and summed) and warm, against
// `dpkg --verify` of the packages that own the modules and `kvlist list`, all run as the commands
// they are in the same run; and the MD5 digest itself over a few MiB in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Md5.h"
#include "ModuleVerify.h"
#include "PackageCache.h"
#include "Timed.h"

namespace {

using kvbench::gSeconds;

std::vector<std::string> gPackages;  // the packages that own the live modules

// The Package column of kvlist verify --all --format tsv.
std::vector<std::string> OwningPackages() {
    std::set<std::string> packages;
    FILE* tsv = popen(KVLIST " verify --all --format tsv", "r");
    if (tsv == nullptr) return {};
    char line[8192];
    while (std::fgets(line, sizeof line, tsv) != nullptr) {
        const std::string text = line;
        const size_t first = text.find('\t'), second = text.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::string package = text.substr(first + 1, second - first - 1);
        if (!package.empty() && package != "Package") packages.insert(std::move(package));
    }
    pclose(tsv);
    return {packages.begin(), packages.end()};
}

std::string gColdCommand;

void BM_KvlistVerifyCold(benchmark::State& state) {
    kvbench::TimedQuietRun("cold", state,
                           {const_cast<char*>("sh"), const_cast<char*>("-c"), gColdCommand.data()});
}

void BM_KvlistVerifyWarm(benchmark::State& state) {
    kvbench::TimedQuietRun("warm", state, {const_cast<char*>(KVLIST), const_cast<char*>("verify")});
}

void BM_KvlistList(benchmark::State& state) {
    kvbench::TimedQuietRun("list", state, {const_cast<char*>(KVLIST), const_cast<char*>("list")});
}

void BM_DpkgVerify(benchmark::State& state) {
    std::vector<char*> argv = {const_cast<char*>("dpkg"), const_cast<char*>("--verify")};
    for (std::string& package : gPackages) argv.push_back(package.data());
    kvbench::TimedQuietRun("dpkg", state, argv);
}

// The digest of 4 MiB of varied bytes, added as the file reader adds them: 256 KiB at a time.
void BM_Md5(benchmark::State& state) {
    std::vector<unsigned char> bytes(4 << 20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    constexpr size_t kPiece = 256 * 1024;
    for (auto _ : state) {
        kv::Md5 md5;
        for (size_t at = 0; at < bytes.size(); at += kPiece) md5.Add(bytes.data() + at, kPiece);
        benchmark::DoNotOptimize(md5.Final());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvlistVerifyCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DpkgVerify)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KvlistVerifyWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvlistList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gPackages = OwningPackages();
    const std::string folder = kv::DefaultPackageCacheFolder();
    gColdCommand = "rm -f '" + folder + "/" + kv::kModuleSumsName + "'; exec " KVLIST " verify";
    std::printf("%zu packages own the live modules\n", gPackages.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double cold = gSeconds["cold"], warm = gSeconds["warm"], dpkg = gSeconds["dpkg"],
                 list = gSeconds["list"];
    if (cold > 0 && dpkg > 0 && warm > 0 && list > 0)
        std::printf(
            "kvlist verify cold %.1f ms, dpkg --verify %.1f ms: %.1f x faster (target at least "
            "5 x); warm %.1f ms, kvlist list %.1f ms: %.2f of its time (target at most 1)\n",
            cold * 1e3, dpkg * 1e3, dpkg / cold, warm * 1e3, list * 1e3, warm / list);
    return 0;
}
