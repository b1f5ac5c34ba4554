// Saved lists at size: saving and restoring a list of 100,000 rows, and comparing two lists of
// 100,000 rows that differ in 1% of their rows; in the same run, comm -3 on the two lists'
// sorted name lines and awk splitting the saved file into its seven fields, as the yardsticks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BuildList.h"
#include "CompareLists.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "PathText.h"
#include "PlainList.h"
#include "ReportMessage.h"
#include "SavedListFile.h"

namespace {

constexpr int kRows = 100000;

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

const QStringList& OldRows() {
    static const QStringList rows = [] {
        QStringList made;
        for (int i = 0; i < kRows; ++i) made << MakeRow(i, 3);
        return made;
    }();
    return rows;
}

// The old rows with 1% changed: a third of those gone, a third new, a third with another usage.
const QStringList& NewRows() {
    static const QStringList rows = [] {
        QStringList made;
        for (int i = 0; i < kRows; ++i) {
            if (i % 100 == 10) continue;                               // removed
            made << MakeRow(i, i % 100 == 20 ? 4 : 3);                 // changed usage
            if (i % 100 == 30) made << MakeRow(i, 3).insert(7, u'x');  // added after it
        }
        return made;
    }();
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
        const auto write = [](const QStringList& rows, const std::string& path) {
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
        QStringList rows;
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
    const QStringList& older = OldRows();
    const QStringList& newer = NewRows();
    for (auto _ : state) {
        QStringList result;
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

}  // namespace

int main(int argc, char** argv) {
    kv::SetMessageReporter(
        [](const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
