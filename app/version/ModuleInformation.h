#pragma once
// What the module information window shows of an ELF file or a kernel module: its package, its
// ELF facts or .modinfo fields, whether the file on disk is the one mapped, and a kernel module's
// use. Plain data, read without a window.
#include <string>
#include <vector>

#include "ModuleVerify.h"

namespace kv {

struct InfoLine {
    std::string caption;  // "SONAME:"
    std::string value;
};

struct ModuleInformation {
    std::string heading;  // "ELF File" or "Kernel Module"
    std::string problem;  // a line on what could not be read; the facts read stay
    std::vector<InfoLine> lines;
    std::string listCaption;  // "Needed Libraries:" or "Used By:"
    std::vector<std::string> listItems;
    // Whether the file is the one its package installed, as kvlist verify judges it.
    ModuleVerdict verdict;
};

// The facts' lines and then the verdict's, as the window and the text show them:
//   Verdict: modified
//   Sum: 0a1b…
//   Recorded Sum: c7c7…
// an unreadable file's reason after its verdict ("unreadable (Permission denied)").
std::vector<InfoLine> ShownLines(const ModuleInformation& info);

// Whether path is for the module information window rather than the version window: a file with
// no Windows version resource that starts as an ELF file or as xz or zstd data, or a mapped
// path that says " (deleted)".
bool IsModuleInformationFile(const std::string& path);

// Reads what the window shows. The processes are those of procRoot (the walk's setting).
ModuleInformation ReadModuleInformation(const std::string& path);

// A kernel module's line of <procRoot>/modules:
//   snd_pcm 155648 3 snd_hda_codec,snd_hda_core, Live 0x0000000000000000
struct LoadedKernelModule {
    bool loaded = false;
    std::string useCount;
    std::vector<std::string> users;
};
LoadedKernelModule FindLoadedModule(const std::string& modulesText, const std::string& name);

// A module's name from its file name: up to the first ".", "-" as "_" (e1000e.ko.xz: e1000e).
std::string KernelModuleName(const std::string& path);

}  // namespace kv
