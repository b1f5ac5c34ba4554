#pragma once
// "Find first file": size and DOS-packed date and time of a file.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "FileStamp.h"

namespace kv {

// The DOS directory-search result record, 43 bytes.
struct __attribute__((packed)) DosFindData {
    uint8_t reserved[21];
    uint8_t attrib;
    uint16_t wrTime;  // hour bits 15-11, minute 10-5, two-second count 4-0
    uint16_t wrDate;  // years since 1980 bits 15-9, month 8-5, day 4-0
    uint32_t size;
    char name[13];  // file name part, cut to 12 characters, NUL-terminated
};
static_assert(sizeof(DosFindData) == 43);

inline constexpr uint8_t kAttrNormal = 0;
inline constexpr uint8_t kAttrReadOnly = 1;

// Fills out for the regular file at exactly path ("*" and "?" are ordinary characters); false
// when there is none, and out is left unchanged.
bool FindFirstFile(const char* path, uint8_t attrMask, DosFindData* out);
// The same, with the stamp of the file that out describes.
bool FindFirstFile(const char* path, uint8_t attrMask, DosFindData* out, FileStamp* stamp);

// Whether a regular file is at path, or else, when none has that exact name, whether one matches
// it as a pattern ("*", "?" and "[...]" within its parts, as the shell has them): for a path that
// a user wrote, such as an autoload file's, never for a module's. The first match ends the search,
// nothing is sorted, and at most kPatternEntryBound directory entries are read, so a pattern over
// a link to "/" costs that much at most.
inline constexpr size_t kPatternEntryBound = 20000;
bool FileExistsOrMatches(const char* path);

// 0 when the folder part of path ("." for a bare name) is there and is a folder; otherwise the
// system's error number (ENOTDIR for something that is not a folder).
int FolderError(const std::string& path);

// The path with every link and "." or ".." resolved; the path itself when it cannot be.
std::string ResolvedPath(const std::string& path);

// The file-name part of a path: the text after its last "/" (backslashes and colons are ordinary
// characters in Linux names); in a path without any "/" ("C:\\WIN\\KERNEL.EXE"), the text after
// its last backslash or colon.
std::string_view FileNamePart(std::string_view path);

// Local time packed in the DOS form; before 1980 packs as 01/01/1980 00:00, after 2107 as
// 12/31/2107 23:58.
void PackDosDateTime(time_t t, uint16_t* date, uint16_t* time);

}  // namespace kv
