// The package index's cache reader over arbitrary file bytes: the input sealed with its checksum
// (so that the fuzzer reaches past it) and read as the cache of an empty root with a zero
// identity, then asked for fixed paths and for each line of the input's end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "PackageCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= kv::kPackageCacheChecksumAt + 8) {
        const uint64_t checksum = kv::PackageCacheChecksum(bytes);
        std::memcpy(bytes.data() + kv::kPackageCacheChecksumAt, &checksum, sizeof checksum);
    }
    const std::string tail = bytes.substr(bytes.size() > 4096 ? bytes.size() - 4096 : 0);
    const auto index = kv::PackageIndexFromCache(std::move(bytes), "", kv::PackageIndex::Stamp{});
    if (!index) return 0;
    for (std::string_view path : {"/lib/x86_64-linux-gnu/libfoo.so.1", "/usr/bin/foo", "/", "x"})
        index->VersionOf(path);
    for (std::string_view rest = tail; !rest.empty();) {
        const size_t end = rest.find('\n');
        index->VersionOf(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
