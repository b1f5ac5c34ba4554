// The package index's cache reader over arbitrary file bytes: the input sealed with its checksum
// (so that the fuzzer reaches past it) and read as the cache of an empty root with a zero
// identity, then asked for fixed paths and for each line of the input's end. Then a cache as large
// as the input makes it with a hostile folder table: the input's lines listed by one package,
// written as a cache, its table of folders overwritten with the input's bytes over and over, read
// and asked for each line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "DefaultMaxLen.h"
#include "PackageCache.h"

namespace {

// Seals bytes with their checksum, as a writer of ours would.
void Seal(std::string& bytes) {
    if (bytes.size() < kv::kPackageCacheChecksumAt + 8) return;
    const uint64_t checksum = kv::PackageCacheChecksum(bytes);
    std::memcpy(bytes.data() + kv::kPackageCacheChecksumAt, &checksum, sizeof checksum);
}

void AskEachLine(const kv::PackageIndex& index, std::string_view text) {
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = rest.find('\n');
        index.VersionOf(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

// The folder table's (offset, count) in a cache file's header.
constexpr size_t kSlotsAt = 248, kSlotsCountAt = 256;

void HostileFolderTable(std::string_view input) {
    kv::PackageIndex listed;
    listed.AddList("fuzz", std::string(input));
    std::string bytes = kv::PackageCacheBytes(listed, "");
    if (bytes.empty() || input.empty()) return;
    uint64_t offset, count;
    std::memcpy(&offset, bytes.data() + kSlotsAt, sizeof offset);
    std::memcpy(&count, bytes.data() + kSlotsCountAt, sizeof count);
    for (uint64_t at = 0; at < count * 8; ++at) bytes[offset + at] = input[at % input.size()];
    Seal(bytes);
    if (const auto index = kv::PackageIndexFromCache(std::move(bytes), "", listed.stamp))
        AskEachLine(*index, input);
}

}  // namespace

// A real system's cache is a few MB, its lines as many as a real database's folders.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kv::fuzz::SetDefaultMaxLen(argc, argv, "-max_len=8388608");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string bytes(input);
    Seal(bytes);
    const std::string tail = bytes.substr(bytes.size() > 4096 ? bytes.size() - 4096 : 0);
    if (const auto index =
            kv::PackageIndexFromCache(std::move(bytes), "", kv::PackageIndex::Stamp{})) {
        for (std::string_view path :
             {"/lib/x86_64-linux-gnu/libfoo.so.1", "/usr/bin/foo", "/", "x"})
            index->VersionOf(path);
        AskEachLine(*index, tail);
    }
    HostileFolderTable(input);
    return 0;
}
