#pragma once
// Version resources of Windows executable files (16-bit NE, PE32, PE32+), read by this project.
// The block always comes in the 16-bit layout: each node is a 16-bit total length, a 16-bit value
// length, a NUL-terminated 8-bit key, padding to 4 bytes (counted from the block's start), the
// value, padding to 4 bytes, then its children. PE blocks are converted, texts in UTF-8.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The system's text for why path cannot be read as a file ("Is a directory", "Permission
// denied", "No such file or directory"); empty when it can be read.
std::string FileReadError(const char* path);
// The root node's length; 0 when the file has no version resource (ELF, text, a directory …).
uint32_t GetFileVersionInfoSize(const char* path, uint32_t* handle);
// Copies the block (cut to len) into data; false when it cannot be read.
bool GetFileVersionInfo(const char* path, uint32_t handle, uint32_t len, void* data);
// The same, with the status of the file it read taken as it was opened (all zero when no regular
// file could be opened), so that what is kept with that status was read from those bytes or
// from newer ones, never from older ones.
bool GetFileVersionInfo(const char* path, uint32_t len, void* data, struct stat* status);
// Finds a sub-block ("\", "\VarFileInfo\Translation", "\StringFileInfo\<key>\<name>"), names
// compared without regard to ASCII case; *value and *len never reach past the block's end.
// blockSize bounds the search (the length the caller holds).
bool VerQueryValue(const void* block, uint32_t blockSize, const char* subBlock, const void** value,
                   uint16_t* len);
// English name of a language identifier into dest (NUL-terminated, cut to size); its length.
// An identifier outside the table gives "Unknown language (0x1234)".
int VerLanguageName(uint16_t language, char* dest, int size);
// Every name VerLanguageName can give, one unknown identifier's included (for sizing a list).
std::vector<std::string> KnownLanguageNames();

// The same two reads over the bytes of a file image in memory (tests and fuzzing).
uint32_t GetVersionInfoSizeFromImage(const void* image, size_t imageSize);
bool GetVersionInfoFromImage(const void* image, size_t imageSize, uint32_t len, void* data);

}  // namespace kv
