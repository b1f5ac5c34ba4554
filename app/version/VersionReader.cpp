/*
 * Reads the version resource of a module file and turns its fixed record and text values into
 * display texts. ReadVersionInfo loads a whole block into versionBlock, and TranslationKey,
 * ListLanguageNames and QueryVersionString answer from that block until the next ReadVersionInfo
 * replaces it. Separately, FileVersionText reads just the version number of one file after another
 * through a shared buffer, and gives text only between OpenVersionBuffer and CloseVersionBuffer.
 * All this state is global and has no lock, so calls must not overlap.
 */
#include "VersionReader.h"

#include <algorithm>
#include <cstring>

#include "GlobalMemory.h"
#include "LittleEndian.h"
#include "ModuleWalk.h"
#include "ProcessUsers.h"
#include "Utf8.h"
#include "VersionApi.h"

namespace kv {
namespace {

constexpr size_t kValueChars = 256;   // longest text value shown
constexpr size_t kMaxLanguages = 21;  // language positions 0 to 20
constexpr int kLanguageNameSize = 50;
constexpr const char* kDefaultKey = "040904E4";  // US English, code page 1252

// The reader's state: the last file's version block, and the shared buffer of the list build.
std::string versionBlock;
HGLOBAL listHandle = 0;
void* listAddress = nullptr;
uint32_t listSize = 0;

bool Query(const std::string& subBlock, const void** value, uint16_t* length) {
    // With no block loaded every query fails, so the decoders give empty results before the first
    // read and after a failed one. A found value points into versionBlock and must be used before
    // that changes.
    if (versionBlock.empty()) return false;
    return VerQueryValue(versionBlock.data(), static_cast<uint32_t>(versionBlock.size()),
                         subBlock.c_str(), value, length);
}

bool QueryTranslations(const uint8_t** table, uint16_t* length) {
    const void* value = nullptr;
    if (!Query("\\VarFileInfo\\Translation", &value, length)) return false;
    *table = static_cast<const uint8_t*>(value);
    return true;
}

std::string Hex(uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Runs at least once, so 0 gives "0"; nothing is padded, so 0x1C7 gives "1C7".
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// The characters 0x80-0x9F of Windows code page 1252 (0 where the page has none).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Length of the UTF-8 sequence at text[i], 0 when it is not a well-formed one.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    size_t n = lead < 0x80         ? 1
               : (lead >> 5) == 6  ? 2
               : (lead >> 4) == 14 ? 3
               : (lead >> 3) == 30 ? 4
                                   : 0;
    // 0xC0 and 0xC1 could only encode ASCII in two bytes, so they are no valid lead. A sequence
    // that would run past the end is refused before its further bytes are read.
    if (n == 0 || (n == 2 && lead < 0xC2) || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return n;
}

// The texts of a 16-bit file are in its 8-bit code page; a text that is not UTF-8 is read as
// code page 1252, so that it shows as its file meant it. The result is cut to 256 characters.
std::string DisplayText(const std::string& raw) {
    // One malformed sequence makes the whole text code page 1252, with no mixing. In "Caf"
    // followed by 0xE9 the last byte announces three bytes where one is left, so each byte is
    // converted alone and the text ends in U+00E9.
    bool utf8 = true;
    for (size_t i = 0; i < raw.size() && utf8;) {
        size_t n = Utf8SequenceLength(raw, i);
        utf8 = n != 0;
        i += n;
    }
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < raw.size() && chars < kValueChars; ++chars) {
        if (utf8) {
            size_t n = Utf8SequenceLength(raw, i);
            out.append(raw, i, n);
            i += n;
            continue;
        }
        uint8_t c = static_cast<uint8_t>(raw[i++]);
        // Outside 0x80-0x9F a byte equals its Unicode code point. 0x80 maps to U+20AC, while 0x81
        // has no character in the page and shows as U+FFFD.
        uint32_t code = c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
        AppendUtf8(&out, code == 0 ? 0xFFFD : code);
    }
    return out;
}

void FillFixedText(const VS_FIXEDFILEINFO& info, FixedInfoText* fixed) {
    fixed->FileVersion = FormatVersionPair(info.dwFileVersionMS, info.dwFileVersionLS);
    fixed->ProductVersion = FormatVersionPair(info.dwProductVersionMS, info.dwProductVersionLS);
    fixed->FileFlags = FileFlagsText(info);
    fixed->FileOS = FileOSText(info);
    fixed->FileType = FileTypeText(info);
    fixed->FileDateHi = Hex(info.dwFileDateMS);
    fixed->FileDateLo = Hex(info.dwFileDateLS);
}

// The fixed information at "\" of block, at most 52 bytes of it, the rest zero.
bool ReadFixedInfo(const void* block, uint32_t size, VS_FIXEDFILEINFO* info) {
    const void* value = nullptr;
    uint16_t length = 0;
    if (!VerQueryValue(block, size, "\\", &value, &length)) return false;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info, value, std::min<size_t>(length, sizeof *info));
    return true;
}

}  // namespace

const char* VersionStatusMessage(VersionReadStatus status) {
    static const struct {
        VersionReadStatus status;
        const char* message;
    } messages[] = {
        {VersionNotFound, "A version resource was not found in this module."},
        {VersionUnreadable,
         "The version resource found in this module is non-standard and unreadable."},
        {VersionNonStandard, "The version resource found in this module is non-standard."},
    };
    for (const auto& m : messages) {
        if (m.status == status) return m.message;
    }
    return nullptr;
}

std::string VersionFilePath(const std::string& path) {
    std::string reachable = ReachableFilePath(path, GetWalkSettings().procRoot);
    return reachable.empty() ? path : reachable;
}

// The status tells which outputs are set: VersionNotFound and VersionUnreadable leave all three
// untouched, and VersionNonStandard gives the fixed texts and language names but empty strings.
// The path is opened as given, without VersionFilePath.
VersionReadStatus ReadVersionInfo(const std::string& path, FixedInfoText* fixed,
                                  VersionStrings* strings, std::vector<std::string>* names) {
    // Dropped first, so that a failed read cannot leave the previous file's block for
    // ReadStringInfo.
    versionBlock.clear();
    uint32_t handle = 0;
    uint32_t size = GetFileVersionInfoSize(path.c_str(), &handle);
    if (size == 0) return VersionNotFound;
    // The block's own lengths are 16-bit, so every block the platform gives (up to 65,535
    // bytes) is read; there is no smaller limit.
    versionBlock.assign(size + 1, '\0');
    if (!GetFileVersionInfo(path.c_str(), handle, size, versionBlock.data())) {
        versionBlock.clear();
        return VersionNotFound;
    }
    versionBlock.resize(size);

    VS_FIXEDFILEINFO info;
    if (!ReadFixedInfo(versionBlock.data(), size, &info)) {
        versionBlock.clear();
        return VersionUnreadable;
    }
    FillFixedText(info, fixed);

    ListLanguageNames(names);
    std::string key = TranslationKey(0);
    // Without a usable translation table the texts may still stand under the default key.
    // FileVersion is the probe: if it is found there, all twelve texts are read with that key.
    if (key.empty()) {
        key = kDefaultKey;
        const void* value = nullptr;
        uint16_t length = 0;
        if (!Query("\\StringFileInfo\\" + key + "\\FileVersion", &value, &length)) {
            strings->fill(std::string());
            return VersionNonStandard;
        }
    }
    ReadVersionStrings(key, strings);
    return VersionOK;
}

// Reads from the block of the last successful load; position is an index into the names of
// ListLanguageNames. One outside the table gives an empty key, which empties all twelve texts.
void ReadStringInfo(int16_t position, VersionStrings* strings) {
    ReadVersionStrings(TranslationKey(position), strings);
}

std::string TranslationKey(int16_t position) {
    const uint8_t* table = nullptr;
    uint16_t length = 0;
    if (position < 0 || !QueryTranslations(&table, &length)) return std::string();
    // An entry is 4 bytes, a language word and a code page word. In a table of 8 bytes position 1
    // starts at 4 and just fits, while position 2 would end at 12 and gives an empty key.
    size_t offset = static_cast<size_t>(position) * 4;
    // A whole entry must lie inside the table: a table of 2 bytes has no entry 0.
    if (offset + 4 > length) return std::string();
    // Both words are little-endian: the bytes 09 04 E4 04 give "0409" and "04E4", joined as
    // "040904E4".
    return WordHex(table + offset) + WordHex(table + offset + 2);
}

bool ListLanguageNames(std::vector<std::string>* names) {
    const uint8_t* table = nullptr;
    uint16_t length = 0;
    size_t entries = QueryTranslations(&table, &length) ? length / 4 : 0;
    // Without entries the list holds one empty name and the result is false. It is also false for
    // more than 21 entries, though the first 21 names are then listed.
    names->assign(1, std::string());
    if (entries == 0) return false;
    names->clear();
    for (size_t i = 0; i < std::min(entries, kMaxLanguages); ++i) {
        char name[kLanguageNameSize];
        int n = VerLanguageName(LoadU16(table + 4 * i), name, kLanguageNameSize);
        names->emplace_back(name, static_cast<size_t>(n));
    }
    return entries <= kMaxLanguages;
}

void ReadVersionStrings(const std::string& key, VersionStrings* strings) {
    for (int i = 0; i < kVersionKeyCount; ++i)
        QueryVersionString(kVersionKeys[i], key, &(*strings)[i]);
}

void QueryVersionString(const std::string& name, const std::string& key, std::string* value) {
    const void* address = nullptr;
    uint16_t length = 0;
    value->clear();
    if (key.empty() || !Query("\\StringFileInfo\\" + key + "\\" + name, &address, &length)) return;
    const char* text = static_cast<const char*>(address);
    // The value need not be terminated: the search stops at the first zero byte or, with none, at
    // length.
    size_t end = std::find(text, text + length, '\0') - text;
    *value = DisplayText(std::string(text, end));
}

std::string FormatVersionPair(uint32_t ms, uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
           std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
}

std::string FileTypeText(const VS_FIXEDFILEINFO& info) {
    static const char* const drivers[] = {"Driver",          "Printer Driver", "Keyboard Driver",
                                          "Language Driver", "Display Driver", "Mouse Driver",
                                          "Network Driver",  "System Driver",  "Installable Driver",
                                          "Sound Driver",    "Comm Driver"};
    static const char* const fonts[] = {"Font", "Raster Font", "Vector Font", "Truetype Font"};
    switch (info.dwFileType) {
        case 0:
            return "Unknown";
        case 1:
            return "Application";
        case 2:
            return "DLL";
        case 3:
            // Subtype 2 gives "Keyboard Driver"; one beyond the table, such as 11, falls back to
            // the general name at index 0, and fonts do likewise.
            return drivers[info.dwFileSubtype <= 10 ? info.dwFileSubtype : 0];
        case 4:
            return fonts[info.dwFileSubtype <= 3 ? info.dwFileSubtype : 0];
        case 5:
            return "Virtual Device Driver";
        case 7:
            return "Static Link Library";
        default:
            return std::string();
    }
}

namespace {
void AppendPart(std::string* text, const char* part) {
    if (!text->empty()) text->push_back('/');
    text->append(part);
}
}  // namespace

std::string FileFlagsText(const VS_FIXEDFILEINFO& info) {
    static const struct {
        uint32_t bit;
        const char* text;
    } bits[] = {{0x01, "Debug"},       {0x10, "Info Inferred"}, {0x04, "Patched"},
                {0x02, "Pre-Release"}, {0x08, "Private Build"}, {0x20, "Special Build"}};
    // A flag counts only if the mask declares it valid. The texts follow the table's order, not
    // the bit values: mask 0x3F with flags 0x06 gives "Patched/Pre-Release".
    uint32_t flags = info.dwFileFlagsMask & info.dwFileFlags;
    std::string text;
    for (const auto& b : bits) {
        if (flags & b.bit) AppendPart(&text, b.text);
    }
    return text;
}

std::string FileOSText(const VS_FIXEDFILEINFO& info) {
    static const char* const high[] = {"Unknown", "DOS", "OS216", "OS232", "NT"};
    static const char* const low[] = {nullptr, "Windows16", "PM16", "PM32", "Windows32"};
    // 0x00040004 gives "NT/Windows32" and 0x00040000 gives "NT" alone. A zero low word adds
    // nothing, but a zero high word adds "Unknown"; a word above 4 adds nothing.
    uint32_t hi = info.dwFileOS >> 16, lo = info.dwFileOS & 0xFFFF;
    std::string text;
    if (hi <= 4) AppendPart(&text, high[hi]);
    if (lo >= 1 && lo <= 4) AppendPart(&text, low[lo]);
    return text;
}

std::string WordHex(const uint8_t bytes[2]) {
    // Pads by cutting: 0x0409 makes "0000409", whose last four digits are "0409".
    std::string text = "0000" + Hex(LoadU16(bytes));
    return text.substr(text.size() - 4);
}

bool OpenVersionBuffer(uint32_t size) {
    CloseVersionBuffer();  // a second open without a close would lose the first block
    listSize = size;
    listHandle = GlobalAlloc(GMEM_MOVEABLE, size);
    listAddress = listHandle != 0 ? GlobalLock(listHandle) : nullptr;
    return listHandle != 0;
}

std::string FileVersionText(const std::string& path) {
    FileStamp unused;
    return FileVersionText(path, &unused);
}

std::string FileVersionText(const std::string& path, FileStamp* stamp) {
    *stamp = FileStamp();
    if (listAddress == nullptr) return std::string();
    struct stat status {};
    const bool read = GetFileVersionInfo(path.c_str(), listSize, listAddress, &status);
    // A nonzero inode shows that the status was filled in. The stamp is set before the read's
    // result is tested, so a file that opened but gave no version still returns its stamp, and
    // FileVersionCache can keep the empty text instead of reading it again.
    if (status.st_ino != 0) *stamp = StampOfStatus(status);
    if (!read) return std::string();
    VS_FIXEDFILEINFO info;
    if (!ReadFixedInfo(listAddress, listSize, &info)) return std::string();
    return FormatVersionPair(info.dwFileVersionMS, info.dwFileVersionLS);
}

void CloseVersionBuffer() {
    // Makes a repeated close do nothing, which OpenVersionBuffer relies on when it closes first.
    // The cleared handle and address below mark the buffer as closed, and FileVersionText then
    // gives empty texts.
    if (listHandle == 0) return;
    GlobalUnlock(listHandle);
    GlobalFree(listHandle);
    listHandle = 0;
    listAddress = nullptr;
}

}  // namespace kv
