// kvlist list and kvlist compare: the current list and the comparison of two lists, written as
// the list windows save them or as TSV or JSON for scripts.
#include <memory>
#include <optional>

#include "BuildList.h"
#include "Commands.h"
#include "CompareLists.h"
#include "ListGrid.h"
#include "ListOutput.h"
#include "PackageIndex.h"
#include "PathText.h"
#include "PlainList.h"
#include "ReportMessage.h"
#include "SavedListFile.h"

namespace kv {
namespace {

struct CompareOptions {
    std::vector<std::string> files;
    ListOutput output;
};

// The package index is asked for first, so that reading it runs beside all the rest of the build.
bool BuildCurrent(PlainList& list) {
    StartPackageIndex();
    SetupListGrid(list.Grid(), list, kKindMain);
    return BuildCurrentList(list);
}

// Reads the rest of the file; reports its failure when it has one.
bool ReadToEnd(SavedListReader& file) {
    while (file.NextRow() != nullptr) {
    }
    if (file.Failure().isEmpty()) return true;
    ReportMessage(file.Failure());
    return false;
}

bool IsComparison(const SavedListReader& file) {
    return file.Header().kind == kKindCompare;
}

// Says why a file that Open refused, or a comparison, is no list to compare: what a restore of
// it finds, then that a comparison is none.
void ReportNotToCompare(SavedListReader& file) {
    if (!file.Failure().isEmpty()) {
        ReportMessage(file.Failure());
    } else if (ReadToEnd(file)) {
        ReportMessage(ShownText(file.Name()) +
                      QStringLiteral(" is a comparison, not a list to compare."));
    }
}

// The list a saved file's header describes, without its rows.
void TakeHeader(const SavedListReader& file, PlainList& list) {
    list.SetTitle(file.Header().title);
    list.SetDescription(file.Header().description);
}

// The rows of a file that pass the filter, if there is one.
RowFeed FileFeed(SavedListReader& file, const std::optional<QString>& filter) {
    return [&file, filter] {
        const QString* row = file.NextRow();
        while (row != nullptr && filter && !FilterShows(*filter, *row)) row = file.NextRow();
        return row;
    };
}

int RunList(const ListOutput& output) {
    PlainList current(kKindMain);
    if (!BuildCurrent(current)) return kExitFailed;
    KeepListedTypes(current, output);
    return WriteList(current, output);
}

// Compares the files, or the one file with the current list, as the comparison window does,
// reading each file a row at a time. A failure is told as reading the first file whole and then
// the second would tell it: the first file's own before any of the second.
int RunCompare(const CLI::App& command, const CompareOptions& options) {
    if (options.files.empty() || options.files.size() > 2)
        return UsageError(command, "needs one or two saved list files");
    SavedListReader firstFile(TextFromBytes(options.files[0]));
    if (!firstFile.Open() || IsComparison(firstFile)) {
        ReportNotToCompare(firstFile);
        return kExitFailed;
    }
    PlainList first, second(kKindMain);
    TakeHeader(firstFile, first);
    const std::optional<QString> filter = ListedTypes(options.output);
    std::optional<SavedListReader> secondFile;
    RowFeed secondRows;
    if (options.files.size() == 2) {
        secondFile.emplace(TextFromBytes(options.files[1]));
        if (!secondFile->Open() || IsComparison(*secondFile)) {
            if (ReadToEnd(firstFile)) ReportNotToCompare(*secondFile);
            return kExitFailed;
        }
        TakeHeader(*secondFile, second);
        secondRows = FileFeed(*secondFile, filter);
    } else {
        if (!BuildCurrent(second)) return kExitFailed;
        KeepListedTypes(second, options.output);
        secondRows = FeedOf(second.BaseRows());
    }
    PlainList comparison(kKindCompare);
    CompareInto(first, FileFeed(firstFile, filter), second, secondRows, comparison);
    // The comparison reads both to their ends, a file that fails ending its rows there.
    for (const SavedListReader* file : {&firstFile, secondFile ? &*secondFile : nullptr}) {
        if (file != nullptr && !file->Failure().isEmpty()) {
            ReportMessage(file->Failure());
            return kExitFailed;
        }
    }
    return WriteList(comparison, options.output);
}

}  // namespace

Command AddListCommand(CLI::App& kvlist) {
    auto output = std::make_shared<ListOutput>();
    CLI::App* command = kvlist.add_subcommand(
        "list", "Build the current list of loaded modules and write it as Save list to file does.");
    AddListOutputOptions(*command, *output);
    return {command, [output] { return RunList(*output); }};
}

Command AddCompareCommand(CLI::App& kvlist) {
    auto options = std::make_shared<CompareOptions>();
    CLI::App* command = kvlist.add_subcommand(
        "compare",
        "Compare two saved list files, or one with the current list, as the comparison window "
        "does; the older list is (1).");
    command->add_option("FILE", options->files, "One or two saved list files: OLD [NEW]")
        ->type_name("");
    AddListOutputOptions(*command, options->output);
    return {command, [command, options] { return RunCompare(*command, *options); }};
}

}  // namespace kv
