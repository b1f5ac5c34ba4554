// kvlist list [-o FILE] and kvlist compare OLD [NEW] [-o FILE]: the current list and the
// comparison of two lists, written as the list windows save them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "BuildList.h"
#include "Commands.h"
#include "CompareLists.h"
#include "ListGrid.h"
#include "PathText.h"
#include "PlainList.h"
#include "SavedListFile.h"

namespace kv {
namespace {

struct Arguments {
    std::vector<std::string> files;
    std::optional<std::string> output;  // -o FILE
};

// The file arguments and -o FILE; nullopt, after saying why, on a usage error.
std::optional<Arguments> ParseArguments(const char* command, const std::vector<std::string>& args) {
    Arguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size() || parsed.output) {
                std::fprintf(stderr, "kvlist %s: -o needs one file name\n", command);
                return std::nullopt;
            }
            parsed.output = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            std::fprintf(stderr, "kvlist %s: unknown option '%s'\n", command, args[i].c_str());
            return std::nullopt;
        } else {
            parsed.files.push_back(args[i]);
        }
    }
    return parsed;
}

bool BuildCurrent(PlainList& list) {
    SetupListGrid(list.Grid(), list, kKindMain);
    return BuildCurrentList(list);
}

// The list as a saved list file: into the output file with a sound save, or to standard output.
int WriteList(ModuleList& list, const std::optional<std::string>& output) {
    if (output) {
        return SaveListToFile(list, TextFromBytes(*output)) ? kExitOk : kExitFailed;
    }
    const bool written =
        WriteListFile(TitleForFile(list), list.Description(), list.BaseRows(), list.Tag(),
                      [](std::string_view bytes) {
                          return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
                      });
    if (!written || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kvlist: could not write the list: %s\n", std::strerror(errno));
        return kExitFailed;
    }
    return kExitOk;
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

}  // namespace

int RunListCommand(const std::vector<std::string>& args) {
    const std::optional<Arguments> parsed = ParseArguments("list", args);
    if (!parsed) return kExitUsage;
    if (!parsed->files.empty()) {
        std::fprintf(stderr, "kvlist list: takes no file, only -o FILE\n");
        return kExitUsage;
    }
    PlainList current(kKindMain);
    if (!BuildCurrent(current)) return kExitFailed;
    return WriteList(current, parsed->output);
}

int RunCompareCommand(const std::vector<std::string>& args) {
    const std::optional<Arguments> parsed = ParseArguments("compare", args);
    if (!parsed) return kExitUsage;
    if (parsed->files.empty() || parsed->files.size() > 2) {
        std::fprintf(stderr, "kvlist compare: needs one or two saved list files\n");
        return kExitUsage;
    }
    PlainList first;
    if (!ReadList(first, parsed->files[0])) return kExitFailed;
    PlainList second(kKindMain);
    if (parsed->files.size() == 2 ? !ReadList(second, parsed->files[1]) : !BuildCurrent(second))
        return kExitFailed;
    PlainList comparison(kKindCompare);
    MakeComparison(first, second, comparison);
    return WriteList(comparison, parsed->output);
}

}  // namespace kv
