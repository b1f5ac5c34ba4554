// kvlist list and kvlist compare: the current list and the comparison of two lists, written as
// the list windows save them or as TSV or JSON for scripts.
#include <memory>

#include "BuildList.h"
#include "Commands.h"
#include "CompareLists.h"
#include "ListGrid.h"
#include "ListOutput.h"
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

bool BuildCurrent(PlainList& list) {
    SetupListGrid(list.Grid(), list, kKindMain);
    return BuildCurrentList(list);
}

// A saved list file read with every check of a restore; a comparison is no list to compare.
bool ReadList(PlainList& list, const std::string& file) {
    const QString name = TextFromBytes(file);
    if (!ReadSavedList(list, name)) return false;
    if (list.Tag() == kKindCompare) {
        ReportMessage(ShownText(name) + QStringLiteral(" is a comparison, not a list to compare."));
        return false;
    }
    return true;
}

int RunList(const ListOutput& output) {
    PlainList current(kKindMain);
    if (!BuildCurrent(current)) return kExitFailed;
    KeepListedTypes(current, output);
    return WriteList(current, output);
}

int RunCompare(const CLI::App& command, const CompareOptions& options) {
    if (options.files.empty() || options.files.size() > 2)
        return UsageError(command, "needs one or two saved list files");
    PlainList first;
    if (!ReadList(first, options.files[0])) return kExitFailed;
    PlainList second(kKindMain);
    if (options.files.size() == 2 ? !ReadList(second, options.files[1]) : !BuildCurrent(second))
        return kExitFailed;
    KeepListedTypes(first, options.output);
    KeepListedTypes(second, options.output);
    PlainList comparison(kKindCompare);
    MakeComparison(first, second, comparison);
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
