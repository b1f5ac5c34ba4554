/*
 * Finds a process's unit in cgroup text and words the command that restarts it. UnitOfCgroup picks
 * the line of the systemd hierarchy, and UnitOfPath walks that line's path from the root down. A
 * name is stored only after IsUnitName accepts it; RestartCommand puts it into the command as it
 * is and checks only the manager's name itself.
 */
#include "ServiceUnit.h"

#include <charconv>

namespace kv {

namespace {

constexpr size_t kMaxUnitName = 255;  // systemd's own bound on a unit name

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The characters of systemd's unit names: letters, digits, ":", "-", "_", ".", "\" and "@".
bool IsUnitName(std::string_view name) {
    if (name.empty() || name.size() > kMaxUnitName) return false;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == ':' || c == '-' || c == '_' ||
                             c == '.' || c == '\\' || c == '@';
        if (!allowed) return false;
    }
    return true;
}

bool IsUnit(std::string_view part) {
    return EndsWith(part, ".service") || EndsWith(part, ".scope");
}

// "user@1000.service" gives 1000.
bool ManagerUid(std::string_view part, uid_t* uid) {
    constexpr std::string_view kPrefix = "user@", kSuffix = ".service";
    if (!part.starts_with(kPrefix) || !EndsWith(part, kSuffix)) return false;
    const std::string_view digits =
        part.substr(kPrefix.size(), part.size() - kPrefix.size() - kSuffix.size());
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *uid);
    // Refuses an empty number, one too large for uid_t, and digits followed by anything else.
    return error == std::errc() && end == digits.data() + digits.size();
}

ServiceUnit UnitOfPath(std::string_view path) {
    ServiceUnit unit;
    bool underManager = false;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (part.empty() || EndsWith(part, ".slice")) continue;
        // Any other part ends the walk and keeps the unit found so far.
        if (!IsUnit(part) || !IsUnitName(part)) break;
        if (underManager) {
            if (part != "init.scope") {
                unit.name = part;
                unit.userUnit = true;
            }
            break;
        }
        unit.name = part;
        if (!ManagerUid(part, &unit.manager)) break;
        underManager = true;
    }
    if (!unit.userUnit) unit.manager = 0;
    return unit;
}

// The path of the line of a hierarchy: "0::/a" has hierarchy "0" and controllers "".
bool PathOfLine(std::string_view line, std::string_view controllers, std::string_view* path) {
    const size_t first = line.find(':');
    if (first == std::string_view::npos) return false;
    // Only the first two colons divide the line; later ones belong to the path.
    const size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    if (line.substr(first + 1, second - first - 1) != controllers) return false;
    *path = line.substr(second + 1);
    return true;
}

}  // namespace

ServiceUnit UnitOfCgroup(std::string_view text) {
    text = text.substr(0, kMaxCgroupBytes);
    std::string_view unified, legacy;
    bool haveUnified = false, haveLegacy = false;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.starts_with("0:") && !haveUnified) haveUnified = PathOfLine(line, "", &unified);
        if (!haveLegacy) haveLegacy = PathOfLine(line, "name=systemd", &legacy);
    }
    // A legacy line decides the result even when its path names no unit.
    if (haveLegacy) return UnitOfPath(legacy);
    return haveUnified ? UnitOfPath(unified) : ServiceUnit{};
}

std::string RestartCommand(const ServiceUnit& unit, const std::string& managerName) {
    // Comes first because init.scope is a scope, which the next test would leave without a
    // command.
    if (!unit.userUnit && unit.name == "init.scope") return "systemctl daemon-reexec";
    if (!EndsWith(unit.name, ".service")) return {};
    if (!unit.userUnit) return "systemctl restart " + unit.name;
    if (!IsUnitName(managerName)) return {};
    return "systemctl --user -M " + managerName + "@ restart " + unit.name;
}

}  // namespace kv
