// kvlist metrics [-o FILE] [--admindir DIR]: the host's modules, whether each is its package's
// file, and its processes that run replaced code in the text format that Prometheus scrapes, for
// node_exporter's textfile collector:
//
//   # HELP kelvane_module_processes Processes that use the module ...
//   # TYPE kelvane_module_processes gauge
//   kelvane_module_processes{path="/usr/lib/x86_64-linux-gnu/libc.so.6",package="libc6:amd64",
//                            version="2.36-9+deb12u7"} 41
//
// One walk feeds every series. A host gives one series a module (not one a process and module),
// so hundreds, however many processes run.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "BuildList.h"
#include "Commands.h"
#include "ListOutput.h"
#include "ModuleVerify.h"
#include "ModuleWalk.h"
#include "PackageIndex.h"
#include "PathText.h"
#include "ReplacedCode.h"
#include "ReportMessage.h"
#include "VersionReader.h"

namespace kv {
namespace {

struct MetricsOptions {
    std::optional<std::string> file;
    std::optional<std::string> database;  // --admindir
};

// One family: its series by their label text ("path=\"…\",package=\"…\""), so that two modules
// that show the same labels (a container's copy of a host path) are one series, their values
// added, and the series come out in one order on every run.
struct Family {
    const char* name;
    const char* help;
    std::map<std::string, double> series;
};

// A label's value as the format writes it between double quotes: a byte that is not UTF-8 as its
// Latin-1 character (as the lists show it), backslash, double quote and newline escaped.
std::string LabelValue(const std::string& bytes) {
    const std::string text = ShownBytes(bytes).toStdString();
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Labels(std::initializer_list<std::pair<const char*, std::string>> labels) {
    std::string text;
    for (const auto& [name, value] : labels) {
        if (!text.empty()) text += ',';
        text += std::string(name) + "=\"" + LabelValue(value) + '"';
    }
    return text;
}

// The shortest text that reads back as the value: "41", "0.0132".
std::string NumberText(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("NaN");
}

void AppendFamily(const Family& family, std::string* out) {
    *out += std::string("# HELP ") + family.name + ' ' + family.help + "\n# TYPE " + family.name +
            " gauge\n";
    for (const auto& [labels, value] : family.series) {
        *out += family.name;
        if (!labels.empty()) *out += '{' + labels + '}';
        *out += ' ' + NumberText(value) + '\n';
    }
}

// What one walk gives: the modules, the walk's own facts and how long it took.
struct HostWalk {
    std::vector<ModuleInfo> modules;
    WalkFacts facts;
    double seconds = 0;
};

HostWalk WalkHost() {
    HostWalk walk;
    StartPackageIndex();  // built beside the walk
    const auto start = std::chrono::steady_clock::now();
    walk.modules = SnapshotModules(&walk.facts);
    walk.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return walk;
}

Family ModuleFamily(const std::vector<ModuleInfo>& modules, const PackageIndex& packages) {
    Family family{"kelvane_module_processes",
                  "Processes that use the module: map it as code, run it as their program or map "
                  "it as a font; for a kernel module its use count. Version: the file's version "
                  "resource, else its package's version.",
                  {}};
    for (const ModuleInfo& module : modules) {
        const PackageRecord* owner = packages.Owner(module.path);
        const std::string labels =
            Labels({{"path", module.path},
                    {"package", owner != nullptr ? PackageKey(*owner) : std::string()},
                    {"version",
                     ModuleVersionText(module.path, FileVersionText(module.factsPath), packages)}});
        family.series[labels] += module.usage;
    }
    return family;
}

// A module's series is 1 while its file is its package's and 0 once it differs; a module with no
// sum to compare (of no package, replaced, unreadable) has none. Two modules that give the same
// labels are 0 when either differs.
Family VerifiedFamily(const std::vector<ModuleInfo>& modules,
                      const std::vector<ModuleVerdict>& verdicts, const PackageIndex& packages) {
    Family family{"kelvane_module_verified",
                  "1 when the module's contents match the MD5 sum its package recorded, 0 when "
                  "they differ (the file on disk is not the one its package installed). No series "
                  "for a module of no package or no recorded sum, one replaced since it was "
                  "mapped, or one that could not be read.",
                  {}};
    for (size_t i = 0; i < modules.size(); ++i) {
        const Verdict verdict = verdicts[i].verdict;
        if (verdict != Verdict::kVerified && verdict != Verdict::kModified) continue;
        const PackageRecord* owner = packages.Owner(modules[i].path);
        const std::string labels =
            Labels({{"path", modules[i].path},
                    {"package", owner != nullptr ? PackageKey(*owner) : std::string()}});
        const double value = verdict == Verdict::kVerified ? 1 : 0;
        const auto [at, added] = family.series.emplace(labels, value);
        if (!added) at->second = std::min(at->second, value);
    }
    return family;
}

Family ReplacedModuleFamily(const StaleReport& stale) {
    Family family{"kelvane_replaced_module_processes",
                  "Processes that still run the module file deleted or replaced since they "
                  "mapped it (an upgrade's old copy): its package, the version installed now and "
                  "the version it replaced, where the package log tells.",
                  {}};
    for (const StaleProcess& process : stale.processes) {
        for (const StaleModule& module : process.modules) {
            family.series[Labels({{"path", module.path},
                                  {"package", module.package},
                                  {"installed_version", module.installedVersion},
                                  {"running_version", module.runningVersion}})] += 1;
        }
    }
    return family;
}

Family UnitFamily(const StaleReport& stale) {
    Family family{"kelvane_unit_replaced_code",
                  "Processes of the systemd unit that run replaced code; restarting the unit "
                  "ends it.",
                  {}};
    for (const StaleProcess& process : stale.processes) {
        if (!process.unit.name.empty()) family.series[Labels({{"unit", process.unit.name}})] += 1;
    }
    return family;
}

Family OneValue(const char* name, const char* help, double value, std::string labels = {}) {
    return {name, help, {{std::move(labels), value}}};
}

std::string MetricsText(const HostWalk& walk, const StaleReport& stale,
                        const std::vector<ModuleVerdict>& verdicts, const PackageIndex& packages) {
    const Family families[] = {
        ModuleFamily(walk.modules, packages),
        VerifiedFamily(walk.modules, verdicts, packages),
        OneValue("kelvane_modified_modules",
                 "Modules whose contents differ from the MD5 sum their package recorded.",
                 static_cast<double>(CountVerdicts(verdicts)[Verdict::kModified])),
        ReplacedModuleFamily(stale),
        UnitFamily(stale),
        OneValue("kelvane_reboot_required",
                 "1 when the newest kernel package installed is newer than the running kernel, "
                 "else 0.",
                 stale.kernel.rebootNeeded ? 1 : 0),
        OneValue("kelvane_modules", "Modules loaded in the system: the rows of kvlist list.",
                 static_cast<double>(walk.modules.size())),
        OneValue("kelvane_processes", "Processes the walk read.", walk.facts.processes),
        OneValue("kelvane_unreadable_processes",
                 "Processes of other users that could not be read; run as root to count every "
                 "process.",
                 walk.facts.unreadable),
        OneValue("kelvane_walk_seconds", "How long the walk over the processes took.",
                 walk.seconds),
        OneValue("kelvane_build_info", "Kelvane's version.", 1,
                 Labels({{"version", KELVANE_VERSION}})),
    };
    std::string text;
    for (const Family& family : families) AppendFamily(family, &text);
    return text;
}

int RunMetrics(const MetricsOptions& options) {
    if (!OpenVersionBuffer(kVersionBufferSize)) {
        ReportMessage(kNoMemoryToBuild);
        return kExitFailed;
    }
    UseDatabase(options.database);
    const HostWalk walk = WalkHost();
    const StaleReport stale = DescribeStaleProcesses(walk.facts);
    for (const std::string& problem : stale.problems)
        std::fprintf(stderr, "kvlist metrics: %s\n", Shown(problem).c_str());
    const std::vector<ModuleVerdict> verdicts = VerifyModules(walk.modules);
    const std::string text = MetricsText(walk, stale, verdicts, *CurrentPackageIndex());
    CloseVersionBuffer();
    return WriteOutput(options.file, [&text](const ByteSink& sink) { return sink(text); });
}

}  // namespace

Command AddMetricsCommand(CLI::App& kvlist) {
    auto options = std::make_shared<MetricsOptions>();
    CLI::App* command = kvlist.add_subcommand(
        "metrics",
        "Write the modules' usage, whether each is the file its package installed and the "
        "processes that run replaced code in Prometheus's text format, for node_exporter's "
        "textfile collector: one series a module, its path, package and version as labels.");
    AddOutputFileOption(*command, options->file);
    AddDatabaseOption(*command, options->database);
    return {command, [options] { return RunMetrics(*options); }};
}

}  // namespace kv
