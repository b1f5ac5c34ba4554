// Feeds arbitrary bytes as the process file system's figure files (meminfo, file-nr, pid_max
// and loadavg, split at NUL bytes): the figures stay in range and nothing crashes.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "SystemInfo.h"

namespace {

// The static's initializer runs once, so one tree serves the whole run and each input overwrites
// the same four files. It also points the library at that tree, so Root() has to run before the kv
// calls below.
const std::filesystem::path& Root() {
    static const std::filesystem::path root = [] {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a modifiable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-sysinfo-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) abort();
        std::filesystem::create_directories(std::filesystem::path(pattern) / "sys/fs");
        std::filesystem::create_directories(std::filesystem::path(pattern) / "sys/kernel");
        kv::SetSystemInfoRoot(pattern);
        return std::filesystem::path(pattern);
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* names[] = {"meminfo", "sys/fs/file-nr", "sys/kernel/pid_max", "loadavg"};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* name : names) {
        size_t end = rest.find('\0');
        std::string_view part = rest.substr(0, end);
        // The temporary stream is closed when this statement ends, so the bytes are in the file
        // before the figures are read.
        std::ofstream(Root() / name, std::ios::binary | std::ios::trunc)
            .write(part.data(), static_cast<std::streamsize>(part.size()));
        // For "a", NUL, "b", meminfo gets "a", file-nr gets "b" and the other two are emptied.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    kv::GetFreeSpace(0);
    int free = kv::GetFreeSystemResources(0);
    if (free < 0 || free > 100) abort();
    return 0;
}
