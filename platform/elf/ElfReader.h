#pragma once
// What an ELF file says about itself (class, machine, type, SONAME, build ID, needed libraries,
// search paths, interpreter) and a kernel module's .modinfo fields, read with libelf. Every
// length comes from the file and is checked against the file and a bound before it is used.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

struct ElfFacts {
    std::string problem;   // why the bytes are no ELF file that can be read; empty when they are
    std::string elfClass;  // "ELF64", "ELF32"
    std::string machine;   // "x86-64", "AArch64", ...
    std::string type;      // "shared object", "position-independent program", "program", ...
    std::string soname;
    std::string buildId;  // hex digits
    std::string interpreter;
    std::string runpath;
    std::string rpath;
    std::vector<std::string> needed;
    bool hasModinfo = false;                                   // a kernel module's section
    std::vector<std::pair<std::string, std::string>> modinfo;  // in the section's order
};

// Bounds: a module file's bytes (compressed or not), a section read, a text, a list.
inline constexpr size_t kMaxModuleBytes = 256u << 20;
inline constexpr size_t kMaxSectionBytes = 16u << 20;
inline constexpr size_t kMaxFactText = 4096;
inline constexpr size_t kMaxFactEntries = 1000;

// The facts of the ELF image in memory.
ElfFacts ReadElfImage(std::string_view image);
// The facts of the file at path: only a regular file is opened; xz or zstd data (a .ko.xz,
// .ko.zst) is unpacked first, up to kMaxModuleBytes. A name that promises compression the
// content does not have, or a file that is no ELF, gives a problem line.
ElfFacts ReadElfFile(const std::string& path);

// Unpacks xz or zstd data into out, at most maxBytes; false with a problem line when the data is
// neither or is damaged or too large.
bool UnpackXz(std::string_view data, size_t maxBytes, std::string* out, std::string* problem);
bool UnpackZstd(std::string_view data, size_t maxBytes, std::string* out, std::string* problem);

// Whether the bytes start as an ELF file, xz data or zstd data.
bool IsElfMagic(std::string_view bytes);
bool IsXzMagic(std::string_view bytes);
bool IsZstdMagic(std::string_view bytes);

}  // namespace kv
