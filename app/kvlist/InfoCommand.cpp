// kvlist info [--json] [--admindir DIR] FILE...: what the Module Information window shows of each
// ELF file or kernel module: its package, ELF facts or .modinfo fields, whether the file on disk is
// the one mapped, the libraries it needs or the modules that use it, and whether it is the file
// its package installed.
#include <cctype>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "JsonOutput.h"
#include "ListOutput.h"
#include "ModuleInformation.h"

namespace kv {
namespace {

struct InfoOptions {
    bool json = false;
    std::optional<std::string> database;  // --admindir
    std::vector<std::string> paths;
};

// A caption as a JSON key, in the lower case and underscores of every kvlist key: "Build ID:"
// gives "build_id", "Needed Libraries:" "needed_libraries".
std::string Key(const std::string& caption) {
    std::string key;
    for (char c : caption) {
        if (c == ' ') key += '_';
        if (c != ' ' && c != ':')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

// A fact's value for scripts: a count as a number, nothing as null, any other text as it is.
nlohmann::ordered_json FactValue(const std::string& value) {
    if (value.empty()) return nullptr;
    if (value.find_first_not_of("0123456789") == std::string::npos && value.size() < 16)
        return std::stoull(value);
    return value;
}

// /usr/lib/x86_64-linux-gnu/libz.so.1
// ELF File Information
// Package: zlib1g
// ...
// Verdict: verified
// Sum: 7a7d…
// Recorded Sum: 7a7d…
// Needed Libraries:
//   libc.so.6
void PrintPlain(const std::string& path, const ModuleInformation& info) {
    std::printf("%s\n%s Information\n", Shown(path).c_str(), info.heading.c_str());
    for (const InfoLine& line : ShownLines(info)) {
        if (line.value.empty()) {
            std::printf("%s\n", line.caption.c_str());
        } else {
            std::printf("%s %s\n", line.caption.c_str(), Shown(line.value).c_str());
        }
    }
    std::printf("%s\n", info.listCaption.c_str());
    for (const std::string& item : info.listItems) std::printf("  %s\n", Shown(item).c_str());
}

void PrintJson(const std::string& path, const ModuleInformation& info) {
    nlohmann::ordered_json out;
    out["path"] = path;
    out["kind"] = info.heading;
    out["message"] = info.problem;
    out["facts"] = nlohmann::ordered_json::object();
    for (const InfoLine& line : info.lines) out["facts"][Key(line.caption)] = FactValue(line.value);
    out[Key(info.listCaption)] = info.listItems;
    out["verification"] = VerdictJson(info.verdict);
    std::fputs(JsonLine(std::move(out)).c_str(), stdout);
}

int RunInfo(const InfoOptions& options) {
    UseDatabase(options.database);
    int exitStatus = kExitOk;
    bool printedPlain = false;  // a blank line goes between two files' blocks, never first
    for (const std::string& path : options.paths) {
        const ModuleInformation info = ReadModuleInformation(path);
        if (!info.problem.empty()) {
            std::fprintf(stderr, "%s: %s\n", Shown(path).c_str(), Shown(info.problem).c_str());
            exitStatus = kExitFailed;
        }
        if (options.json) {
            PrintJson(path, info);
            continue;
        }
        if (printedPlain) std::printf("\n");
        PrintPlain(path, info);
        printedPlain = true;
    }
    return exitStatus;
}

}  // namespace

Command AddInfoCommand(CLI::App& kvlist) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* command = kvlist.add_subcommand(
        "info",
        "Print what the Module Information window shows of each ELF FILE or kernel module: its "
        "package, ELF facts or .modinfo fields, whether the file on disk is the one mapped, "
        "the libraries it needs or the modules that use it, and whether it is the file its "
        "package installed (kvlist verify's verdict with the file's sum and the recorded one).");
    command->add_flag("--json", options->json,
                      "One JSON object a file and line: path, kind, message, facts, the list "
                      "and the verification");
    AddDatabaseOption(*command, options->database);
    command->add_option("FILE", options->paths, "An ELF file or a kernel module")
        ->type_name("")
        ->required();
    return {command, [options] { return RunInfo(*options); }};
}

}  // namespace kv
