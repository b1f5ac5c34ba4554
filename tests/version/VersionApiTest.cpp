// The platform's version functions over real PE fixtures, generated NE files and hostile images.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "ByteSource.h"
#include "PeReader.h"
#include "VersionApi.h"
#include "VersionImages.h"

using namespace kvtest;

namespace {

const std::string kData = KELVANE_TEST_DATA "/version/";

// The empty braces make the end iterator, so the copy runs to the end of the stream. A file that
// cannot be opened gives an empty string, which the caller has to rule out.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The size call comes first because it fixes how many bytes the copy may write. Size 0 and a
// failed copy both come back as an empty string, so a caller cannot tell them apart.
std::string BlockOfFile(const std::string& path) {
    uint32_t handle = 0;
    uint32_t size = kv::GetFileVersionInfoSize(path.c_str(), &handle);
    std::string block(size, '\0');
    if (size > 0 && !kv::GetFileVersionInfo(path.c_str(), handle, size, block.data())) return {};
    return block;
}

// The same two steps as BlockOfFile, without a path or handle. Tests also pass damaged and
// shortened images, for which an empty result is a normal answer.
std::string BlockOfImage(const std::string& image) {
    uint32_t size = kv::GetVersionInfoSizeFromImage(image.data(), image.size());
    std::string block(size, '\0');
    if (size > 0 && !kv::GetVersionInfoFromImage(image.data(), image.size(), size, block.data()))
        return {};
    return block;
}

// The value at subBlock, checked to lie inside the block; "<none>" when the query fails.
std::string Query(const std::string& block, const std::string& subBlock) {
    const void* value = nullptr;
    uint16_t length = 0;
    // The query is told how many bytes are held, apart from the length the block states for
    // itself. Tests use this to pass blocks shorter than their own root length.
    if (!kv::VerQueryValue(block.data(), block.size(), subBlock.c_str(), &value, &length))
        return "<none>";
    auto* start = static_cast<const char*>(value);
    EXPECT_GE(start, block.data());
    // The length counts bytes from the value's start. A value may end exactly at the end of the
    // block.
    EXPECT_LE(start + length, block.data() + block.size());
    return std::string(start, length);
}

std::string TextAt(const std::string& block, const std::string& subBlock) {
    std::string v = Query(block, subBlock);
    return v.substr(0, v.find('\0'));
}

// Reads the root value as 32-bit words numbered from 0. Index 2 is bytes 8 to 11, the high half of
// the file version, and needs a value of at least 12 bytes.
uint32_t FixedWord(const std::string& block, int index) {
    std::string fixed = Query(block, "\\");
    if (fixed.size() < 4u * (index + 1)) return 0xDEADBEEF;
    uint32_t v;
    // The bytes are copied as they lie, so the expected numbers hold on a little-endian host.
    std::memcpy(&v, fixed.data() + 4 * index, 4);
    return v;
}

// Only the FileVersion string follows the parameter; the fixed numbers stay at 1.2.3.4. Tests can
// thus tell by the text which of several resources was read. Code page 1252 is 0x04E4, so the
// translation pair agrees with the table key 040904E4.
Node SampleRoot(const std::string& fileVersion = "1.2.3.4") {
    return Root(Fixed(0x00010002, 0x00030004),
                {{"040904E4", {Text("FileVersion", fileVersion), Text("CompanyName", "Works")}}},
                {{0x0409, 1252}});
}

// A file in memory that counts the reads made of it: the work a reader does on it.
class CountingSource final : public kv::ByteSource {
public:
    explicit CountingSource(const std::string& bytes) : inner_(bytes.data(), bytes.size()) {}
    uint64_t Size() const override { return inner_.Size(); }
    bool Read(uint64_t offset, void* dest, size_t len) override {
        // Counted before the inner read, so a read that fails still costs one.
        ++reads;
        return inner_.Read(offset, dest, len);
    }
    size_t reads = 0;

private:
    kv::MemorySource inner_;
};

}  // namespace

TEST(VersionApi, ReadsPeFixturesOf32And64Bits) {
    for (const char* name : {"one_lang32.dll", "one_lang64.dll"}) {
        SCOPED_TRACE(name);
        std::string block = BlockOfFile(kData + name);
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(FixedWord(block, 0), 0xFEEF04BDu);
        EXPECT_EQ(FixedWord(block, 2), 0x0003000Au);  // 3.10
        EXPECT_EQ(FixedWord(block, 3), 0x00000067u);  // 0.103
        // Two little-endian 16-bit words: language 0x0409, then code page 0x04E4.
        EXPECT_EQ(Query(block, "\\VarFileInfo\\Translation"), std::string("\x09\x04\xE4\x04", 4));
        EXPECT_EQ(TextAt(block, "\\StringFileInfo\\040904E4\\InternalName"), "ONELANG");
        // Names are compared without regard to case; the converted text is UTF-8.
        EXPECT_EQ(TextAt(block, "\\stringfileinfo\\040904e4\\OriginalFileName"), "ONELANG.DLL");
        EXPECT_EQ(TextAt(block, "\\StringFileInfo\\040904E4\\LegalCopyright"),
                  "Copyright \xC2\xA9 2026 Kelvane Test Works");
        EXPECT_EQ(Query(block, "\\StringFileInfo\\040904E4\\NoSuchName"), "<none>");
        // A query for a table that is not there must fail, not fall back to the one that is.
        EXPECT_EQ(Query(block, "\\StringFileInfo\\040704E4\\FileVersion"), "<none>");
        // The root length of the block is its size: a node of the 16-bit layout.
        EXPECT_EQ(static_cast<uint8_t>(block[0]) | static_cast<uint8_t>(block[1]) << 8,
                  static_cast<int>(block.size()));
        // The key starts right after two 16-bit length words and has one byte per character: 15
        // characters and the NUL make 16. The PE layout has a third word before the key and two
        // bytes per character.
        EXPECT_EQ(block.substr(4, 16), std::string("VS_VERSION_INFO\0", 16));
    }
}

// Position matters only when neither preferred language is there. In the second case neutral
// stands last and still wins; in the third German wins by standing first.
TEST(VersionApi, ChoosesNeutralThenUsEnglishThenFirstResource) {
    EXPECT_EQ(
        TextAt(BlockOfFile(kData + "two_resources.dll"), "\\StringFileInfo\\040904E4\\FileVersion"),
        "9.0.0.9 english");
    // The four blocks share the table key 040904E4 whatever language they are filed under, so one
    // query path reads whichever was chosen.
    std::string german = BuildPe(SampleRoot("german")), english = BuildPe(SampleRoot("english")),
                neutral = BuildPe(SampleRoot("neutral")), french = BuildPe(SampleRoot("french"));
    struct Case {
        std::vector<std::pair<uint16_t, std::string>> languages;
        const char* expected;
    } cases[] = {
        {{{0x0407, german}, {0x0409, english}}, "english"},
        {{{0x0407, german}, {0x0409, english}, {0x0000, neutral}}, "neutral"},
        {{{0x0407, german}, {0x040C, french}}, "german"},
    };
    for (const Case& c : cases) {
        // The data directories start at a different offset in PE32 and PE32+ headers, so both
        // forms are tried.
        for (bool plus : {false, true}) {
            std::string block = BlockOfImage(BuildPe32(ResourceSection(c.languages), plus));
            EXPECT_EQ(TextAt(block, "\\StringFileInfo\\040904E4\\FileVersion"), c.expected);
        }
    }
}

TEST(VersionApi, CutsTheCopyToTheGivenLength) {
    std::string path = kData + "one_lang64.dll";
    char buffer[32];
    // The fill makes a write past the given length visible: with length 10, bytes 10 to 31 must
    // still be 0x55.
    std::memset(buffer, 0x55, sizeof buffer);
    ASSERT_TRUE(kv::GetFileVersionInfo(path.c_str(), 0, 10, buffer));
    // Bytes 0 to 3 are the two length words, so 6 of the 10 copied bytes belong to the key.
    EXPECT_EQ(std::string(buffer + 4, 6), std::string("VS_VER"));
    for (size_t i = 10; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0x55);
}

TEST(VersionApi, FilesThatAreNotNeOrPeHaveNoVersion) {
    // These 17 bytes begin with the MZ mark but end long before 0x3C, where the offset of the new
    // header is kept.
    std::string text = WriteTemp("text.txt", "MZ is not enough\n");
    std::string empty = WriteTemp("empty", "");
    // On Linux this is the running test program itself, an ELF file.
    std::string elf = "/proc/self/exe";
    std::string dir = KELVANE_TEST_DATA;
    std::string fixtureDir = kData;
    for (const std::string& path : {text, empty, elf, dir, fixtureDir, std::string("/no/such/file"),
                                    kData + "no_version.dll"}) {
        uint32_t handle = 7;
        EXPECT_EQ(kv::GetFileVersionInfoSize(path.c_str(), &handle), 0u) << path;
        // The copy must refuse on its own, even when a caller ignores the size of 0.
        char buffer[8];
        EXPECT_FALSE(kv::GetFileVersionInfo(path.c_str(), 0, sizeof buffer, buffer)) << path;
    }
}

TEST(VersionApi, ReadsNeFilesWithTheirLayoutsAndOffsets) {
    std::string block = Build16(SampleRoot());
    // In an NE type word the high bit marks a number: 0x8010 is type 16, a version, while 0x8007
    // and 0x8008 are a font directory and a font.
    NeResource font{0x8008, "", std::string(100, 'F')};
    NeResource fontDir{0x8007, "", std::string(30, 'D')};
    // The 0 only holds the place of the type word, which BuildNe overwrites with the offset of the
    // name.
    NeResource named{0, "MYDATA", std::string(17, 'N')};
    NeResource version{0x8010, "", block};
    struct Case {
        const char* name;
        std::vector<NeResource> resources;
        NeOptions options;
    } cases[] = {
        {"shift 0", {version}, {0, 0}},
        {"shift 4", {version}, {4, 0}},
        {"shift 9", {version}, {9, 0}},
        {"odd offset", {version}, {0, 1}},
        {"offset 3 mod 4", {version}, {0, 3}},
        {"fonts first", {fontDir, font, version}, {4, 0}},
        {"named type first", {named, version}, {0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = BuildNe(c.resources, c.options);
        // An NE entry gives its size in units of 1 << shift, so the result has to be cut to the
        // root length. With shift 9 this 192-byte block is entered as one unit of 512 bytes, more
        // than the file still holds.
        EXPECT_EQ(BlockOfImage(image), block);
        std::string path = WriteTemp("ne.dll", image);
        std::string fromFile = BlockOfFile(path);
        EXPECT_EQ(fromFile, block);
        EXPECT_EQ(TextAt(fromFile, "\\StringFileInfo\\040904e4\\FILEVERSION"), "1.2.3.4");
        EXPECT_EQ(FixedWord(fromFile, 2), 0x00010002u);
    }
}

TEST(VersionApi, HostileFilesHaveNoVersionAndNeverCrash) {
    std::string block16 = Build16(SampleRoot());
    std::string good = BuildPe32(ResourceSection({{0x0409, BuildPe(SampleRoot())}}));
    // The cases below expect no version, which would prove nothing if the unpatched image had none
    // either.
    ASSERT_FALSE(BlockOfImage(good).empty());
    // Offsets in the section of ResourceSection: root directory at 0 (entry at 16), names at 24
    // (entry at 40), languages at 48 (entry at 64), the data entry at 72.
    const size_t base = 0x200;
    // Takes an offset within the section, which BuildPe32 places at 0x200, and changes a copy, so
    // each case starts from the intact image.
    auto patched = [&](size_t at, uint32_t value) {
        std::string image = good;
        Put32(&image, base + at, value);
        return image;
    };
    // The two entry counts sit at bytes 12 and 14 of a directory header. The entries they promise
    // then lie over other data or past the end of the image.
    auto counts = [&](size_t dir, uint16_t named, uint16_t ids) {
        std::string image = good;
        Put16(&image, base + dir + 12, named);
        Put16(&image, base + dir + 14, ids);
        return image;
    };
    // The shift is the first word of the resource table, at 0x80. With 4 the file stays well
    // formed, and the two NE cases below start from that.
    auto ne = [&](uint16_t shift) {  // laid out with shift 4, then given the other shift
        std::string image = BuildNe({{0x8010, "", block16}}, {4, 0});
        Put16(&image, 0x80, shift);
        return image;
    };
    std::string neTablePastEnd = ne(4);
    // These fields count from the NE header at 0x40, so the table would begin at 0xF040, past the
    // end of this small file.
    Put16(&neTablePastEnd, 0x40 + 0x24, 0xF000);
    Put16(&neTablePastEnd, 0x40 + 0x26, 0xF100);
    std::string neOffsetPastEnd = ne(4);
    // The offset word of the first entry lies behind 2 bytes of shift and 8 of type header. Scaled
    // by shift 4, 0xFFF0 means byte 0xFFF00.
    Put16(&neOffsetPastEnd, 0x80 + 2 + 8, 0xFFF0);
    std::string newHeaderPastEnd = good;
    // A value this close to the 32-bit limit wraps when a field offset is added in 32 bits:
    // 0xFFFFFFF0 + 0x18 gives 8, back inside the file.
    Put32(&newHeaderPastEnd, 0x3C, 0xFFFFFFF0u);
    std::string manySections = good;
    // The section count, 2 bytes into the COFF header that follows the 4-byte signature at 0x40.
    Put16(&manySections, 0x40 + 4 + 2, 0xFFFF);
    std::string resourceUnmapped = good;
    // It takes 24 bytes of signature and COFF header, 96 to the PE32 data directories and 16 to
    // reach the resource entry. The one section starts at 0x1000, far below 0x90000.
    Put32(&resourceUnmapped, 0x40 + 24 + 96 + 16, 0x90000);

    // In the patches, 44 and 68 are the target words of the names and language entries; 72 and 76
    // are the address and size in the data entry. A set high bit in a target means a subdirectory.
    // The cut at 0x150 falls inside the section header, which spans 0x138 to 0x15F, and the cut at
    // base + 60 falls just before the entry counts of the languages directory.
    struct Case {
        const char* name;
        std::string image;
    } cases[] = {
        {"names directory points at the root", patched(44, 0x80000000u)},
        {"names directory points at itself", patched(44, 0x80000000u | 24)},
        {"language entry points at its own directory", patched(68, 0x80000000u | 48)},
        {"language entry is a fourth level", patched(68, 0x80000000u | 0)},
        {"0xFFFF entries in the root", counts(0, 0xFFFF, 0xFFFF)},
        {"0xFFFF entries in the languages", counts(48, 0, 0xFFFF)},
        {"data entry past the end", patched(72, 0x7FFFFFF0u)},
        {"data entry of 4 GB", patched(76, 0xFFFFFFFFu)},
        {"data entry offset past the tree", patched(68, 0x00FFFFF0u)},
        {"new header past the end", newHeaderPastEnd},
        {"65535 sections", manySections},
        {"resource directory outside every section", resourceUnmapped},
        {"NE shift 16", ne(16)},
        {"NE shift 31", ne(31)},
        {"NE resource table past the end", neTablePastEnd},
        {"NE resource offset past the end", neOffsetPastEnd},
        {"PE truncated inside the headers", good.substr(0, 0x150)},
        {"PE truncated inside the tree", good.substr(0, base + 60)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::GetVersionInfoSizeFromImage(c.image.data(), c.image.size()), 0u) << c.name;
        std::string path = WriteTemp("hostile.dll", c.image);
        EXPECT_EQ(kv::GetFileVersionInfoSize(path.c_str(), nullptr), 0u) << c.name;
    }
}

// A root of 65,535 entries, each leading to another empty directory, costs a few reads: the walk
// has one budget for the whole file, and every directory spends from it. A file that walks many
// directories within the budget still gives its version, with reads linear in the directories.
TEST(VersionApi, ResourceWalkWorkIsBoundedAcrossTheFile) {
    const std::string block = BuildPe(SampleRoot("7.7.7.7"));
    struct Case {
        const char* name;
        // Empty directories placed in front of the version. With the version's own entry, 65534 of
        // them fill the 16-bit entry count to 65535.
        size_t empties;
        bool withVersion, found;
        // The 20000 case allows two reads per empty directory and 16 for everything else. The
        // other two must give up within 16 reads in all.
        size_t maxReads;
    } cases[] = {
        {"65535 empty directories", 65535, false, false, 16},
        {"65534 empty directories, then the version", 65534, true, false, 16},
        {"20000 empty directories, then the version", 20000, true, true, 2 * 20000 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image =
            BuildPe32(EmptyDirectoriesSection(c.empties, c.withVersion ? block : std::string()));
        CountingSource source(image);
        // Called directly so that the reads can be counted; 0x40 is where BuildPe32 puts the new
        // header.
        const std::string found = kv::ReadPeVersionBlock(source, 0x40);
        EXPECT_LE(source.reads, c.maxReads);
        EXPECT_EQ(TextAt(found, "\\StringFileInfo\\040904E4\\FileVersion"),
                  c.found ? "7.7.7.7" : "<none>");
    }
}

TEST(VersionApi, EveryCutOfARealFileReadsCleanly) {
    std::string image = ReadAll(kData + "two_langs64.dll");
    std::string full = BlockOfImage(image);
    // Also catches a missing fixture, which ReadAll turns into an empty image.
    ASSERT_FALSE(full.empty());
    // A step of 7 shares no factor with 4, so the cuts fall on every alignment with fewer runs
    // than a step of 1.
    for (size_t cut = 0; cut <= image.size(); cut += 7) {
        std::string block = BlockOfImage(image.substr(0, cut));
        // Either the whole block is there, or the part that is there is a block on its own.
        if (!block.empty() && block != full) {
            // No text is expected here, since what survives depends on the cut. The bounds checks
            // inside Query are the test.
            Query(block, "\\StringFileInfo\\040704E4\\FileDescription");
        }
    }
}

TEST(VersionApi, HostileBlocksStayInsideTheirBounds) {
    Node values =
        Root(Fixed(1, 2), {{"040904E4", {Text("FileVersion", "1.0"), Text("Comments", "c")}}},
             {{0x0409, 1252}});
    // Works on a copy of values. children[0] is StringFileInfo, and its own children[0] is the
    // single string table.
    auto withStrings = [&](std::vector<Node> strings) {
        Node root = values;
        root.children[0].children[0].children = std::move(strings);
        return root;
    };
    Node zeroChild = Text("FileVersion", "1.0");
    // Emit writes this in place of the computed length. A length of 0 gives no step to the next
    // sibling, so Comments behind it cannot be reached either.
    zeroChild.length = 0;
    Node longChild = Text("FileVersion", "1.0");
    longChild.length = 0xFFFF;
    Node longValue = Text("FileVersion", "1.0");
    // Claims 0x7000 units where the text and its terminator fill 4.
    longValue.valueLength = 0x7000;
    Node rootZero = values;
    rootZero.length = 0;
    Node rootFull = values;
    // The root claims more than is held, so its length has to be cut to the block for the strings
    // to be found.
    rootFull.length = 0xFFFF;
    Node noFixed = values;
    noFixed.value.clear();
    Node textTypes = values;  // wType 1 on the root and on Translation, as some linkers write
    // Only the PE layout has a type word, so the 16-bit run of this case equals the plain block.
    textTypes.type = 1;
    textTypes.children[1].children[0].type = 1;
    const std::string path = "\\StringFileInfo\\040904E4\\";

    struct Case {
        const char* name;
        Node root;
        const char* fileVersion;  // what the query gives, "<none>" when it fails
        const char* comments;
    } cases[] = {
        {"a plain block", values, "1.0", "c"},
        {"a child of length 0 ends its level", withStrings({zeroChild, Text("Comments", "c")}),
         "<none>", "<none>"},
        {"a child longer than its parent", withStrings({Text("Comments", "c"), longChild}),
         "<none>", "c"},
        {"a value length past its node is cut", withStrings({longValue, Text("Comments", "c")}),
         "1.0", "c"},
        {"root length 0", rootZero, "<none>", "<none>"},
        {"root length 0xFFFF", rootFull, "1.0", "c"},
        {"no fixed information", noFixed, "1.0", "c"},
        {"binary values marked as text", textTypes, "1.0", "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 16-bit run queries the damaged bytes as built, while the PE run queries what the
        // image reader made of them.
        for (bool pe : {false, true}) {
            std::string block =
                pe ? BlockOfImage(BuildPe32(ResourceSection({{0x0409, BuildPe(c.root)}})))
                   : Build16(c.root);
            if (pe && block.empty()) {
                EXPECT_STREQ(c.fileVersion, "<none>");  // the converter dropped the whole root
                continue;
            }
            EXPECT_EQ(TextAt(block, path + "FileVersion"), c.fileVersion) << (pe ? "PE" : "16-bit");
            EXPECT_EQ(TextAt(block, path + "Comments"), c.comments) << (pe ? "PE" : "16-bit");
            // One side is a std::string so that the texts are compared, not the pointers.
            if (c.fileVersion != std::string("<none>")) {
                // Skips the case whose root value was cleared. Word 3 is the low half of the file
                // version, the 2 given to Fixed.
                if (c.root.value.size() == 52) {
                    EXPECT_EQ(FixedWord(block, 3), 2u);
                }
                EXPECT_EQ(Query(block, "\\VarFileInfo\\Translation"),
                          std::string("\x09\x04\xE4\x04", 4));
            }
        }
    }
    // A root without a value makes the root query fail, not succeed with length 0.
    EXPECT_EQ(Query(Build16(noFixed), "\\"), "<none>");
}

TEST(VersionApi, UnterminatedKeysAndTruncatedBlocks) {
    std::string block = Build16(SampleRoot());
    // The key of the FileVersion node runs to its node's end: that node is skipped, the rest stays.
    std::string unterminated = block;
    size_t key = unterminated.find("FileVersion");
    // The node starts 4 bytes before its key, with its length in the first word. Here the key is
    // at 112 and the length is 24, so the node ends at 132.
    size_t end = key - 4 + (static_cast<uint8_t>(block[key - 4]) | block[key - 3] << 8);
    // Fills the NULs at 123 and 131, which end the key and the value, so no terminator is left
    // inside the node.
    for (size_t i = key; i < end; ++i) {
        if (unterminated[i] == '\0') unterminated[i] = 'x';
    }
    EXPECT_EQ(Query(unterminated, "\\StringFileInfo\\040904E4\\FileVersion"), "<none>");
    EXPECT_EQ(TextAt(unterminated, "\\StringFileInfo\\040904E4\\CompanyName"), "Works");
    EXPECT_NE(Query(unterminated, "\\VarFileInfo\\Translation"), "<none>");
    // Every shorter holding of the block answers inside what is held.
    for (size_t size = 0; size <= block.size(); ++size) {
        // The root goes on stating 192 bytes while fewer are held, so only the size passed to the
        // query can bound it.
        std::string cut = block.substr(0, size);
        Query(cut, "\\StringFileInfo\\040904E4\\CompanyName");
        Query(cut, "\\VarFileInfo\\Translation");
        Query(cut, "\\");
    }
}

TEST(VersionApi, LanguageNames) {
    // The low 10 bits of an identifier are the language and the upper 6 its regional variant:
    // 0x0407 and 0x0C07 share language 7, German, with variants 1 and 3.
    struct Case {
        uint16_t id;
        const char* name;
    } cases[] = {
        {0x0409, "English (United States)"},   {0x0407, "German (Germany)"},
        {0x0000, "Language Neutral"},          {0x040C, "French (France)"},
        {0x0411, "Japanese (Japan)"},          {0x0C07, "German (Austria)"},
        {0x1234, "Unknown language (0x1234)"},
    };
    for (const Case& c : cases) {
        char name[50];
        // The count returned leaves out the terminator, so name[n] is the NUL.
        int n = kv::VerLanguageName(c.id, name, sizeof name);
        EXPECT_EQ(std::string(name, n), c.name);
        EXPECT_EQ(name[n], '\0');
    }
    char small[8];
    // Eight bytes hold 7 characters and the NUL, so the name is cut right after its first word.
    EXPECT_EQ(kv::VerLanguageName(0x0409, small, sizeof small), 7);
    EXPECT_STREQ(small, "English");
}
