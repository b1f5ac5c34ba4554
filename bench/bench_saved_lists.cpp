// Saved lists at size: saving and restoring a list of 100,000 rows, and comparing two lists of
// 100,000 rows that differ in 1% of their rows; in the same run, comm -3 on the two lists'
// sorted name lines and awk splitting the saved file into its seven fields, as the yardsticks.
// Then kvlist compare of two saved files of 100,000 and 300,000 rows beside diff of the same
// files, with the wall time, CPU and peak memory of each run and the two files' size; with
// KELVANE_BENCH_BEFORE naming another kvlist (an earlier build), that one too in the same run.
// Last, the peak memory of a restore (alone, and in the running frame offscreen) and of kvlist
// compare (its list format and JSON) of two large files, 1,000,000 rows and a file of as many
// empty rows as a list file may hold, beyond what the program takes without a file; with
// KELVANE_BENCH_BEFORE, the programs beside that kvlist too.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QStringList>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BuildList.h"
#include "CompareLists.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "PathText.h"
#include "PlainList.h"
#include "ReportMessage.h"
#include "SavedListFile.h"
#include "Timed.h"

namespace {

using kvbench::gSeconds;

constexpr int kRows = 100000;
std::map<int, double> gInputsMb;  // the two files' size by their rows, in MiB

std::string Folder() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kvbench-saved.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return folder;
}

// Rows as a Linux machine has them: most names and some directories too long for their
// columns, so that those rows carry their fields after the columns.
QString MakeRow(int i, int usage) {
    static const char* const kNames[] = {"libQt6Widgets.so.6", "libc.so.6", "bash",
                                         "libgtk-3.so.0.2406.32", "e1000e.ko.xz"};
    static const char* const kDirs[] = {"/usr/lib/x86_64-linux-gnu/", "/usr/bin/",
                                        "/lib/modules/6.1.0-18-amd64/kernel/drivers/net/"};
    return QStringLiteral("m%1%2\t%3\t %4\t0123456\t05/31/1994\t03:10p\t")
        .arg(i, 6, 10, QLatin1Char('0'))
        .arg(QLatin1String(kNames[i % 5]))
        .arg(QLatin1String(kDirs[i % 3]))
        .arg(usage, 4, 10, QLatin1Char('0'));
}

QStringList OldRowsOf(int count) {
    QStringList made;
    for (int i = 0; i < count; ++i) made << MakeRow(i, 3);
    return made;
}

// The old rows with 1% changed: a third of those gone, a third new, a third with another usage.
QStringList NewRowsOf(int count) {
    QStringList made;
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 10) continue;                               // removed
        made << MakeRow(i, i % 100 == 20 ? 4 : 3);                 // changed usage
        if (i % 100 == 30) made << MakeRow(i, 3).insert(7, u'x');  // added after it
    }
    return made;
}

// The lists of kRows as the lists hold them, made once so that each run takes the same rows.
const kv::RowList& OldRows() {
    static const kv::RowList rows(OldRowsOf(kRows));
    return rows;
}

const kv::RowList& NewRows() {
    static const kv::RowList rows(NewRowsOf(kRows));
    return rows;
}

void SaveOld(const std::string& path) {
    if (!kv::SaveListFile(kv::TextFromBytes(path),
                          QStringLiteral("05-31-1994 15:10:22 -- 100000 modules"), QString(),
                          OldRows(), kv::kKindMain))
        std::abort();
}

const std::string& SavedFile() {
    static const std::string path = [] {
        const std::string made = Folder() + "/old.txt";
        SaveOld(made);
        return made;
    }();
    return path;
}

// The name lines of both lists, each in byte order as comm wants them.
const std::string& NameFiles() {
    static const std::string args = [] {
        const auto write = [](const kv::RowList& rows, const std::string& path) {
            std::ofstream out(path, std::ios::binary);
            for (const QString& row : rows)
                out << kv::BytesFromText(row.left(row.indexOf(u'\t'))) << '\n';
        };
        const std::string a = Folder() + "/old.names", b = Folder() + "/new.names";
        write(OldRows(), a);
        write(NewRows(), b);
        const std::string sort =
            "LC_ALL=C sort -o " + a + " " + a + " && LC_ALL=C sort -o " + b + " " + b;
        if (std::system(sort.c_str()) != 0) std::abort();
        return a + " " + b;
    }();
    return args;
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::abort();
}

void BM_SaveList(benchmark::State& state) {
    const std::string path = Folder() + "/save.txt";
    for (auto _ : state) SaveOld(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_SaveList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreList(benchmark::State& state) {
    const QString name = kv::TextFromBytes(SavedFile());
    for (auto _ : state) {
        kv::PlainList list;
        if (!kv::ReadSavedList(list, name) || list.BaseRows().size() != kRows) std::abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(SavedFile())));
}
BENCHMARK(BM_RestoreList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of a restore: the file's lines parsed into rows from memory, and the grid filled.
void BM_RestoreParseOnly(benchmark::State& state) {
    std::ifstream in(SavedFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (auto _ : state) {
        const kv::LineSource lines = kv::LinesOf(bytes);
        kv::SavedListHeader header;
        kv::RunTimeError error;
        kv::RowList rows;
        if (kv::ReadListHeader(lines, &header, &error) != kv::HeaderResult::List ||
            kv::ReadListRows(lines, header.kind, &rows, &error) != kv::RowsResult::Read ||
            rows.size() != kRows)
            std::abort();
    }
}
BENCHMARK(BM_RestoreParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreFillGridOnly(benchmark::State& state) {
    kv::PlainList list;
    list.BaseRows() = OldRows();
    for (auto _ : state) kv::FillListGrid(list);
}
BENCHMARK(BM_RestoreFillGridOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for a restore: awk cutting every line of the file into its seven fields.
void BM_AwkSplitSavedFile(benchmark::State& state) {
    const std::string command =
        "awk 'NR > 5 { print substr($0,1,12) \"\\t\" substr($0,15,35) \"\\t\" substr($0,51,4) "
        "\"\\t\" substr($0,56,7) \"\\t\" substr($0,64,10) \"\\t\" substr($0,75,6) \"\\t\" "
        "substr($0,82,20) }' " +
        SavedFile() + " >/dev/null";
    for (auto _ : state) Run(command);
}
BENCHMARK(BM_AwkSplitSavedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareLists(benchmark::State& state) {
    const kv::RowList& older = OldRows();
    const kv::RowList& newer = NewRows();
    for (auto _ : state) {
        kv::RowList result;
        kv::CompareLists(older, newer, result);
        if (result.size() != 5 + 1000 + 1000 + 2 * 1000) std::abort();
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CompareLists)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for a comparison: comm -3 on the sorted name lines of the two lists.
void BM_Comm3NameLines(benchmark::State& state) {
    const std::string command = "LC_ALL=C comm -3 " + NameFiles() + " >/dev/null";
    for (auto _ : state) Run(command);
}
BENCHMARK(BM_Comm3NameLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The old and the new list of that many rows saved, a day apart; their paths.
const std::array<std::string, 2>& ListFiles(int rows) {
    static std::map<int, std::array<std::string, 2>> files;
    auto [at, made] = files.try_emplace(rows);
    if (made) {
        const std::string count = std::to_string(rows);
        at->second = {Folder() + "/old" + count + ".txt", Folder() + "/new" + count + ".txt"};
        if (!kv::SaveListFile(kv::TextFromBytes(at->second[0]),
                              QStringLiteral("05-31-1994 15:10:22 -- %1 modules").arg(rows),
                              QString(), OldRowsOf(rows), kv::kKindMain) ||
            !kv::SaveListFile(kv::TextFromBytes(at->second[1]),
                              QStringLiteral("06-01-1994 15:10:22 -- %1 modules").arg(rows),
                              QString(), NewRowsOf(rows), kv::kKindMain))
            std::abort();
    }
    return at->second;
}

// The program and its arguments run as kvbench::MeasuredRun runs it, its figures under key.
void MeasureProgram(const std::string& key, benchmark::State& state,
                    std::vector<std::string> args) {
    static const std::string peakFile = Folder() + "/peak";
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    kvbench::MeasuredRun(key.c_str(), state, peakFile, argv, [] {});
}

// The earlier kvlist that KELVANE_BENCH_BEFORE names; without one the benchmark is skipped and
// this is null.
const char* BeforeKvlist(benchmark::State& state) {
    const char* before = std::getenv("KELVANE_BENCH_BEFORE");
    if (before == nullptr) {
        state.SkipWithError("KELVANE_BENCH_BEFORE names no earlier kvlist");
        for (auto _ : state) {
        }
    }
    return before;
}

// One program given the two files of state.range(0) rows, its figures kept under key and the
// rows.
void CompareRun(const std::string& program, const char* verb, const char* what,
                benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::array<std::string, 2>& files = ListFiles(rows);
    const std::string key = std::string(what) + " " + std::to_string(rows);
    std::vector<std::string> args = {program, verb, files[0], files[1]};
    if (*verb == '\0') args.erase(args.begin() + 1);
    MeasureProgram(key, state, std::move(args));
    const double inputs = static_cast<double>(std::filesystem::file_size(files[0]) +
                                              std::filesystem::file_size(files[1]));
    gInputsMb[rows] = inputs / (1 << 20);
    state.counters["inputs_MB"] = gInputsMb[rows];
    state.counters["rss_per_input"] = gSeconds[key + " rss"] / gInputsMb[rows];
}

void BM_KvlistCompare(benchmark::State& state) {
    CompareRun(KELVANE_BIN_DIR "/kvlist", "compare", "kvlist", state);
}

void BM_KvlistCompareBefore(benchmark::State& state) {
    if (const char* before = BeforeKvlist(state)) CompareRun(before, "compare", "before", state);
}

void BM_DiffFiles(benchmark::State& state) {
    CompareRun("/usr/bin/diff", "", "diff", state);
}

BENCHMARK(BM_DiffFiles)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvlistCompare)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvlistCompareBefore)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffFiles)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The programs whose peak memory is measured, each given a file, and what each runs without
// one (its memory at start).
struct PeakProgram {
    const char* name;
    std::vector<std::string> withFile;  // "FILE" stands for the file, "SMALL" for a small list
    std::vector<std::string> atStart;
};
const PeakProgram kPeakPrograms[] = {
    {"restore", {"restore_peak", "FILE"}, {"restore_peak"}},
    {"window restore", {"window_restore_peak", "FILE"}, {"window_restore_peak"}},
    {"kvlist compare", {"kvlist", "compare", "FILE", "SMALL"}, {"kvlist", "--help"}},
    {"kvlist compare json",
     {"kvlist", "compare", "--format", "json", "FILE", "SMALL"},
     {"kvlist", "--help"}},
};
const char* const kPeakFiles[] = {"start", "1,000,000 rows", "empty rows"};

// The file of kind 1 or 2 of kPeakFiles, and the small list compared with it.
const std::string& PeakFile(int kind) {
    static const std::array<std::string, 3> files = [] {
        const std::string rows = Folder() + "/million.txt", empty = Folder() + "/empty.txt";
        const std::string small = Folder() + "/small.txt";
        if (!kv::SaveListFile(kv::TextFromBytes(rows), QStringLiteral("05-31-1994 15:10:22"),
                              QString(), OldRowsOf(1000000), kv::kKindMain) ||
            !kv::SaveListFile(kv::TextFromBytes(empty), QStringLiteral("05-31-1994 15:10:22"),
                              QString(), {}, kv::kKindMain) ||
            !kv::SaveListFile(kv::TextFromBytes(small), QStringLiteral("06-01-1994 15:10:22"),
                              QString(), OldRowsOf(1000), kv::kKindMain))
            std::abort();
        std::ofstream(empty, std::ios::binary | std::ios::app)
            << std::string(static_cast<size_t>(kv::kMaxListFileRows), '\n');
        return std::array<std::string, 3>{small, rows, empty};
    }();
    return files[static_cast<size_t>(kind)];
}

// The folder of this build's programs (0) or of those beside KELVANE_BENCH_BEFORE (1); empty,
// the benchmark skipped, when that names none.
std::string ProgramFolder(int build, benchmark::State& state) {
    if (build == 0) return KELVANE_BIN_DIR;
    const char* before = BeforeKvlist(state);
    return before != nullptr ? std::filesystem::path(before).parent_path().string() : "";
}

std::string PeakKey(int program, int file, int build) {
    return std::string("peak ") + kPeakPrograms[program].name + " " + kPeakFiles[file] +
           (build != 0 ? " before" : "");
}

// Args: the program (kPeakPrograms), the file (kPeakFiles), the build (0 this one, 1 before).
void BM_PeakMemory(benchmark::State& state) {
    const int program = static_cast<int>(state.range(0)), file = static_cast<int>(state.range(1));
    const int build = static_cast<int>(state.range(2));
    const std::string folder = ProgramFolder(build, state);
    if (folder.empty()) return;
    const PeakProgram& run = kPeakPrograms[program];
    std::vector<std::string> args = file == 0 ? run.atStart : run.withFile;
    args[0] = folder + "/" + args[0];
    for (std::string& arg : args) {
        if (arg == "FILE") arg = PeakFile(file);
        if (arg == "SMALL") arg = PeakFile(0);
    }
    MeasureProgram(PeakKey(program, file, build), state, std::move(args));
}
BENCHMARK(BM_PeakMemory)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Each program's peak beyond its start, and that as a multiple of the file.
void PrintPeakFigures() {
    for (int file = 1; file <= 2; ++file) {
        const double fileMb =
            static_cast<double>(std::filesystem::file_size(PeakFile(file))) / (1 << 20);
        for (int program = 0; program < 4; ++program) {
            for (int build = 0; build <= 1; ++build) {
                const double peak = gSeconds[PeakKey(program, file, build) + " rss"];
                const double start = gSeconds[PeakKey(program, 0, build) + " rss"];
                if (peak <= 0 || start <= 0) continue;
                std::printf("%s%s, %s (%.1f MB): %.1f MB beyond its start, %.2f x the file\n",
                            kPeakPrograms[program].name, build != 0 ? " (before)" : "",
                            kPeakFiles[file], fileMb, peak - start, (peak - start) / fileMb);
            }
        }
    }
}

void PrintCompareFigures() {
    for (const auto& [rows, inputs] : gInputsMb) {
        const std::string n = " " + std::to_string(rows);
        for (const char* what : {"kvlist", "before"}) {
            const double wall = gSeconds[what + n], diff = gSeconds["diff" + n];
            if (wall <= 0 || diff <= 0) continue;
            std::printf(
                "%s compare, %d rows: %.1f ms (diff %.1f ms, %.2f x; target at most 1), peak RSS "
                "%.1f MB = %.2f x the inputs' %.1f MB (target at most 1.2; diff %.2f x)\n",
                what, rows, wall * 1e3, diff * 1e3, wall / diff, gSeconds[what + n + " rss"],
                gSeconds[what + n + " rss"] / inputs, inputs,
                gSeconds["diff" + n + " rss"] / inputs);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    kv::SetMessageReporter(
        [](const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintCompareFigures();
    PrintPeakFigures();
    std::filesystem::remove_all(Folder());
    return 0;
}
