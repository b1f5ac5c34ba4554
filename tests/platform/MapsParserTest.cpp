/*
 * Checks how lines of a process's maps text are read and how the paths in them are judged.
 * ParseMapsLine splits a line into its fields and returns false for a malformed one. It leaves the
 * newline escape in the path as it stands; DecodeMapsPath turns that into the real name as a
 * separate step. The remaining tests sort paths into fonts, files and font engines by their text,
 * so none of the named files has to exist.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "MapsParser.h"

namespace {

using kv::MapsLine;
using kv::ParseMapsLine;

// A valid line up to and including the space before the path, so a test can append a path of
// exactly the length it needs.
const std::string kPrefix = "7f1a00022000-7f1a00197000 r-xp 00022000 fe:00 2001 ";

TEST(MapsParser, ReadsEveryField) {
    MapsLine m;
    ASSERT_TRUE(ParseMapsLine(
        "7f3c1a2b3000-7f3c1a2d5000 r-xs 00022000 103:0a 1234567          /usr/lib/libc.so.6", &m));
    EXPECT_EQ(m.start, 0x7f3c1a2b3000u);
    EXPECT_EQ(m.end, 0x7f3c1a2d5000u);
    // The length is given because perms is read as four characters, with no terminator relied on.
    EXPECT_EQ(std::string(m.perms, 4), "r-xs");
    EXPECT_EQ(m.offset, 0x22000u);
    EXPECT_EQ(m.devMajor, 0x103u);
    EXPECT_EQ(m.devMinor, 0x0au);
    // The inode is decimal, unlike the addresses, the offset and the device numbers, which are
    // hexadecimal.
    EXPECT_EQ(m.inode, 1234567u);
    EXPECT_EQ(m.path, "/usr/lib/libc.so.6");
}

// The spaces before the path are padding and are dropped, but those inside or after it belong to
// the name. The " (deleted)" mark and the "\012" escape are kept too, and a line that ends after
// the inode gives an empty path.
TEST(MapsParser, PathIsTheWholeRestOfTheLine) {
    struct Case {
        std::string rest;
        std::string path;
    } cases[] = {
        {"         /opt/My Apps/lib plugin.so", "/opt/My Apps/lib plugin.so"},
        {" /usr/lib/libold.so.1 (deleted)", "/usr/lib/libold.so.1 (deleted)"},
        {" /tmp/ends in space ", "/tmp/ends in space "},
        {" /tmp/new\\012line.so", "/tmp/new\\012line.so"},
        {"      [vdso]", "[vdso]"},
        {"", ""},
        {"    ", ""},
    };
    for (const Case& c : cases) {
        MapsLine m;
        std::string line = "7f1a00022000-7f1a00197000 r-xp 00022000 fe:00 2001" + c.rest;
        ASSERT_TRUE(ParseMapsLine(line, &m)) << line;
        EXPECT_EQ(m.path, c.path) << line;
    }
}

// The maps text escapes only a newline, as "\012"; every other byte is the name's own.
TEST(MapsParser, DecodesTheNewlineEscape) {
    EXPECT_EQ(kv::DecodeMapsPath("/tmp/n/libnl\\012line.so"), "/tmp/n/libnl\nline.so");
    EXPECT_EQ(kv::DecodeMapsPath("/a\\012\\012b\\012"), "/a\n\nb\n");
    EXPECT_EQ(kv::DecodeMapsPath("/tmp/a\\b.so"), "/tmp/a\\b.so");
    // An escape cut short is not an escape: the three characters stay as they are.
    EXPECT_EQ(kv::DecodeMapsPath("/tmp/a\\01"), "/tmp/a\\01");
    EXPECT_EQ(kv::DecodeMapsPath("/tmp/a\tb:c.so"), "/tmp/a\tb:c.so");
    EXPECT_EQ(kv::DecodeMapsPath(""), "");
}

// Each line breaks one rule: a missing or misformed field, a stray letter after the inode, or a
// number too large. The start address of 17 hex digits and the inode of 23 digits exceed 64 bits,
// and the device major 1ffffffff needs 33 bits.
TEST(MapsParser, RejectsMalformedLines) {
    const std::string lines[] = {
        "",
        "this line is not a maps line",
        "7f1a00022000 r-xp 00022000 fe:00 2001 /lib/x.so",
        "7f1a00022000-7f1a00197000 r-xp zz022000 fe:00 2001 /lib/x.so",
        "7f1a00022000-7f1a00197000 r-xp 00022000 fe00 2001 /lib/x.so",
        "7f1a00022000-7f1a00197000 r-xp 00022000 fe:00 /lib/x.so",
        "7f1a00022000-7f1a00197000 r-xp 00022000 fe:00 2001x /lib/x.so",
        "7f1a00022000-7f1a00197000 r-x",
        "11112222333344445-7f1a00197000 r-xp 00022000 fe:00 2001 /lib/x.so",
        "7f1a00022000-7f1a00197000 r-xp 00022000 fe:00 99999999999999999999999 /lib/x.so",
        "7f1a00022000-7f1a00197000 r-xp 00022000 1ffffffff:00 2001 /lib/x.so",
    };
    for (const std::string& line : lines) {
        MapsLine m;
        EXPECT_FALSE(ParseMapsLine(line, &m)) << line;
    }
}

TEST(MapsParser, PathsUpToTheRecordSize) {
    MapsLine m;
    // The slash and PATH_MAX - 2 letters make PATH_MAX - 1 characters, the longest path accepted;
    // one more letter makes the whole line fail.
    std::string longest = "/" + std::string(PATH_MAX - 2, 'a');
    ASSERT_TRUE(ParseMapsLine(kPrefix + longest, &m));
    EXPECT_EQ(m.path.size(), static_cast<size_t>(PATH_MAX - 1));
    EXPECT_FALSE(ParseMapsLine(kPrefix + longest + "b", &m));
}

TEST(MapsParser, FontAndFilePaths) {
    struct Case {
        const char* path;
        bool font;
        bool file;
    } cases[] = {
        {"/usr/share/fonts/DejaVuSans.ttf", true, true},
        {"/usr/share/fonts/X.OTF", true, true},
        {"/f/a.ttc", true, true},
        {"/f/a.pfa", true, true},
        {"/f/a.PfB", true, true},
        {"/f/a.pcf", true, true},
        {"/f/a.woff", true, true},
        {"/f/a.woff2", true, true},
        {"/f/a.ttf (deleted)", true, true},
        {"/f/a.ttf.gz", false, true},
        {"/usr/lib/libc.so.6", false, true},
        {"ttf", false, false},
        {"/memfd:jit (deleted)", false, false},
        {"/SYSV00000000 (deleted)", false, false},
        {"/dev/zero (deleted)", false, false},
        {"/dev/shm/libhidden.so", false, true},
        {"/dev/dri/card0", false, true},  // only the file itself tells that it is a device
        {"/device/lib.so", false, true},
        {"[vdso]", false, false},
        {"anon_inode:[perf_event]", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::IsFontPath(c.path), c.font) << c.path;
        EXPECT_EQ(kv::IsFilePath(c.path), c.file) << c.path;
    }
}

// The libraries whose processes may map fonts: those that read or find them, at any version.
TEST(MapsParserTest, FontEnginesByTheirFileNames) {
    const struct {
        const char* path;
        bool engine;
    } cases[] = {
        {"/usr/lib/x86_64-linux-gnu/libfreetype.so.6.18.3", true},
        {"/usr/lib/x86_64-linux-gnu/libfontconfig.so.1", true},
        {"/usr/lib/x86_64-linux-gnu/libharfbuzz.so.0", true},
        {"/usr/lib/x86_64-linux-gnu/libXfont2.so.2 (deleted)", true},
        {"/usr/lib/x86_64-linux-gnu/libharfbuzz-subset.so.0", false},
        {"/usr/lib/x86_64-linux-gnu/libc.so.6", false},
        {"/opt/libfreetype/libz.so", false},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::IsFontEnginePath(c.path), c.engine) << c.path;
}

}  // namespace
