#pragma once
// What an ELF file says about itself (class, machine, type, SONAME, build ID, needed libraries,
// search paths, interpreter) and a kernel module's .modinfo fields, read with libelf. Every
// length comes from the file and is checked against the file and the budget below before it is
// used, so that a hostile file costs no more than a large real one.
#include <cstddef>
#include <memory>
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

// What reading one file may cost, whatever its headers claim: one budget for the whole file.
// kMaxElfBytes counts the bytes read from a packed file, unpacked, and read of its sections,
// header tables and notes; kMaxElfSteps counts the sections, program headers, dynamic entries and
// notes visited. A file past either gets kElfLimitProblem and the facts read before that point.
// The largest real libraries and kernel modules need a fraction of both.
inline constexpr size_t kMaxElfBytes = 64u << 20;
inline constexpr size_t kMaxElfSteps = 1u << 18;
inline constexpr size_t kMaxElfSections = 65536;  // more are refused before anything is read
inline constexpr size_t kMaxFactText = 4096;
inline constexpr size_t kMaxFactEntries = 1000;
inline constexpr const char* kElfLimitProblem =
    "The file passes the limits of what is read of one file (64 MiB read or unpacked; 262,144 "
    "sections, program headers, dynamic entries and notes; 65,536 sections): the facts past that "
    "point are not shown";

// The facts of the ELF image in memory.
ElfFacts ReadElfImage(std::string_view image);
// The facts of the file at path: opened without waiting and read only when it is a regular file;
// xz or zstd data (a .ko.xz, .ko.zst) is unpacked first. A name that promises compression the
// content does not have, or a file that is no ELF, gives a problem line.
ElfFacts ReadElfFile(const std::string& path);
// Whether the file at path is a regular file that starts as an ELF file or as xz or zstd data;
// a FIFO or a device is not opened for reading and gives false at once.
bool IsElfOrPackedFile(const std::string& path);

// Bytes unpacked into a buffer of their own; the pages past size are never touched.
struct Unpacked {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    std::string_view View() const { return {bytes.get(), size}; }
};

// Unpacks xz or zstd data into out, at most maxBytes; false with a problem line when the data is
// neither or is damaged, or kElfLimitProblem when it unpacks to more.
bool UnpackXz(std::string_view data, size_t maxBytes, Unpacked* out, std::string* problem);
bool UnpackZstd(std::string_view data, size_t maxBytes, Unpacked* out, std::string* problem);

// Whether the bytes start as an ELF file, xz data or zstd data.
bool IsElfMagic(std::string_view bytes);
bool IsXzMagic(std::string_view bytes);
bool IsZstdMagic(std::string_view bytes);

}  // namespace kv
