// The ELF reader over arbitrary bytes: as an ELF image (libelf over every section and program
// header the bytes claim), and as xz and zstd data unpacked within a small bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ElfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    kv::ReadElfImage(bytes);
    std::string out, problem;
    if (kv::IsXzMagic(bytes) && kv::UnpackXz(bytes, 1u << 20, &out, &problem))
        kv::ReadElfImage(out);
    if (kv::IsZstdMagic(bytes) && kv::UnpackZstd(bytes, 1u << 20, &out, &problem))
        kv::ReadElfImage(out);
    return 0;
}
