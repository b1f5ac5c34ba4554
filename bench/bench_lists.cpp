// The list routines at size: FillGrid of 100,000 rows into a grid model, alone and shown by a
// grid view on Qt's offscreen platform; the measuring of Name and Path for their widths; the sorted
// list taking 100,000 rows; and a refresh of the current list (ArchiveCurrentList, then
// BuildCurrentList through libkelvaned.so with file versions) against a bare walk with rows through
// the same library, measured in the same run, on the machine as it is and with 1,000 extra
// processes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BuildList.h"
#include "ColumnFit.h"
#include "ExtraProcesses.h"
#include "GridModel.h"
#include "GridView.h"
#include "KvBinding.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "ModuleList.h"
#include "ModuleMarks.h"
#include "ModuleSource.h"
#include "SortedList.h"
#include "TestList.h"
#include "VersionCache.h"

namespace {

constexpr int kRows = 100000;

using Clock = std::chrono::steady_clock;
std::map<std::string, double> gSeconds;  // mean seconds of one run, by benchmark name

// 100,000 rows as a build makes them, of every type, in name order.
const QStringList& HundredThousandRows() {
    static const QStringList rows = [] {
        static const char* const kEndings[] = {".DLL", ".EXE", ".so.6", ".FON", ".ko.xz", ""};
        QStringList made;
        made.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            made << QStringLiteral(
                        "mod%1%2\t/usr/lib/x86_64-linux-gnu/\t 0003\t0123456\t"
                        "05/31/1994\t03:10p\t1.2.3.4")
                        .arg(i, 6, 10, QLatin1Char('0'))
                        .arg(QLatin1String(kEndings[i % 6]));
        }
        return made;
    }();
    return rows;
}

// The same rows as the lists hold them, made once so that each fill takes the same list.
const kv::RowList& HundredThousandRowList() {
    static const kv::RowList rows(HundredThousandRows());
    return rows;
}

// Arg 0: every type shown; 1: DLL only, the rows' types kept from the first fill (a Show box
// ticked); 2: DLL only, the rows typed anew at each fill (the first fill of a new list).
void BM_FillGrid100k(benchmark::State& state) {
    const kv::RowList& rows = HundredThousandRowList();
    kv::GridModel grid(2, kv::kListColumns);
    const QString filter = state.range(0) != 0 ? QStringLiteral("DLL") : kv::kAllTypes;
    kv::RowTypes types;
    types.Of(rows);
    const auto start = Clock::now();
    for (auto _ : state) {
        if (state.range(0) == 2) types = kv::RowTypes();
        benchmark::DoNotOptimize(kv::FillGrid(grid, rows, types, filter));
    }
    gSeconds["fill" + std::to_string(state.range(0))] =
        std::chrono::duration<double>(Clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["rows"] = grid.Rows() - 1;
}
BENCHMARK(BM_FillGrid100k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same rows into a list grid that reads marks, one row in ten marked replaced (an upgrade's
// morning is far fewer): the marks cost their rows only, compared with the unmarked fill above.
void BM_FillMarkedGrid100k(benchmark::State& state) {
    static const kv::RowList rows = [] {
        QStringList marked = HundredThousandRows();
        for (qsizetype i = 0; i < marked.size(); i += 10)
            marked[i] += u'\t' + kv::MarkField(kv::kReplacedMark, u"1.2.3.5");
        return kv::RowList(marked);
    }();
    kv::GridModel grid(2, kv::kListColumns);
    kv::ReadMarksOfRows(grid);
    kv::RowTypes types;
    const auto start = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(kv::FillGrid(grid, rows, types, kv::kAllTypes));
    gSeconds["fillMarked"] = std::chrono::duration<double>(Clock::now() - start).count() /
                             static_cast<double>(state.iterations());
    state.counters["marked"] = static_cast<double>(grid.Mark(1) + grid.Mark(11));
}
BENCHMARK(BM_FillMarkedGrid100k)->Unit(benchmark::kMillisecond);

// The same into a grid that a view shows, as a list window fills it: the view is hidden while the
// rows go in, shown once. Arg 0: every type shown; 1: DLL only, the rows' types kept (a Show box
// ticked).
void BM_FillGrid100kShown(benchmark::State& state) {
    const kv::RowList& rows = HundredThousandRowList();
    kv::GridModel grid(2, kv::kListColumns);
    kv::GridView view;
    view.resize(800, 600);
    view.SetGrid(&grid);
    view.show();
    QApplication::processEvents();
    const QString filter = state.range(0) != 0 ? QStringLiteral("DLL") : kv::kAllTypes;
    kv::RowTypes types;
    types.Of(rows);
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::FillGrid(grid, rows, types, filter));
        QApplication::processEvents();  // the one repaint
    }
    gSeconds["shown" + std::to_string(state.range(0))] =
        std::chrono::duration<double>(Clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["rows"] = grid.Rows() - 1;
}
BENCHMARK(BM_FillGrid100kShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What fitting Name and Path to 100,000 filled rows costs a list window: the pass that finds the
// longest cells of both columns and their measuring (a plain list measures by length).
void BM_ContentWidths100k(benchmark::State& state) {
    TestList list;
    kv::SetupListGrid(list.Grid(), list, kv::kKindList);
    list.Grid().AddItems(HundredThousandRowList());
    for (auto _ : state) benchmark::DoNotOptimize(kv::ContentWidths(list));
    state.counters["rows"] = list.Grid().Rows() - 1;
}
BENCHMARK(BM_ContentWidths100k)->Unit(benchmark::kMillisecond);

void BM_SortedList100k(benchmark::State& state) {
    QStringList shuffled = HundredThousandRows();
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (auto _ : state) {
        kv::SortedList sorted;
        for (const QString& row : shuffled) sorted.AddItem(row);
        benchmark::DoNotOptimize(sorted.Items().size());
    }
}
BENCHMARK(BM_SortedList100k)->Unit(benchmark::kMillisecond);

kvbench::ExtraProcesses gExtra;

kv::KvBinding& Library() {
    static kv::KvBinding binding(KELVANE_BIN_DIR);
    return binding;
}

std::string Key(const char* what, const benchmark::State& state) {
    return std::string(what) + (state.range(0) != 0 ? "+1000" : "");
}

// What the list build asks of the library, without versions, sorting or a grid.
void BM_BareWalkWithRows(benchmark::State& state) {
    if (state.range(0) != 0) gExtra.Start();
    kv::KvBinding& kv = Library();
    std::vector<char> path(KV_PATH_BUFFER_SIZE), row(KV_ROW_BUFFER_SIZE);
    int64_t modules = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int more = kv.kvModuleFirst(); more; more = kv.kvModuleNext()) {
            benchmark::DoNotOptimize(kv.kvModulePath(path.data()));
            benchmark::DoNotOptimize(kv.kvModuleFilePath(path.data()));
            benchmark::DoNotOptimize(kv.kvGridRow(row.data()));
            ++modules;
        }
    }
    gSeconds[Key("walk", state)] = std::chrono::duration<double>(Clock::now() - start).count() /
                                   static_cast<double>(state.iterations());
    state.counters["modules"] =
        static_cast<double>(modules) / static_cast<double>(state.iterations());
}

// A refresh: the current list archived into a new saved list, then rebuilt from the system. The
// extra processes' libraries are new files; the refresh is measured once they are older than
// what the list build keeps versions of, as a system's installed files are.
void BM_Refresh(benchmark::State& state) {
    if (state.range(0) != 0) {
        static const Clock::time_point settled = [] {
            gExtra.Start();
            return Clock::now() + std::chrono::nanoseconds(kv::FileVersionCache::kSettleNs);
        }();
        std::this_thread::sleep_until(settled);
    }
    kv::ResetListRegistry();
    std::list<std::unique_ptr<TestList>> windows;
    kv::SetListWindowFactory([&windows] {
        windows.push_back(std::make_unique<TestList>());
        return windows.back().get();
    });
    TestList main;
    kv::SetupListGrid(main.Grid(), main, kv::kKindMain);
    kv::SetMainList(&main);
    kv::KvModuleSource source(Library());
    kv::BuildCurrentList(main, source);
    const auto start = Clock::now();
    for (auto _ : state) {
        kv::ArchiveCurrentList(main);
        kv::BuildCurrentList(main, source);
        windows.remove_if([](const std::unique_ptr<TestList>& w) { return w->closed; });
    }
    gSeconds[Key("refresh", state)] = std::chrono::duration<double>(Clock::now() - start).count() /
                                      static_cast<double>(state.iterations());
    state.counters["modules"] = static_cast<double>(main.BaseRows().size());
    kv::ResetListRegistry();
}

BENCHMARK(BM_BareWalkWithRows)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWalkWithRows)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh)->Arg(1)->Unit(benchmark::kMillisecond);

void PrintRatio(const std::string& suffix) {
    const double walk = gSeconds["walk" + suffix], refresh = gSeconds["refresh" + suffix];
    if (walk <= 0 || refresh <= 0) return;
    std::printf("refresh%s %.2f ms, bare walk with rows %.2f ms: %.2f x (target at most 1.2 x)\n",
                suffix.c_str(), refresh * 1e3, walk * 1e3, refresh / walk);
}

// The grid alone shares the list's rows where every type is shown, so that fill reads no row:
// a filter's cost is given a row, and against the fill a window shows.
void PrintFillRatios() {
    const double all = gSeconds["fill0"], filtered = gSeconds["fill1"];
    if (all > 0 && filtered > 0) {
        std::printf(
            "fill of 100,000 rows into the grid: every type %.3f ms, filtered to DLL %.3f ms "
            "(%.1f ns a row), typed anew %.2f ms, one in ten marked %.2f ms\n",
            all * 1e3, filtered * 1e3, filtered / kRows * 1e9, gSeconds["fill2"] * 1e3,
            gSeconds["fillMarked"] * 1e3);
    }
    const double shownAll = gSeconds["shown0"], shownFiltered = gSeconds["shown1"];
    if (shownAll <= 0 || shownFiltered <= 0) return;
    std::printf(
        "fill of 100,000 rows shown in a view: filtered to DLL %.2f ms, %.2f x every type's "
        "%.2f ms (target at most 1.2 x)\n",
        shownFiltered * 1e3, shownFiltered / shownAll, shownAll * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gExtra.Stop();
    PrintFillRatios();
    PrintRatio("");
    PrintRatio("+1000");
    return 0;
}
