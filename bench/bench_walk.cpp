// One whole module walk with a grid row for every module, as a list build does, on the machine
// as it is and with 1,000 extra processes; against reading every /proc/<pid>/maps once as text on
// one thread (the floor of a naive walk) and against lsof.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>

#include <atomic>
#include <new>

#include "ExtraProcesses.h"
#include "FileFind.h"
#include "ModuleWalk.h"

// Heap bytes in use and their high-water mark, counted for every C++ allocation of the program.
std::atomic<long> gHeapInUse{0};
// PeakExtraHeapBytes sets this back to the bytes in use before its walk, so afterwards it holds
// the highest level reached since then.
std::atomic<long> gHeapPeak{0};

// Counts the usable size of the block, not the size asked for, because operator delete has only
// the pointer and must subtract the same amount. A request for 0 bytes becomes 1, as malloc(0) may
// return null, which would be taken here for lack of memory.
void* operator new(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    long now = gHeapInUse += static_cast<long>(malloc_usable_size(p));
    long peak = gHeapPeak.load();
    // A failed exchange loads the current peak into peak, so the loop ends once this thread has
    // stored now or another thread has recorded at least as much.
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    // The size has to be read while the block is still allocated.
    gHeapInUse -= static_cast<long>(malloc_usable_size(p));
    std::free(p);
}
// Drops the size and forwards, so that the same usable size is subtracted as was added.
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

namespace {

std::map<std::string, double> gSeconds;  // mean seconds of one run, by benchmark name
// Other results under the same kind of key: "cpu" is CPU seconds per walk and process, "peak" heap
// bytes, "text" bytes of maps text.
std::map<std::string, double> gFigures;

using Clock = std::chrono::steady_clock;

// The row as a list build formats it: name, directory, usage, size, date and time.
size_t FormatRow(const kv::MODULEENTRY& e, char* row, size_t size) {
    std::string facts = kv::ModuleFactsPath(e);
    kv::DosFindData data{};
    // A file not found with the normal attribute is looked up again as read-only. A row is
    // formatted whether or not the second lookup finds it.
    if (!kv::FindFirstFile(facts.c_str(), kv::kAttrNormal, &data)) {
        kv::FindFirstFile(facts.c_str(), kv::kAttrReadOnly, &data);
    }
    // Both parts are views into e.szExePath, so nothing is copied. The directory keeps its final
    // slash: "/usr/bin/bash" gives "bash" and "/usr/bin/".
    std::string_view path(e.szExePath);
    std::string_view name = kv::FileNamePart(path);
    std::string_view dir = path.substr(0, path.size() - name.size());
    // DOS packed fields. Date 7359 is year 14 (+1980), month 5, day 31, printed 05/31/1994; time
    // 31040 is hour 15, minute 10, printed 03:10p.
    unsigned date = data.wrDate, time = data.wrTime;
    unsigned hour = time >> 11;
    int n = std::snprintf(row, size, "%.*s\t%.*s\t %04u\t%07u\t%02u/%02u/%04u\t%02u:%02u%c",
                          static_cast<int>(name.size()), name.data(), static_cast<int>(dir.size()),
                          dir.data(), static_cast<unsigned>(e.wcUsage),
                          static_cast<unsigned>(data.size), (date >> 5) & 15, date & 31,
                          (date >> 9) + 1980, hour > 12 ? hour - 12 : hour, (time >> 5) & 63,
                          hour > 12 ? 'p' : 'a');
    // snprintf returns the length of the full text even when it had to cut it; an error (negative)
    // becomes 0.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t WalkWithRows() {
    // Static storage keeps these large buffers off the stack and out of the heap figures, and
    // means that only one thread at a time may call this function.
    static kv::MODULEENTRY entry;
    static char row[2 * PATH_MAX + 64];
    entry.dwSize = kv::kModuleEntrySize;
    size_t rows = 0;
    for (bool more = kv::ModuleFirst(&entry); more; more = kv::ModuleNext(&entry)) {
        // Without DoNotOptimize the compiler could treat the row's length as unused and drop work
        // that is meant to be timed.
        benchmark::DoNotOptimize(FormatRow(entry, row, sizeof row));
        ++rows;
    }
    return rows;
}

// Every maps file read once, without parsing: the bytes read.
size_t ReadEveryMaps() {
    // One 64 KiB buffer serves every file and every run, so its allocation is paid for once.
    static std::vector<char> buffer(1 << 16);
    size_t bytes = 0;
    DIR* dir = opendir("/proc");
    while (const dirent* d = readdir(dir)) {
        // The process folders of /proc are the ones whose names begin with a digit.
        if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
        std::string path = std::string("/proc/") + d->d_name + "/maps";
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // A process may have ended since readdir named it, or its maps may be closed to this user;
        // it then adds nothing.
        if (fd < 0) continue;
        ssize_t n;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0) bytes += static_cast<size_t>(n);
        close(fd);
    }
    closedir(dir);
    return bytes;
}

kvbench::ExtraProcesses gExtra;

// Argument 0 leaves the machine as it is, 1 starts the extra processes. They stay until main stops
// them, so the runs with argument 0 have to come first.
void Prepare(const benchmark::State& state) {
    if (state.range(0) != 0) gExtra.Start();
}

// "walk" stays "walk" for argument 0 and becomes "walk+1000" for 1; PrintRatios builds the same
// keys from its suffix.
std::string Key(const char* what, const benchmark::State& state) {
    return std::string(what) + (state.range(0) != 0 ? "+1000" : "");
}

// The field is given with its colon. For "VmRSS:    1234 kB" stol skips the blanks and stops at
// the unit, giving 1234; a field that is not there gives 0.
long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// What one walk adds at its peak: heap bytes (with the snapshot it replaces already freed
// counted as still held) and, for the first walk of the run, resident memory (pool threads and
// their stacks included).
double PeakExtraHeapBytes() {
    long before = gHeapInUse.load();
    gHeapPeak = before;
    WalkWithRows();
    return static_cast<double>(gHeapPeak.load() - before);
}

double FirstWalkResidentBytes() {
    long before = StatusKiB("VmRSS:");
    // Writing 5 resets VmHWM to the present resident size, so an earlier peak cannot hide this
    // walk's. The temporary stream closes at the end of the statement, so the write is done before
    // the walk starts.
    std::ofstream("/proc/self/clear_refs") << "5";
    WalkWithRows();
    return static_cast<double>(StatusKiB("VmHWM:") - before) * 1024.0;
}

// CPU seconds of this process, every thread's.
double CpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

size_t ProcessCount() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        count += name.find_first_not_of("0123456789") == std::string::npos ? 1 : 0;
    }
    return count;
}

void BM_Walk(benchmark::State& state) {
    Prepare(state);
    size_t rows = 0;
    const double cpu = CpuSeconds();
    auto start = Clock::now();
    for (auto _ : state) rows = WalkWithRows();
    gSeconds[Key("walk", state)] = std::chrono::duration<double>(Clock::now() - start).count() /
                                   static_cast<double>(state.iterations());
    // For example, 0.6 CPU seconds over 30 walks of 200 processes is 100 us a process.
    const double processes = static_cast<double>(ProcessCount());
    gFigures[Key("cpu", state)] =
        (CpuSeconds() - cpu) / static_cast<double>(state.iterations()) / processes;
    state.counters["processes"] = processes;
    state.counters["modules"] = static_cast<double>(rows);
    // Takes one more walk, after the times are stored, so it does not count in them.
    double peak = PeakExtraHeapBytes();
    gFigures[Key("peak", state)] = peak;
    state.counters["peak_heap_KiB"] = peak / 1024;
}

void BM_Floor(benchmark::State& state) {
    Prepare(state);
    size_t bytes = 0;
    auto start = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(bytes = ReadEveryMaps());
    gSeconds[Key("floor", state)] = std::chrono::duration<double>(Clock::now() - start).count() /
                                    static_cast<double>(state.iterations());
    gFigures[Key("text", state)] = static_cast<double>(bytes);
    state.counters["text_KiB"] = static_cast<double>(bytes) / 1024;
}

void BM_Lsof(benchmark::State& state) {
    Prepare(state);
    // Returning here leaves no "lsof" time, and PrintRatios then shows 0 for it.
    if (access("/usr/bin/lsof", X_OK) != 0) {
        state.SkipWithError("lsof is not installed");
        return;
    }
    auto start = Clock::now();
    for (auto _ : state) {
        // Selects mapped files and program text, lsof's nearest match to a module list. The wait
        // keeps the whole run of lsof inside the timed loop.
        pid_t pid = kvbench::Spawn({"lsof", "-n", "-d", "mem,txt"}, -1);
        waitpid(pid, nullptr, 0);
    }
    gSeconds[Key("lsof", state)] = std::chrono::duration<double>(Clock::now() - start).count() /
                                   static_cast<double>(state.iterations());
}

// Ratios are the other time over the walk's: a floor of 40 ms and a walk of 10 ms print 4.00x.
// Looking up a key that no benchmark stored gives 0.
void PrintRatios(const char* suffix) {
    std::string s(suffix);
    double walk = gSeconds["walk" + s], floor = gSeconds["floor" + s], lsof = gSeconds["lsof" + s];
    std::printf("%-28s walk %8.2f ms  floor %8.2f ms  lsof %8.2f ms\n",
                s.empty() ? "machine as it is:" : "with extra processes:", walk * 1e3, floor * 1e3,
                lsof * 1e3);
    std::printf("%-28s walk vs floor %.2fx faster (target 2x), vs lsof %.2fx faster (target 5x)\n",
                "", floor / walk, lsof / walk);
    std::printf("%-28s CPU %.1f us a process\n", "", gFigures["cpu" + s] * 1e6);
    std::printf("%-28s peak extra heap %.0f KiB = %.2f x the %.0f KiB of text (target <= 2x)\n", "",
                gFigures["peak" + s] / 1024, gFigures["peak" + s] / gFigures["text" + s],
                gFigures["text" + s] / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    // KELVANE_WALK_THREADS=<n> measures the walk with a pool of that size.
    if (const char* threads = std::getenv("KELVANE_WALK_THREADS")) {
        kv::WalkSettings s;
        s.threads = std::atoi(threads);
        kv::SetWalkSettings(s);
    }
    // Registers all three benchmarks for the plain machine before those with extra processes, the
    // order that Prepare relies on.
    for (int extra : {0, 1}) {
        benchmark::RegisterBenchmark("walk_with_rows", BM_Walk)
            ->Arg(extra)
            ->Iterations(30)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("floor_read_all_maps", BM_Floor)
            ->Arg(extra)
            ->Iterations(30)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("lsof", BM_Lsof)
            ->Arg(extra)
            ->Iterations(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    // Has to come before the benchmarks, whose walks would already have created the threads and
    // memory to be measured here.
    double firstResident = FirstWalkResidentBytes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gExtra.Stop();
    benchmark::Shutdown();
    std::printf("\n");
    PrintRatios("");
    // A benchmark filter may leave these runs out; count looks without adding an entry.
    if (gSeconds.count("walk+1000") != 0) PrintRatios("+1000");
    std::printf("first walk of the run: %.0f KiB more resident memory (pool threads included)\n",
                firstResident / 1024);
    return 0;
}
