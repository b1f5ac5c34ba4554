#pragma once
// Reading a module file's version resource and decoding it into display texts.
// One reader for the whole program (not re-entrant): it keeps the last file's version block so
// that ReadStringInfo can re-read the text values for another translation.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FileStamp.h"

namespace kv {

// The fixed information record, as it stands in the block (52 bytes, little-endian).
struct VS_FIXEDFILEINFO {
    uint32_t dwSignature, dwStrucVersion, dwFileVersionMS, dwFileVersionLS, dwProductVersionMS,
        dwProductVersionLS, dwFileFlagsMask, dwFileFlags, dwFileOS, dwFileType, dwFileSubtype,
        dwFileDateMS, dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

struct FixedInfoText {
    std::string FileVersion, ProductVersion, FileFlags, FileOS, FileType, FileDateHi, FileDateLo;
};

// The twelve standard text values, in the order of kVersionKeys.
inline constexpr int kVersionKeyCount = 12;
inline constexpr std::array<const char*, kVersionKeyCount> kVersionKeys = {
    "Comments",     "CompanyName",    "FileDescription", "FileVersion",
    "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFileName",
    "PrivateBuild", "ProductName",    "ProductVersion",  "SpecialBuild"};
using VersionStrings = std::array<std::string, kVersionKeyCount>;
enum VersionKeyIndex {
    kComments,
    kCompanyName,
    kFileDescription,
    kFileVersion,
    kInternalName,
    kLegalCopyright,
    kLegalTrademarks,
    kOriginalFileName,
    kPrivateBuild,
    kProductName,
    kProductVersion,
    kSpecialBuild
};

enum VersionReadStatus : int16_t {
    VersionOK = 1,
    VersionNotFound = -1,
    VersionUnreadable = -2,
    VersionNonStandard = -3,
};

// The message that a status gives the user (the version window's message box, kvlist's error
// line); nullptr for VersionOK.
const char* VersionStatusMessage(VersionReadStatus status);

// A field as the version window and kvlist show it: its caption and the name of its value.
struct FixedField {
    const char* caption;
    const char* name;
    std::string FixedInfoText::*value;
};
struct StringField {
    const char* caption;
    VersionKeyIndex key;  // the value's name is kVersionKeys[key]
};

// The fixed frame's fields, in the window's order: its left column, then its right one.
inline constexpr int kFixedFieldCount = 7;
inline constexpr std::array<FixedField, kFixedFieldCount> kFixedFields = {{
    {"File Version:", "FileVersion", &FixedInfoText::FileVersion},
    {"Product Version:", "ProductVersion", &FixedInfoText::ProductVersion},
    {"File Date Hi Bytes:", "FileDateHi", &FixedInfoText::FileDateHi},
    {"File Date Lo Bytes:", "FileDateLo", &FixedInfoText::FileDateLo},
    {"File Flags:", "FileFlags", &FixedInfoText::FileFlags},
    {"Operating Sys:", "FileOS", &FixedInfoText::FileOS},
    {"File Type:", "FileType", &FixedInfoText::FileType},
}};

inline constexpr const char* kLanguageCaption = "Language:";

// The string frame's fields, in the window's order.
inline constexpr std::array<StringField, kVersionKeyCount> kStringFields = {{
    {"Original Filename:", kOriginalFileName},
    {"File Version:", kFileVersion},
    {"Internal Name:", kInternalName},
    {"Product Name:", kProductName},
    {"Product Version:", kProductVersion},
    {"Company Name:", kCompanyName},
    {"Legal Copyright:", kLegalCopyright},
    {"Legal Trademarks:", kLegalTrademarks},
    {"File Description:", kFileDescription},
    {"Private Build:", kPrivateBuild},
    {"Special Build:", kSpecialBuild},
    {"Comments:", kComments},
}};

// The file that path's version resource is read from: path itself when it names a file here,
// else the file that a process of another mount namespace (a container, Wine in one) maps under
// that path, through its root; path when neither is found, so that its read error names it.
std::string VersionFilePath(const std::string& path);

VersionReadStatus ReadVersionInfo(const std::string& path, FixedInfoText* fixed,
                                  VersionStrings* strings, std::vector<std::string>* names);
void ReadStringInfo(int16_t position, VersionStrings* strings);

bool OpenVersionBuffer(uint32_t size);
std::string FileVersionText(const std::string& path);
// The same, with the stamp of the file it read (not present when none could be opened).
std::string FileVersionText(const std::string& path, FileStamp* stamp);
void CloseVersionBuffer();

// Decoders (also used on their own).
std::string TranslationKey(int16_t position);
bool ListLanguageNames(std::vector<std::string>* names);
void ReadVersionStrings(const std::string& key, VersionStrings* strings);
void QueryVersionString(const std::string& name, const std::string& key, std::string* value);
std::string FormatVersionPair(uint32_t ms, uint32_t ls);
std::string FileTypeText(const VS_FIXEDFILEINFO& info);
std::string FileFlagsText(const VS_FIXEDFILEINFO& info);
std::string FileOSText(const VS_FIXEDFILEINFO& info);
std::string WordHex(const uint8_t bytes[2]);

}  // namespace kv
