// The loaded kernel modules: <procRoot>/modules for names and use counts, modules.dep for paths.
#include <sys/utsname.h>

#include <climits>
#include <string_view>
#include <unordered_map>

#include "ProcessScan.h"
#include "SmallFile.h"

namespace kv {

namespace {

// Neither file is anywhere near this size; a larger one is not read past it.
constexpr size_t kMaxListFile = 16 * 1024 * 1024;

// Cuts the next space-separated field off the front of the line and leaves the rest, so repeated
// calls walk along it: " 286720 3" gives "286720" and leaves " 3". Once only spaces remain, the
// field and the line are both empty. The result points into the caller's text.
std::string_view NextField(std::string_view* line) {
    size_t start = line->find_first_not_of(' ');
    if (start == std::string_view::npos) {
        *line = {};
        return {};
    }
    line->remove_prefix(start);
    size_t end = line->find(' ');
    std::string_view field = line->substr(0, end);
    line->remove_prefix(end == std::string_view::npos ? line->size() : end);
    return field;
}

// Module names treat "-" and "_" as the same character.
std::string NormalName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '-') c = '_';
    }
    return out;
}

// The path depends on the running kernel's release; it is empty when uname fails.
std::string DefaultModulesDep() {
    utsname u;
    if (uname(&u) != 0) return {};
    return std::string("/lib/modules/") + u.release + "/modules.dep";
}

// Line format: "kernel/drivers/net/ethernet/intel/e1000e/e1000e.ko.xz: kernel/lib/dep.ko.xz"
std::unordered_map<std::string, std::string> ReadModulePaths(const std::string& depPath,
                                                             const std::string& dir) {
    std::unordered_map<std::string, std::string> paths;
    ForEachLine(ReadFileUpTo(depPath, kMaxListFile), [&](std::string_view line) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return;
        std::string_view file = line.substr(0, colon);
        size_t slash = file.rfind('/');
        std::string_view base = slash == std::string_view::npos ? file : file.substr(slash + 1);
        // The cut is at the first ".ko", so compressed names lose their whole ending:
        // "e1000e.ko.xz" is stored under "e1000e".
        size_t ko = base.find(".ko");
        if (ko == 0 || ko == std::string_view::npos) return;
        // A relative entry counts from the folder that holds modules.dep.
        std::string full = file[0] == '/' ? std::string(file) : dir + "/" + std::string(file);
        if (full.size() >= PATH_MAX) return;
        // When two files have the same normal name, the first one listed keeps it.
        paths.try_emplace(NormalName(base.substr(0, ko)), std::move(full));
    });
    return paths;
}

}  // namespace

// Line format: "e1000e 286720 3 - Live 0xffffffffc0a00000" (name, size, use count, users, ...)
std::vector<KernelModule> ReadKernelModules(const std::string& procRoot,
                                            const std::string& modulesDep) {
    std::vector<KernelModule> modules;
    std::string list = ReadFileUpTo(procRoot + "/modules", kMaxListFile);
    if (list.empty()) return modules;
    std::string depPath = modulesDep.empty() ? DefaultModulesDep() : modulesDep;
    size_t slash = depPath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : depPath.substr(0, slash);
    auto paths = ReadModulePaths(depPath, dir);
    ForEachLine(list, [&](std::string_view line) {
        std::string_view name = NextField(&line);
        NextField(&line);
        std::string_view count = NextField(&line);
        // Nine digits reach at most 999999999, so the sum below cannot overflow 32 bits.
        if (name.empty() || count.empty() || count.size() > 9) return;
        uint32_t useCount = 0;
        for (char c : count) {
            // A count that is not a plain number drops the whole line.
            if (c < '0' || c > '9') return;
            useCount = useCount * 10 + static_cast<uint32_t>(c - '0');
        }
        auto it = paths.find(NormalName(name));
        // A module that modules.dep does not list still gets an entry, with a path made up from
        // its name: "foo" becomes dir + "/foo.ko".
        std::string path = it != paths.end() ? it->second : dir + "/" + std::string(name) + ".ko";
        if (path.size() >= PATH_MAX) return;
        modules.push_back({std::move(path), useCount});
    });
    return modules;
}

}  // namespace kv
