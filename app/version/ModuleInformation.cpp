/*
 * Works out what is shown of one ELF file or kernel module. ReadModuleInformation first settles in
 * a Mapping where the contents are to be read, then reads the ELF facts there, lays them out as a
 * kernel module or an ELF file, and last has the file judged against its package's sum. The
 * Mapping links these steps: its state becomes a shown line or the problem, and its paths, inode
 * and replaced flag feed the verdict. ShownLines adds the verdict's lines when the result is
 * displayed.
 */
#include "ModuleInformation.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ElfReader.h"
#include "MapsParser.h"
#include "ModuleWalk.h"
#include "PackageIndex.h"
#include "ProcessUsers.h"
#include "SmallFile.h"
#include "VersionApi.h"

namespace kv {

namespace {

constexpr size_t kMaxModulesFile = 16u << 20;

std::string ProcRoot() {
    return GetWalkSettings().procRoot;
}

void AddLine(ModuleInformation& info, const char* caption, const std::string& value) {
    info.lines.push_back({caption, value});
}

void AddPackage(ModuleInformation& info, const std::string& path) {
    // A null owner means that no package claims the path; the three lines are added all the same,
    // with "none" as the name and the rest empty.
    const PackageRecord* owner = CurrentPackageIndex()->Owner(path);
    AddLine(info, "Package:", owner ? owner->name : std::string("none"));
    AddLine(info, "Package Version:", owner ? owner->version : std::string());
    AddLine(info, "Architecture:", owner ? owner->architecture : std::string());
}

// The values of a .modinfo key, several joined by "; ".
std::string ModinfoValue(const ElfFacts& facts, std::string_view key) {
    std::string value;
    for (const auto& [name, text] : facts.modinfo) {
        if (name != key) continue;
        if (!value.empty()) value += "; ";
        value += text;
    }
    return value;
}

void AddKernelModule(ModuleInformation& info, const std::string& path, const ElfFacts& facts) {
    info.heading = "Kernel Module";
    AddPackage(info, path);
    static constexpr std::pair<const char*, const char*> kFields[] = {
        {"Version:", "version"},  {"Description:", "description"},   {"Author:", "author"},
        {"License:", "license"},  {"Source Version:", "srcversion"}, {"Depends:", "depends"},
        {"Vermagic:", "vermagic"}};
    for (const auto& [caption, key] : kFields) AddLine(info, caption, ModinfoValue(facts, key));
    // The name the module gives itself comes before one made from its file name, as the lookup
    // below needs an exact match.
    std::string name = ModinfoValue(facts, "name");
    if (name.empty()) name = KernelModuleName(path);
    const LoadedKernelModule loaded =
        FindLoadedModule(ReadFileUpTo(ProcRoot() + "/modules", kMaxModulesFile), name);
    AddLine(info, "Use Count:", loaded.loaded ? loaded.useCount : std::string("not loaded"));
    info.listCaption = "Used By:";
    info.listItems = loaded.users;
}

void AddElfFile(ModuleInformation& info, const std::string& path, const ElfFacts& facts,
                const std::string& mapped) {
    info.heading = "ELF File";
    AddPackage(info, path);
    AddLine(info, "ELF Class:", facts.elfClass);
    AddLine(info, "Machine:", facts.machine);
    AddLine(info, "Type:", facts.type);
    AddLine(info, "SONAME:", facts.soname);
    AddLine(info, "Build ID:", facts.buildId);
    AddLine(info, "RUNPATH:", facts.runpath);
    AddLine(info, "RPATH:", facts.rpath);
    AddLine(info, "Interpreter:", facts.interpreter);
    AddLine(info, "Mapped File:", mapped);
    info.listCaption = "Needed Libraries:";
    info.listItems = facts.needed;
}

// What the window says of a file's mapping, and where its facts are read: a deleted file through
// the mapping of a process that still has it, a file of another mount namespace through the root
// of a process that maps it. readFrom is empty when nothing is left to read.
struct Mapping {
    std::string state;
    std::string readFrom;
    std::string checked;    // the path checked against its package's sum: a link's target
    uint64_t inode = 0;     // of the file mapped, else of the file on disk
    bool replaced = false;  // deleted or replaced since it was mapped
};

// Compares the identity of the file mapped with that of the file on disk. A path with the deleted
// suffix is settled first, then one that no process maps, then one that is mapped but not found
// here.
Mapping MappingState(const std::string& path) {
    Mapping mapping{{}, path, path};
    FileUser user;
    MappedIdentity mappedId, diskId;
    const bool here = IdentityOfFile(path, &diskId);
    bool mapped = FindMappingByPath(path, ProcRoot(), &user, &mappedId, here ? &diskId : nullptr);
    if (mapped && here && !(mappedId == diskId)) {
        // Another file under the same path: a process of another mount namespace whose own file
        // is still in place there maps no copy of this one.
        MappedIdentity inRoot;
        mapped = !(IdentityOfFile(PathInProcessRoot(ProcRoot(), user.pid, path), &inRoot) &&
                   inRoot == mappedId);
    }
    mapping.inode = mapped ? mappedId.inode : diskId.inode;
    if (path.ends_with(kDeletedSuffix)) {
        mapping.replaced = true;
        if (!mapped) {
            // The empty readFrom makes ReadModuleInformation skip the ELF read and show this state
            // as the problem.
            mapping.readFrom.clear();
            mapping.state = "Deleted since it was mapped; no process maps it any more";
            return mapping;
        }
        // The kernel names a map_files link by the mapping's bounds in hex without leading zeros:
        // 0x7f0000001000 to 0x7f0000003000 gives "/map_files/7f0000001000-7f0000003000". The
        // longest text is 11 + 16 + 1 + 16 characters and a terminator, 45 bytes of the 64.
        char range[64];
        std::snprintf(range, sizeof range, "/map_files/%llx-%llx",
                      static_cast<unsigned long long>(user.start),
                      static_cast<unsigned long long>(user.end));
        mapping.readFrom = ProcRoot() + "/" + std::to_string(user.pid) + range;
        mapping.state =
            "Deleted or replaced since it was mapped: the processes that use it need a restart";
        return mapping;
    }
    if (!mapped) {
        // A link names no file of a package's sums; a mapping always names the file itself.
        if (char* real = realpath(path.c_str(), nullptr)) {
            mapping.checked = real;
            std::free(real);
        }
        mapping.state = "No process maps this file now";
        return mapping;
    }
    if (!here) {
        const std::string inRoot = PathInProcessRoot(ProcRoot(), user.pid, path);
        // Overwrites diskId with the file seen through the process's root, so that the comparison
        // below is made in that process's mount namespace and not in this one.
        if (!IdentityOfFile(inRoot, &diskId)) {
            mapping.state = "The mapped file is gone from the disk";
            return mapping;
        }
        mapping.readFrom = inRoot;
    }
    mapping.replaced = !(diskId == mappedId);
    mapping.state = mapping.replaced
                        ? "Replaced since it was mapped: the processes that use it need a restart"
                        : "The file on disk is the one mapped";
    return mapping;
}

// The file's verdict from a check of it alone, which keeps the other modules' sums.
ModuleVerdict VerdictOf(const Mapping& mapping) {
    ModuleInfo module;
    module.path = mapping.checked;
    // The contents may come from another place than the path checked, as with a deleted file read
    // through map_files; with nothing left to read, this falls back to the checked path.
    module.factsPath = mapping.readFrom.empty() ? mapping.checked : mapping.readFrom;
    module.ino = static_cast<ino_t>(mapping.inode);
    module.kernelModule = IsKernelModulePath(mapping.checked);
    module.replaced = mapping.replaced;
    VerifySettings settings;
    settings.keepOthers = true;
    return VerifyModules({module}, settings).front();
}

}  // namespace

std::string KernelModuleName(const std::string& path) {
    // With no slash rfind gives npos, and npos + 1 wraps to 0, so a bare file name is taken whole.
    // "/x/snd-hda-intel.ko.zst" becomes "snd-hda-intel.ko.zst", then "snd-hda-intel", then
    // "snd_hda_intel", the form in which the kernel lists it.
    std::string name = path.substr(path.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

LoadedKernelModule FindLoadedModule(const std::string& modulesText, const std::string& name) {
    LoadedKernelModule found;
    std::string_view rest = modulesText;
    while (!rest.empty() && !found.loaded) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::string_view fields[4];
        // Takes name, size, use count and users; on a shorter line the missing fields come out
        // empty, since line is empty by then.
        for (std::string_view& field : fields) {
            const size_t space = line.find(' ');
            field = line.substr(0, space);
            line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        }
        if (fields[0] != name) continue;
        found.loaded = true;
        found.useCount = std::string(fields[2]);
        // "snd_hda_codec,snd_hda_core," gives two users: after the trailing comma nothing is left
        // and the loop ends. A lone "-" means no users and is not entered as a name.
        for (std::string_view users = fields[3]; !users.empty() && users != "-";) {
            const size_t comma = users.find(',');
            if (comma != 0) found.users.emplace_back(users.substr(0, comma));
            if (comma == std::string_view::npos) break;
            users.remove_prefix(comma + 1);
        }
    }
    return found;
}

bool IsModuleInformationFile(const std::string& path) {
    // Tested before the file is looked for, because a path with this suffix need not name one that
    // can be opened.
    if (path.ends_with(kDeletedSuffix)) return true;
    const std::string file = ReachableFilePath(path, ProcRoot());
    uint32_t handle = 0;
    if (file.empty() || GetFileVersionInfoSize(file.c_str(), &handle) != 0) return false;
    return IsElfOrPackedFile(file);
}

std::vector<InfoLine> ShownLines(const ModuleInformation& info) {
    std::vector<InfoLine> lines = info.lines;
    const ModuleVerdict& v = info.verdict;
    std::string verdict(VerdictWord(v.verdict));
    if (!v.reason.empty()) verdict += " (" + v.reason + ")";
    lines.push_back({"Verdict:", verdict});
    lines.push_back({"Sum:", v.actual});
    lines.push_back({"Recorded Sum:", v.expected});
    return lines;
}

ModuleInformation ReadModuleInformation(const std::string& path) {
    ModuleInformation info;
    // A kernel module is loaded by the kernel and not mapped by a process, so no mapping is
    // searched for: state stays empty and replaced false.
    const Mapping mapping = IsKernelModulePath(path) ? Mapping{{}, path, path} : MappingState(path);
    const ElfFacts facts = mapping.readFrom.empty() ? ElfFacts{} : ReadElfFile(mapping.readFrom);
    info.problem = mapping.readFrom.empty() ? mapping.state : facts.problem;
    // A .modinfo section marks a kernel module whatever the path says. A module path whose read
    // had a problem is also shown as one, while a module path read without a problem but lacking
    // .modinfo is shown as an ELF file.
    if (facts.hasModinfo || (IsKernelModulePath(path) && !facts.problem.empty()))
        AddKernelModule(info, path, facts);
    else
        AddElfFile(info, std::string(WithoutDeletedSuffix(path)), facts, mapping.state);
    info.verdict = VerdictOf(mapping);
    return info;
}

}  // namespace kv
