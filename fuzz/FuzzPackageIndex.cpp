// The package index over arbitrary database bytes: the input split at the first two NUL bytes
// into a status file, a diversions file and one list file, then every line of the list asked
// for (under its own and its other merged-/usr spelling).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "PackageIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (int i = 0; i < 2; ++i) {
        const size_t nul = input.find('\0');
        parts[i] = input.substr(0, nul);
        input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    }
    parts[2] = input;
    kv::PackageIndex index;
    index.AddStatus(parts[0]);
    index.AddDiversions(parts[1]);
    index.AddList("libfoo1:amd64", std::string(parts[2]));
    index.AddList("libfoo1", std::string(parts[2]));
    for (std::string_view list = parts[2]; !list.empty();) {
        const size_t end = list.find('\n');
        const std::string_view path = list.substr(0, end);
        index.VersionOf(path);
        index.VersionOf("/usr" + std::string(path));
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return 0;
}
