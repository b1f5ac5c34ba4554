// Drives the version functions with arbitrary bytes taken four ways: as a file image in memory,
// as a PE block to convert, as a 16-bit block to query, and as a file for ReadVersionInfo and
// FileVersionText (an in-memory file, so the fuzzer never touches the disk).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VersionApi.h"
#include "VersionBlock.h"
#include "VersionReader.h"

namespace {

const char* const kPaths[] = {
    "\\",
    "\\VarFileInfo\\Translation",
    "\\StringFileInfo\\040904E4\\FileVersion",
    "\\StringFileInfo\\040904b0\\CompanyName",
    "\\StringFileInfo",
    "\\\\x\\",
};

void QueryAll(const void* block, size_t size) {
    for (const char* path : kPaths) {
        const void* value = nullptr;
        uint16_t length = 0;
        if (kv::VerQueryValue(block, static_cast<uint32_t>(size), path, &value, &length)) {
            // Touch every byte of the value: ASan reports any that lie outside the block.
            const auto* bytes = static_cast<const volatile uint8_t*>(value);
            uint8_t sum = 0;
            for (uint16_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
            (void)sum;
        }
    }
}

std::string MemoryFile(const uint8_t* data, size_t size) {
    static int fd = memfd_create("fuzz_version", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0) return std::string();
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return std::string();
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t blockSize = kv::GetVersionInfoSizeFromImage(data, size);
    if (blockSize > 0) {
        std::vector<uint8_t> block(blockSize);
        if (kv::GetVersionInfoFromImage(data, size, blockSize, block.data())) {
            QueryAll(block.data(), block.size());
        }
    }
    std::string converted = kv::ConvertPeBlock(data, size);
    QueryAll(converted.data(), converted.size());
    std::vector<uint8_t> raw(data, data + size);  // exactly size bytes, so overruns are caught
    QueryAll(raw.data(), raw.size());

    std::string path = MemoryFile(data, size);
    if (path.empty()) return 0;
    kv::FixedInfoText fixed;
    kv::VersionStrings strings;
    std::vector<std::string> names;
    if (kv::ReadVersionInfo(path, &fixed, &strings, &names) != kv::VersionNotFound) {
        for (size_t i = 1; i < names.size(); ++i)
            kv::ReadStringInfo(static_cast<int16_t>(i), &strings);
    }
    static bool buffer = kv::OpenVersionBuffer(30000);
    if (buffer) kv::FileVersionText(path);
    return 0;
}
