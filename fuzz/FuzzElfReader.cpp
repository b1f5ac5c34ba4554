// The ELF reader over arbitrary bytes: as an ELF image (libelf over every section and program
// header the bytes claim, within the reader's budget), and as xz and zstd data unpacked within
// that same budget, so that a small input that unpacks to many notes or sections is tried too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ElfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    kv::ReadElfImage(bytes);
    kv::Unpacked out;
    std::string problem;
    if (kv::IsXzMagic(bytes) && kv::UnpackXz(bytes, kv::kMaxElfBytes, &out, &problem))
        kv::ReadElfImage(out.View());
    if (kv::IsZstdMagic(bytes) && kv::UnpackZstd(bytes, kv::kMaxElfBytes, &out, &problem))
        kv::ReadElfImage(out.View());
    return 0;
}
