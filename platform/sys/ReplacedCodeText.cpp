/*
 * Builds its texts from the report's fields alone. UnitHeading takes its command from
 * RestartCommand by way of RestartCommandOf, and an empty command selects the wording for a
 * restart by hand. OrderedProcesses returns pointers into the report, which hold only while its
 * process list is neither changed nor destroyed.
 */
#include "ReplacedCodeText.h"

#include <algorithm>

#include "ModuleRow.h"

namespace kv {

namespace {

constexpr const char* kArrow = " \u2192 ";

}  // namespace

std::string CleanedString(std::string_view text) {
    // CleanedText writes into a buffer one byte longer than text, and its return value becomes the
    // string's length.
    std::string cleaned(text.size() + 1, '\0');
    cleaned.resize(CleanedText(text, cleaned.data()));
    return cleaned;
}

std::string LogTimeText(time_t t) {
    if (t == 0) return {};
    struct tm tm;
    char text[32];
    localtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::string RestartCommandOf(const StaleProcess& process) {
    return RestartCommand(process.unit, process.managerName);
}

std::string UnitHeading(const StaleProcess& process) {
    const std::string& unit = process.unit.name;
    const std::string command = RestartCommandOf(process);
    // Tested before the empty command, since a process of no unit has no command either and would
    // be called a scope.
    if (unit.empty()) return "(no unit): restart each process by hand";
    const std::string name =
        process.unit.userUnit ? unit + " (user " + CleanedString(process.managerName) + ")" : unit;
    if (command.empty()) return name + ": a scope, restart its processes by hand";
    return name + ": " + command;
}

std::string PackageText(const StaleModule& module) {
    if (module.package.empty()) return "no package";
    std::string text = module.package + " ";
    if (module.runningVersion.empty()) return text + module.installedVersion + " installed now";
    return text + module.runningVersion + kArrow + module.installedVersion + " (upgraded " +
           LogTimeText(module.upgraded) + ")";
}

std::string ProcessLine(const StaleProcess& process) {
    return std::to_string(process.pid) + " " + CleanedString(process.user) +
           (process.container ? " [container] " : " ") + process.command;
}

std::string KernelText(const KernelState& kernel) {
    if (kernel.newestPackage.empty()) return {};
    return "Kernel: running " + kernel.running + ", newest installed " + kernel.newestPackage +
           " " + kernel.newestVersion + (kernel.rebootNeeded ? ": reboot needed" : ": up to date");
}

std::string StaleCountText(size_t processes) {
    if (processes == 0) return "No process runs replaced code.";
    return std::to_string(processes) + (processes == 1 ? " process runs" : " processes run") +
           " replaced code.";
}

std::vector<const StaleProcess*> OrderedProcesses(const StaleReport& report, std::string_view by) {
    std::vector<const StaleProcess*> order;
    for (const StaleProcess& process : report.processes) order.push_back(&process);
    // An order of any other name gives equal empty keys, and the stable sort then keeps the
    // report's own order, as it does for ties. "module" needs at least one module in each process.
    // The key "\xff" sorts after the unit names, which are ASCII, because strings compare as
    // unsigned bytes.
    auto key = [by](const StaleProcess* p) {
        if (by == "module") return p->modules.front().path;
        if (by == "unit") return p->unit.name.empty() ? std::string("\xff") : p->unit.name;
        return std::string();
    };
    std::stable_sort(
        order.begin(), order.end(),
        [&key](const StaleProcess* a, const StaleProcess* b) { return key(a) < key(b); });
    return order;
}

}  // namespace kv
