#pragma once
// How kvlist list and kvlist compare write a list: the options they share (--format, --types,
// -o) and the writers of the three formats.
//
//   list  the saved list file, as Save list to file writes it
//   tsv   a header line and one line a row, the seven fields TAB-separated, LF line ends:
//           Name<TAB>Path<TAB>Usage<TAB>Size<TAB>Date<TAB>Time<TAB>Version
//           libc.so.6<TAB>/usr/lib/x86_64-linux-gnu/<TAB>0041<TAB>1922136<TAB>01/21/2025<TAB>...
//         a comparison's lines begin with a Change field: Added, Removed, or Old and New for
//         the two rows of a module whose fields changed
//   json  one object: {"title":…,"description":…,"kind":"LIST"|"COMPARE","rows":[{"name":…,
//         "folder":…,"path":…,"usage":41,"size":1922136,"date":…,"time":…,"modified":
//         "2025-01-21T22:47:00+01:00","modified_epoch":1737496020,"version":…,"package":…,
//         "package_version":…,"replaced":false},…]}, a comparison's rows with "change" first
#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ModuleList.h"
#include "SavedListFile.h"

namespace kv {

struct ListOutput {
    std::string format = "list";
    std::optional<std::vector<std::string>> types;  // type codes, in any case
    std::optional<std::string> file;                // -o FILE
};

// Adds --format, --types and -o to the command.
void AddListOutputOptions(CLI::App& command, ListOutput& output);

// Adds -o FILE, --output FILE, which every command that writes one document has.
void AddOutputFileOption(CLI::App& command, std::optional<std::string>& file);

// Adds --admindir DIR, the package database that packages and sums are taken from, as dpkg's own
// option; UseDatabase makes a given one the program's, whose sums are then kept for no next run.
void AddDatabaseOption(CLI::App& command, std::optional<std::string>& database);
void UseDatabase(const std::optional<std::string>& database);

// The filter of the types --types names; none without --types.
std::optional<QString> ListedTypes(const ListOutput& output);
// Removes from the list's base rows those whose type --types leaves out.
void KeepListedTypes(ModuleList& list, const ListOutput& output);

// Writes the list in its format into the file (replacing it only once all is written) or to
// standard output; says why on standard error and returns kExitFailed when it cannot.
int WriteList(ModuleList& list, const ListOutput& output);

// Gives write the sink of the file (replacing it only once all is written) or of standard output,
// and says on standard error why what it wrote could not be kept: kExitOk or kExitFailed.
int WriteOutput(const std::optional<std::string>& file,
                const std::function<bool(const ByteSink& sink)>& write);

}  // namespace kv
