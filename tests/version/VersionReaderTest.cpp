// ReadVersionInfo, ReadStringInfo, FileVersionText and the decoders of the fixed information.
#include <gtest/gtest.h>

#include "GlobalMemory.h"
#include "VersionImages.h"
#include "VersionReader.h"

using namespace kvtest;

namespace {

// Checks the version reader in two ways: on fixture DLLs and on 16-bit images built in memory and
// written to temporary files. The decoder tests pass hand-made fixed information straight to the
// formatting functions. The file tests go through ReadFile, whose call leaves a version block
// behind in the reader; TranslationKey and ReadStringInfo take no path and answer from that block,
// so they must follow the read they are meant for. FileVersionText uses a separate shared buffer
// that has to be opened first.
const std::string kData = KELVANE_TEST_DATA "/version/";

// Sets the five fields that the decoder tests vary. The braces zero the rest, so a result can't
// depend on leftover memory.
kv::VS_FIXEDFILEINFO Info(uint32_t mask, uint32_t flags, uint32_t os, uint32_t type,
                          uint32_t subtype) {
    kv::VS_FIXEDFILEINFO info{};
    info.dwFileFlagsMask = mask;
    info.dwFileFlags = flags;
    info.dwFileOS = os;
    info.dwFileType = type;
    info.dwFileSubtype = subtype;
    return info;
}

// One read's complete outcome, so that a test can compare several files after the reader has moved
// on to another block.
struct Read {
    kv::VersionReadStatus status;
    kv::FixedInfoText fixed;
    kv::VersionStrings strings;
    std::vector<std::string> names;
};

// Every string starts as "stale", which lets a test tell a reader that filled the strings with
// empty text from one that never touched them. The block read here stays current until the next
// call.
Read ReadFile(const std::string& path) {
    Read r;
    r.strings.fill("stale");
    r.status = kv::ReadVersionInfo(path, &r.fixed, &r.strings, &r.names);
    return r;
}

// Packs the block as the single version resource of an NE file. Shift 4 and no extra offset give
// an ordinary layout, so only the content of root makes a case unusual.
std::string NeFile(const std::string& name, const Node& root) {
    return WriteTemp(name, BuildNe({{0x8010, "", Build16(root)}}, {4, 0}));
}

}  // namespace

TEST(VersionDecoders, FormatVersionPair) {
    // Each 32-bit half splits into two words, high word first: 0x00030000 gives 3 and 0, and
    // 0x00000067 gives 0 and 103.
    EXPECT_EQ(kv::FormatVersionPair(0x00030000, 0x00000067), "3.0.0.103");
    EXPECT_EQ(kv::FormatVersionPair(0x0001FFFF, 0x00020003), "1.65535.2.3");
    // The words are unsigned. Read as signed 16-bit numbers, 0x8000 and 0xFFFF would print as
    // -32768 and -1.
    EXPECT_EQ(kv::FormatVersionPair(0x80000000, 0xFFFFFFFF), "32768.0.65535.65535");
    EXPECT_EQ(kv::FormatVersionPair(0, 0), "0.0.0.0");
}

// A flag counts only when its mask bit is set too: flags 0x24 under mask 0x04 leave just
// "Patched", and mask 0 leaves nothing. The names come in alphabetical order, not bit order, and
// bits without a name, such as 0xC0, add neither text nor a slash.
TEST(VersionDecoders, FileFlagsText) {
    struct Case {
        uint32_t mask, flags;
        const char* text;
    } cases[] = {
        {0x3F, 0x24, "Patched/Special Build"},
        {0x04, 0x24, "Patched"},
        {0x3F, 0x03, "Debug/Pre-Release"},
        {0x3F, 0x3F, "Debug/Info Inferred/Patched/Pre-Release/Private Build/Special Build"},
        {0x00, 0x3F, ""},
        {0xFFFFFFFF, 0xC0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::FileFlagsText(Info(c.mask, c.flags, 0, 0, 0)), c.text);
}

// The subtype matters for types 3 and 4 alone, so a DLL with subtype 9 is still "DLL". An unlisted
// subtype falls back to the general name, as 3/11 gives "Driver", while an unlisted type such as 6
// gives empty text and not "Unknown".
TEST(VersionDecoders, FileTypeText) {
    struct Case {
        uint32_t type, subtype;
        const char* text;
    } cases[] = {
        {0, 5, "Unknown"},
        {1, 0, "Application"},
        {2, 9, "DLL"},
        {3, 0, "Driver"},
        {3, 1, "Printer Driver"},
        {3, 10, "Comm Driver"},
        {3, 11, "Driver"},
        {3, 0xFFFFFFFF, "Driver"},
        {4, 1, "Raster Font"},
        {4, 3, "Truetype Font"},
        {4, 4, "Font"},
        {5, 0, "Virtual Device Driver"},
        {6, 0, ""},
        {7, 0, "Static Link Library"},
        {8, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::FileTypeText(Info(0, 0, 0, c.type, c.subtype)), c.text)
            << c.type << "/" << c.subtype;
    }
}

// The high word names the base system and the low word the window system, joined by a slash:
// 0x00010004 is "DOS" plus "Windows32". A part that is not recognised drops out together with the
// slash, so 0x00050004 gives "Windows32" and 0x00050000 gives nothing.
TEST(VersionDecoders, FileOSText) {
    struct Case {
        uint32_t os;
        const char* text;
    } cases[] = {
        {0x00000000, "Unknown"},       {0x00030003, "OS232/PM32"},
        {0x00010004, "DOS/Windows32"}, {0x00010001, "DOS/Windows16"},
        {0x00040004, "NT/Windows32"},  {0x00000001, "Unknown/Windows16"},
        {0x00020002, "OS216/PM16"},    {0x00050000, ""},
        {0x00050004, "Windows32"},
    };
    for (const Case& c : cases) EXPECT_EQ(kv::FileOSText(Info(0, 0, c.os, 0, 0)), c.text);
}

// The bytes stand in file order, low byte first, so 09 04 reads as "0409". Leading zeros and
// capital letters are part of the result, because keys are built from such words.
TEST(VersionDecoders, WordHex) {
    const uint8_t words[][2] = {{0x09, 0x04}, {0xE4, 0x04}, {0x00, 0x00}, {0xFF, 0xFF}};
    const char* texts[] = {"0409", "04E4", "0000", "FFFF"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kv::WordHex(words[i]), texts[i]);
}

TEST(ReadVersionInfo, OneTranslation) {
    Read r = ReadFile(kData + "one_lang64.dll");
    ASSERT_EQ(r.status, kv::VersionOK);
    EXPECT_EQ(r.fixed.FileVersion, "3.10.0.103");
    EXPECT_EQ(r.fixed.ProductVersion, "3.10.0.0");
    EXPECT_EQ(r.fixed.FileFlags, "Debug/Pre-Release");
    EXPECT_EQ(r.fixed.FileOS, "NT/Windows32");
    EXPECT_EQ(r.fixed.FileType, "DLL");
    EXPECT_EQ(r.fixed.FileDateHi, "0");
    EXPECT_EQ(r.names, std::vector<std::string>{"English (United States)"});
    kv::VersionStrings expected = {"Fixture with one translation",
                                   "Kelvane Test Works",
                                   "One language test library",
                                   "3.10.0.103",
                                   "ONELANG",
                                   "Copyright \xC2\xA9 2026 Kelvane Test Works",
                                   "Kelvane is a trademark of nobody",
                                   "ONELANG.DLL",
                                   "Built by the test suite",
                                   "Kelvane Fixtures",
                                   "3.10",
                                   "Special for tests"};
    // Compares by position, so the list above must follow the order of the string keys.
    EXPECT_EQ(r.strings, expected);
    // The key joins language 0409 and code page 04E4, which is 1252 in decimal.
    EXPECT_EQ(kv::TranslationKey(0), "040904E4");
}

// The 32-bit and 64-bit fixtures must give identical results, since only the image around the
// block differs.
TEST(ReadVersionInfo, TwoTranslationsAndTheirPositions) {
    for (const char* name : {"two_langs32.dll", "two_langs64.dll"}) {
        SCOPED_TRACE(name);
        Read r = ReadFile(kData + name);
        ASSERT_EQ(r.status, kv::VersionOK);
        EXPECT_EQ(r.fixed.FileVersion, "1.65535.32768.7");
        EXPECT_EQ(r.fixed.FileFlags, "Patched/Special Build");
        EXPECT_EQ(r.names,
                  (std::vector<std::string>{"English (United States)", "German (Germany)"}));
        EXPECT_EQ(r.strings[kv::kInternalName], "TWOLANGS");
        EXPECT_EQ(kv::TranslationKey(0), "040904E4");
        EXPECT_EQ(kv::TranslationKey(1), "040704E4");
        // Positions run from 0 to one less than the number of translations; on either side of that
        // range the key is empty.
        EXPECT_EQ(kv::TranslationKey(2), "");
        EXPECT_EQ(kv::TranslationKey(-1), "");

        kv::VersionStrings german;
        // Position 1 is looked up in the block that ReadFile left behind, without opening the file
        // again.
        kv::ReadStringInfo(1, &german);
        EXPECT_EQ(german[kv::kInternalName], "ZWEISPR");
        // The literal is split because f and c are hex digits: unsplit, they would be taken into
        // the \xBC escape before them.
        EXPECT_EQ(german[kv::kProductName],
                  "Kelvane Pr\xC3\xBC"
                  "fst\xC3\xBC"
                  "cke");
        // With a position past the last translation the old strings must be cleared, not kept.
        kv::VersionStrings none;
        none.fill("stale");
        kv::ReadStringInfo(2, &none);
        EXPECT_EQ(none, kv::VersionStrings{});
    }
}

// fileVersionString is the text from the string table, not the number from the fixed information.
// A file without a translation table still yields one name, an empty one.
TEST(ReadVersionInfo, StatusesOfTheFixtures) {
    struct Case {
        const char* file;
        kv::VersionReadStatus status;
        std::vector<std::string> names;
        const char* fileVersionString;
    } cases[] = {
        {"three_tables.dll",
         kv::VersionOK,
         {"English (United States)", "French (France)", "Japanese (Japan)"},
         "2.0.0.1"},
        {"no_translation.dll", kv::VersionOK, {""}, "4.0.0.950"},
        {"fixed_only.dll", kv::VersionNonStandard, {""}, ""},
        {"driver_os232.dll", kv::VersionOK, {"English (United States)"}, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Read r = ReadFile(kData + c.file);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.names, c.names);
        EXPECT_EQ(r.strings[kv::kFileVersion], c.fileVersionString);
    }
    Read fixedOnly = ReadFile(kData + "fixed_only.dll");
    EXPECT_EQ(fixedOnly.fixed.FileVersion, "5.1.2600.0");
    EXPECT_EQ(fixedOnly.strings, kv::VersionStrings{});
    Read driver = ReadFile(kData + "driver_os232.dll");
    EXPECT_EQ(driver.fixed.FileType, "Driver");
    EXPECT_EQ(driver.fixed.FileOS, "OS232/PM32");
    EXPECT_EQ(driver.fixed.FileFlags, "Patched");
    Read font = ReadFile(kData + "font_dos.dll");
    EXPECT_EQ(font.fixed.FileType, "Truetype Font");
    EXPECT_EQ(font.fixed.FileOS, "DOS/Windows32");
}

TEST(ReadVersionInfo, FailuresEmptyTheBlock) {
    // Leaves a good block in place first, so the check of TranslationKey below can show that a
    // failed read drops it.
    ASSERT_EQ(ReadFile(kData + "one_lang64.dll").status, kv::VersionOK);
    Read none = ReadFile(kData + "no_version.dll");
    EXPECT_EQ(none.status, kv::VersionNotFound);
    EXPECT_EQ(none.strings[0], "stale");   // nothing filled
    EXPECT_EQ(kv::TranslationKey(0), "");  // the previous file's block is gone
    // An ELF program and a directory count as files without a version, not as a separate kind of
    // error.
    EXPECT_EQ(ReadFile("/proc/self/exe").status, kv::VersionNotFound);
    EXPECT_EQ(ReadFile(KELVANE_TEST_DATA).status, kv::VersionNotFound);

    Node noFixed = Root(Fixed(1, 2), {{"040904E4", {Text("FileVersion", "1")}}}, {{0x0409, 1252}});
    // Without the fixed information the whole block is unreadable, although its string table and
    // translation are intact.
    noFixed.value.clear();
    Read unreadable = ReadFile(NeFile("nofixed.exe", noFixed));
    EXPECT_EQ(unreadable.status, kv::VersionUnreadable);
    EXPECT_EQ(unreadable.fixed.FileVersion, "");
    EXPECT_EQ(kv::TranslationKey(0), "");
}

TEST(ReadVersionInfo, LongValuesAreCutTo256Characters) {
    Read r = ReadFile(kData + "long_value.dll");
    ASSERT_EQ(r.status, kv::VersionOK);
    EXPECT_EQ(r.strings[kv::kComments].size(), 256u);
    EXPECT_EQ(r.strings[kv::kComments].substr(0, 20), "0123456789ABCDEFGHIJ");
    // Characters, not bytes: a text of 300 "ü" keeps 256 of them whole.
    std::string umlauts;
    for (int i = 0; i < 300; ++i) umlauts += "\xFC";  // code page 1252, as a 16-bit file has it
    Read ne = ReadFile(NeFile(
        "umlauts.dll",
        Root(Fixed(1, 2), {{"040904E4", {Text("FileVersion", "1"), Text("Comments", umlauts)}}},
             {{0x0409, 1252}})));
    ASSERT_EQ(ne.status, kv::VersionOK);
    // Each kept character takes two bytes in UTF-8, so 256 characters make 512 bytes.
    EXPECT_EQ(ne.strings[kv::kComments].size(), 512u);
    EXPECT_EQ(ne.strings[kv::kComments].substr(0, 4), "\xC3\xBC\xC3\xBC");
}

TEST(ReadVersionInfo, TranslationTablesOfOddSizes) {
    // Needs at least one entry, because the first is always overwritten. The rest are German, so
    // the strings read show whether the first entry was the one used.
    auto table = [](size_t entries, uint16_t first) {
        std::vector<std::pair<uint16_t, uint16_t>> pairs(entries, {0x0407, 1252});
        pairs[0].first = first;
        return pairs;
    };
    const std::vector<std::pair<std::string, std::vector<Node>>> strings = {
        {"040904E4", {Text("FileVersion", "us")}}, {"040704E4", {Text("FileVersion", "de")}}};
    // 25 entries: 21 names at most.
    Read many = ReadFile(NeFile("many.dll", Root(Fixed(1, 2), strings, table(25, 0x0409))));
    EXPECT_EQ(many.status, kv::VersionOK);
    EXPECT_EQ(many.names.size(), 21u);
    EXPECT_EQ(many.strings[kv::kFileVersion], "us");

    // A table of 2 bytes holds no whole entry: no names, the strings of 040904E4.
    Node shortTable = Root(Fixed(1, 2), strings, {{0x0407, 1252}});
    // Relies on the translation part being the second child of the root, after the single string
    // part. The remaining bytes still spell 0407, so a reader that accepted half an entry would
    // return "de".
    shortTable.children[1].children[0].value.resize(2);
    Read partial = ReadFile(NeFile("short.dll", shortTable));
    EXPECT_EQ(partial.status, kv::VersionOK);
    EXPECT_EQ(partial.names, std::vector<std::string>{""});
    EXPECT_EQ(partial.strings[kv::kFileVersion], "us");
    EXPECT_EQ(kv::TranslationKey(0), "");
}

// The version comes from the fixed information, so even the file without strings has one. A file
// without a version gives empty text and doesn't spoil the buffer for the next file.
TEST(FileVersionText, ReadsThroughTheSharedBuffer) {
    EXPECT_EQ(kv::FileVersionText(kData + "one_lang64.dll"), "");  // no buffer open
    ASSERT_TRUE(kv::OpenVersionBuffer(30000));
    EXPECT_EQ(kv::FileVersionText(kData + "one_lang64.dll"), "3.10.0.103");
    EXPECT_EQ(kv::FileVersionText(kData + "no_version.dll"), "");
    EXPECT_EQ(kv::FileVersionText(kData + "two_langs32.dll"), "1.65535.32768.7");
    EXPECT_EQ(kv::FileVersionText(kData + "fixed_only.dll"), "5.1.2600.0");
    EXPECT_EQ(kv::FileVersionText("/proc/self/exe"), "");
    kv::CloseVersionBuffer();
    EXPECT_EQ(kv::FileVersionText(kData + "one_lang64.dll"), "");

    // A buffer shorter than the block still holds the fixed information at its start.
    ASSERT_TRUE(kv::OpenVersionBuffer(100));
    EXPECT_EQ(kv::FileVersionText(kData + "one_lang32.dll"), "3.10.0.103");
    kv::CloseVersionBuffer();

    // Makes the next allocation fail. The open then reports false, and reading behaves as if no
    // buffer had been opened.
    kv::SetGlobalAllocFailures(1);
    EXPECT_FALSE(kv::OpenVersionBuffer(30000));
    EXPECT_EQ(kv::FileVersionText(kData + "one_lang64.dll"), "");
    kv::CloseVersionBuffer();
}
