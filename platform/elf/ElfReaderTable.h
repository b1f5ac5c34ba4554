#pragma once
// The ELF reader's functions as libkelvane-elf.so exports them: one table under one name, so
// that the programs, which load the library only when they first read a file's ELF facts, bind
// it with one lookup. The library is built with the programs, so the table holds C++ types.
#include "ElfReader.h"

namespace kv {

inline constexpr const char* kElfLibraryName = "libkelvane-elf.so";
inline constexpr const char* kElfReaderExport = "kvElfReader";

struct ElfReaderTable {
    ElfFacts (*readElfImage)(std::string_view image);
    ElfFacts (*readElfFile)(const std::string& path);
    bool (*unpackXz)(std::string_view data, size_t maxBytes, Unpacked* out, std::string* problem);
    bool (*unpackZstd)(std::string_view data, size_t maxBytes, Unpacked* out, std::string* problem);
};

}  // namespace kv
