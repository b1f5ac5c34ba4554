// What the module information and the process list read from /proc besides the maps: a
// /proc/modules text searched for a module named by the input's first line, and a command line
// with its NUL separators and control characters, and the text of a namespace link.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ModuleInformation.h"
#include "ProcessScan.h"
#include "ProcessUsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = text.substr(0, text.find('\n'));
    kv::FindLoadedModule(text, name);
    kv::KernelModuleName(text);
    kv::CommandLineText(text, 4096);
    kv::MountNamespaceInode(text);
    return 0;
}
