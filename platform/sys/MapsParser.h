#pragma once
// One line of /proc/<pid>/maps, and what the module walk makes of its pathname.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

struct MapsLine {
    uint64_t start = 0;
    uint64_t end = 0;
    char perms[4] = {};  // "r-xp": read, write, execute, shared or private
    uint64_t offset = 0;
    unsigned devMajor = 0;
    unsigned devMinor = 0;
    uint64_t inode = 0;
    std::string_view path;  // the whole rest of the line after the fifth field; may be empty
};

// Parses one line without its newline. False for a malformed line or a pathname of PATH_MAX
// bytes or more (it would not fit a module record). out->path points into line.
bool ParseMapsLine(std::string_view line, MapsLine* out);

// The file's own name from a maps pathname: the maps text writes a newline in a name as "\012"
// (the only character it escapes), which becomes the newline again.
std::string DecodeMapsPath(std::string_view path);
// A file's name as the maps text shows it: a newline as "\012". A name that holds those four
// characters itself shows the same, so a match by this text is checked by the file's identity.
std::string MapsTextOf(std::string_view path);

// The maps text adds this to the pathname of a file deleted (or replaced) since it was mapped;
// the lists show it so.
inline constexpr std::string_view kDeletedSuffix = " (deleted)";
// The pathname without kDeletedSuffix, when it ends in it.
std::string_view WithoutDeletedSuffix(std::string_view path);

// The endings of kernel module file names, plain or compressed.
inline constexpr std::string_view kKernelModuleEndings[] = {".ko", ".ko.xz", ".ko.zst", ".ko.gz"};
// A kernel module by its file name (one of kKernelModuleEndings, as written).
bool IsKernelModulePath(std::string_view path);

// The endings of font file names, in lower case; a name has them in any case.
inline constexpr std::string_view kFontEndings[] = {".ttf", ".otf", ".ttc",  ".pfa",
                                                    ".pfb", ".pcf", ".woff", ".woff2"};

// A font file by its name (one of kFontEndings in any case); a trailing " (deleted)" is ignored.
bool IsFontPath(std::string_view path);

// The file names (up to their version) of the libraries that find, read or draw fonts. A font
// file is mapped by the library that reads it, so only a process that runs one of them maps
// fonts: FreeType, and for programs that carry a FreeType of their own (browsers and the
// applications built on them) the fontconfig they still take from the system; HarfBuzz, which
// maps a font file itself; and the X server's font library.
inline constexpr std::string_view kFontEngineNames[] = {
    "libfreetype.so", "libfontconfig.so", "libharfbuzz.so", "libXfont2.so", "libXfont.so"};
// A library that draws fonts, by its file name: one of kFontEngineNames, with any version after it.
bool IsFontEnginePath(std::string_view path);

// Whether a mapped pathname can name a module file at all: it starts with "/" and is none of
// the special mappings ("/memfd:…", "/SYSV…", shared anonymous memory). Whether the file is a
// device only the file itself can tell.
bool IsFilePath(std::string_view path);

}  // namespace kv
