// kvlist verify [--format text|tsv|json] [-o FILE] [--all] [--admindir DIR]: whether each loaded
// module is the file its package installed, its contents' MD5 sum against the one the package
// database keeps.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "JsonOutput.h"
#include "ListOutput.h"
#include "ModuleVerify.h"

namespace kv {
namespace {

// Compares the loaded modules with what the package database recorded and prints the verdicts as
// text, tab-separated rows or JSON. RunVerify selects the database, takes a snapshot of the
// modules, has VerifyModules judge them and passes the verdicts to one renderer. Listed decides
// which modules a renderer shows, while the counts and the exit status come from the full set, so
// --all changes the listing but not the result.
struct VerifyOptions {
    std::string format = "text";
    std::optional<std::string> file;
    bool all = false;
    std::optional<std::string> database;  // --admindir
};

std::string Word(Verdict verdict) {
    return std::string(VerdictWord(verdict));
}

// Shared by the three renderers so that they show the same modules; without --all just the
// verified ones are left out.
bool Listed(const ModuleVerdict& v, const VerifyOptions& options) {
    return options.all || v.verdict != Verdict::kVerified;
}

// modified  /usr/lib/x86_64-linux-gnu/libz.so.1.2.13  zlib1g (sum 0a1b…, recorded c7c7…)
// unreadable  /opt/x/libsecret.so  (Permission denied)
std::string TextLine(const ModuleVerdict& v) {
    // Package, sums and reason are appended only where they apply, so the number of fields varies
    // from line to line; Tsv has fixed columns instead.
    std::string line = Word(v.verdict) + "  " + Shown(v.path);
    if (!v.package.empty()) line += "  " + v.package;
    if (v.verdict == Verdict::kModified)
        line += " (sum " + v.actual + ", recorded " + v.expected + ")";
    if (!v.reason.empty()) line += " (" + Shown(v.reason) + ")";
    return line + "\n";
}

// Counts the whole set, listed or not: with 200 modules of which one is modified, the line starts
// "200 modules:" and contains "1 modified" even if one module line was printed. Verdicts with a
// count of zero are named too.
std::string CountsLine(const std::vector<ModuleVerdict>& verdicts) {
    const VerdictCounts counts = CountVerdicts(verdicts);
    std::string line = std::to_string(verdicts.size()) + " modules:";
    // kVerified must stay first in this list, because the separator is chosen by verdict and not
    // by position: it gets a space, the others a comma.
    for (Verdict v : {Verdict::kVerified, Verdict::kModified, Verdict::kNotPackaged,
                      Verdict::kReplaced, Verdict::kUnreadable})
        line += (v == Verdict::kVerified ? " " : ", ") + std::to_string(counts[v]) + " " + Word(v);
    return line + ".\n";
}

std::string Text(const std::vector<ModuleVerdict>& verdicts, const VerifyOptions& options) {
    std::string out;
    for (const ModuleVerdict& v : verdicts)
        if (Listed(v, options)) out += TextLine(v);
    return out + CountsLine(verdicts);
}

// Path<TAB>Package<TAB>Verdict<TAB>Sum<TAB>Recorded<TAB>Reason, a header line first.
std::string Tsv(const std::vector<ModuleVerdict>& verdicts, const VerifyOptions& options) {
    std::string out = "Path\tPackage\tVerdict\tSum\tRecorded\tReason\n";
    // Both sum columns are written whatever the verdict, unlike in TextLine, so a row keeps its
    // six fields even when some are empty.
    for (const ModuleVerdict& v : verdicts)
        if (Listed(v, options))
            out += Shown(v.path) + "\t" + v.package + "\t" + Word(v.verdict) + "\t" + v.actual +
                   "\t" + v.expected + "\t" + Shown(v.reason) + "\n";
    return out;
}

std::string Json(const std::vector<ModuleVerdict>& verdicts, const VerifyOptions& options) {
    nlohmann::ordered_json out;
    out["modules"] = nlohmann::ordered_json::array();
    for (const ModuleVerdict& v : verdicts) {
        if (!Listed(v, options)) continue;
        nlohmann::ordered_json module = {{"path", v.path}};
        // update adds the verdict's keys after "path", which therefore stays first in the object.
        module.update(VerdictJson(v));
        out["modules"].push_back(std::move(module));
    }
    const VerdictCounts counts = CountVerdicts(verdicts);
    out["counts"] = nlohmann::ordered_json::object();
    // The index is cast to a Verdict, so counts.of must have one slot per verdict in the order of
    // the enum's values.
    for (size_t i = 0; i < std::size(counts.of); ++i)
        out["counts"][Word(static_cast<Verdict>(i))] = counts.of[i];
    return JsonLine(std::move(out));
}

// 4 when a module is modified; else 1 when a packaged module could not be read; else 0.
int VerdictStatus(const std::vector<ModuleVerdict>& verdicts) {
    const VerdictCounts counts = CountVerdicts(verdicts);
    // Tested before the unreadable modules, so one modified module gives 4 even when others could
    // not be read.
    if (counts[Verdict::kModified] > 0) return kExitModified;
    // An unreadable module without a package does not count as a failure: /opt/x/libsecret.so from
    // the example above leaves the status at 0.
    for (const ModuleVerdict& v : verdicts)
        if (v.verdict == Verdict::kUnreadable && !v.package.empty()) return kExitFailed;
    return kExitOk;
}

int RunVerify(const VerifyOptions& options) {
    // VerifyModules is given no database, so the choice made by --admindir has to be in place
    // before it runs.
    UseDatabase(options.database);
    const std::vector<ModuleVerdict> verdicts = VerifyModules(SnapshotModules());
    const std::string text = options.format == "json"  ? Json(verdicts, options)
                             : options.format == "tsv" ? Tsv(verdicts, options)
                                                       : Text(verdicts, options);
    const int written =
        WriteOutput(options.file, [&text](const ByteSink& sink) { return sink(text); });
    // A write error hides the verdict status, so a caller that sees 4 knows the report was written
    // as well.
    return written != kExitOk ? written : VerdictStatus(verdicts);
}

}  // namespace

Command AddVerifyCommand(CLI::App& kvlist) {
    // Shared with the returned closure, because the options are filled in by the parse, after this
    // function has ended.
    auto options = std::make_shared<VerifyOptions>();
    CLI::App* command = kvlist.add_subcommand(
        "verify",
        "Check each loaded module against its package: its contents' MD5 sum against the sum the "
        "package database recorded for it. Prints the modules that are not verified (modified, "
        "not packaged, replaced or unreadable) with their package. Exit status 0 when every "
        "packaged module is verified, 4 when one is modified, 1 when one could not be read.");
    command->add_option("--format", options->format, "text, tsv or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "tsv", "json"}))
        ->capture_default_str();
    AddOutputFileOption(*command, options->file);
    command->add_flag("--all", options->all, "List every module, the verified ones too");
    AddDatabaseOption(*command, options->database);
    return {command, [options] { return RunVerify(*options); }};
}

}  // namespace kv
