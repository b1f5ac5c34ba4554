// kvlist stale [--by unit|process|module] [--format text|tsv|json] [-o FILE]: the processes that
// run replaced code (a library or program deleted or replaced since they mapped it), with the
// command that restarts each one's service. It never restarts anything itself.
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "JsonOutput.h"
#include "ListOutput.h"
#include "ReplacedCode.h"
#include "ReplacedCodeText.h"

namespace kv {
namespace {

// Collects the processes that still run replaced code and reports them as text, tab-separated rows
// or JSON. RunStale takes one report from FindStaleProcesses, hands it to Text, Tsv or Json, sends
// the finished string through WriteOutput and derives the exit status. The renderers only read the
// report, and the text layouts hold pointers into it, so it must stay alive and unchanged until
// the string is built. AddStaleCommand registers the options and returns a closure over them,
// which main runs after parsing.
struct StaleOptions {
    std::string by = "unit";
    std::string format = "text";
    std::optional<std::string> file;
};

// Relies on order to keep the processes of one unit next to each other: a heading is compared with
// the one before it and nothing else. An order of units A, B, A would print the heading of A
// twice.
void TextByUnit(const std::vector<const StaleProcess*>& order, std::string* out) {
    std::string heading;
    for (const StaleProcess* process : order) {
        // heading starts empty, so the first nonempty heading is printed. next is moved from in
        // the body and must not be read after that.
        if (std::string next = UnitHeading(*process); next != heading) {
            heading = std::move(next);
            *out += heading + "\n";
        }
        *out += "    " + ProcessLine(*process) + "\n";
        for (const StaleModule& module : process->modules)
            *out += "        " + Shown(module.path) + "\n            " + PackageText(module) + "\n";
    }
}

// Repeats the unit heading under each process, so unlike TextByUnit this layout does not depend on
// which processes are neighbours.
void TextByProcess(const std::vector<const StaleProcess*>& order, std::string* out) {
    for (const StaleProcess* process : order) {
        *out += ProcessLine(*process) + "\n    " + UnitHeading(*process) + "\n";
        for (const StaleModule& module : process->modules)
            *out += "    " + Shown(module.path) + "\n        " + PackageText(module) + "\n";
    }
}

// Turns the report from modules per process into processes per path. The map sorts the paths by
// byte value; under a path the processes keep the report's own order, as OrderedProcesses is not
// used here.
void TextByModule(const StaleReport& report, std::string* out) {
    std::map<std::string, std::pair<const StaleModule*, std::vector<const StaleProcess*>>> byPath;
    for (const StaleProcess& process : report.processes) {
        for (const StaleModule& module : process.modules) {
            auto& entry = byPath[module.path];
            // The first process found with this path supplies the package text for the whole
            // block; later ones add just their process lines. Two processes that share one library
            // give one block with two process entries.
            if (entry.first == nullptr) entry.first = &module;
            entry.second.push_back(&process);
        }
    }
    for (const auto& [path, entry] : byPath) {
        *out += Shown(path) + "\n    " + PackageText(*entry.first) + "\n";
        for (const StaleProcess* process : entry.second)
            *out += "    " + ProcessLine(*process) + "\n        " + UnitHeading(*process) + "\n";
    }
}

std::string Text(const StaleReport& report, const std::string& by) {
    std::string out;
    if (by == "module") {
        TextByModule(report, &out);
    } else if (by == "unit") {
        TextByUnit(OrderedProcesses(report, by), &out);
    } else {
        // Stands for "process", the one value left, because the check on --by refuses anything
        // else.
        TextByProcess(OrderedProcesses(report, by), &out);
    }
    out += StaleCountText(report.processes.size()) + "\n";
    const std::string kernel = KernelText(report.kernel);
    // An empty kernel text adds nothing, not even a blank line, so the count is then the last
    // line.
    return kernel.empty() ? out : out + kernel + "\n";
}

// One line a process and replaced file: PID User Unit Container Restart Path Package Installed
// Running Upgraded Command, TAB between.
std::string Tsv(const StaleReport& report, const std::string& by) {
    std::string out =
        "PID\tUser\tUnit\tContainer\tRestart\tPath\tPackage\tInstalled\tRunning\t"
        "Upgraded\tCommand\n";
    for (const StaleProcess* process : OrderedProcesses(report, by)) {
        // The process columns are repeated for each module: a process with three replaced files
        // gives three rows, and one without modules gives none.
        for (const StaleModule& module : process->modules) {
            out += std::to_string(process->pid) + "\t" + Shown(process->user) + "\t" +
                   process->unit.name + "\t" + (process->container ? "yes" : "no") + "\t" +
                   RestartCommandOf(*process) + "\t" + Shown(module.path) + "\t" + module.package +
                   "\t" + module.installedVersion + "\t" + module.runningVersion + "\t" +
                   LogTimeText(module.upgraded) + "\t" + process->command + "\n";
        }
    }
    return out;
}

// ordered_json keeps keys in insertion order, so the order written here is the order printed. Path
// and user go in without the Shown that Tsv applies, since JSON escapes control characters itself.
nlohmann::ordered_json ProcessJson(const StaleProcess& process) {
    nlohmann::ordered_json modules = nlohmann::ordered_json::array();
    for (const StaleModule& module : process.modules) {
        nlohmann::ordered_json one = {{"path", module.path},
                                      {"package", TextOrNull(module.package)},
                                      {"installed_version", TextOrNull(module.installedVersion)},
                                      {"running_version", TextOrNull(module.runningVersion)}};
        AddMoment(one, "upgraded", module.upgraded);
        modules.push_back(std::move(one));
    }
    // A braced list whose items are all pairs starting with a string becomes a JSON object, not an
    // array.
    return {{"pid", process.pid},
            {"user", process.user},
            {"unit", TextOrNull(process.unit.name)},
            {"user_unit", process.unit.userUnit},
            {"container", process.container},
            {"command", process.command},
            {"restart", TextOrNull(RestartCommandOf(process))},
            {"modules", std::move(modules)}};
}

std::string Json(const StaleReport& report, const std::string& by) {
    nlohmann::ordered_json out;
    out["processes"] = nlohmann::ordered_json::array();
    for (const StaleProcess* process : OrderedProcesses(report, by))
        out["processes"].push_back(ProcessJson(*process));
    const KernelState& kernel = report.kernel;
    // Without a newest package reboot_needed is null rather than false, so a script can tell "not
    // known" from "no reboot needed".
    const bool known = !kernel.newestPackage.empty();
    out["kernel"] = {{"running", kernel.running},
                     {"newest_package", TextOrNull(kernel.newestPackage)},
                     {"newest_version", TextOrNull(kernel.newestVersion)},
                     {"reboot_needed", known ? nlohmann::ordered_json(kernel.rebootNeeded)
                                             : nlohmann::ordered_json()}};
    return JsonLine(std::move(out));
}

int RunStale(const StaleOptions& options) {
    const StaleReport report = FindStaleProcesses();
    // Problems and the unreadable count go to standard error, which keeps TSV and JSON on standard
    // output parseable. Neither changes the exit status.
    for (const std::string& problem : report.problems)
        std::fprintf(stderr, "kvlist stale: %s\n", Shown(problem).c_str());
    if (report.unreadable > 0)
        std::fprintf(stderr,
                     "kvlist stale: %u processes of other users could not be read; run as root "
                     "to see them all\n",
                     report.unreadable);
    const std::string text = options.format == "json"  ? Json(report, options.by)
                             : options.format == "tsv" ? Tsv(report, options.by)
                                                       : Text(report, options.by);
    const int written =
        WriteOutput(options.file, [&text](const ByteSink& sink) { return sink(text); });
    // A failed write outranks the finding: kExitStale is returned only once the output has been
    // written.
    if (written != kExitOk) return written;
    return report.processes.empty() ? kExitOk : kExitStale;
}

}  // namespace

Command AddStaleCommand(CLI::App& kvlist) {
    // The parser writes into these fields after this function has returned, so they live on the
    // heap, and the closure's copy of the pointer keeps them alive until the command runs.
    auto options = std::make_shared<StaleOptions>();
    CLI::App* command = kvlist.add_subcommand(
        "stale",
        "Print the processes that run replaced code: a library or program deleted or replaced "
        "since they mapped it (an upgrade's old copy), grouped by their systemd unit with the "
        "command that restarts it. Nothing is restarted. Exit status 0 when no process runs "
        "replaced code, 3 when some do.");
    command->add_option("--by", options->by, "Group by unit, process or module")
        ->type_name("ORDER")
        ->check(CLI::IsMember({"unit", "process", "module"}))
        ->capture_default_str();
    // RunStale treats whatever is not json or tsv as text, so a format added to this check also
    // needs a branch there.
    command->add_option("--format", options->format, "text, tsv or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "tsv", "json"}))
        ->capture_default_str();
    AddOutputFileOption(*command, options->file);
    return {command, [options] { return RunStale(*options); }};
}

}  // namespace kv
