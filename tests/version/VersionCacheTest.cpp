// FileVersionCache: versions given again while a file keeps its stamp, read anew when it changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "VersionCache.h"
#include "VersionImages.h"
#include "VersionReader.h"

using namespace kvtest;

namespace {

// A PE32 file whose version is 1.2.<minor>.4; extra padding in a string value changes its size.
std::string Image(uint16_t minor, size_t padding = 0) {
    const Node root =
        Root(Fixed(0x00010002, static_cast<uint32_t>(minor) << 16 | 4),
             {{"040904E4", {Text("Comments", std::string(padding + 1, 'x'))}}}, {{0x0409, 0x04E4}});
    return BuildPe32(ResourceSection({{0x0409, BuildPe(root)}}));
}

void Overwrite(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void SetModified(const std::string& path, const timespec& modified) {
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec Modified(const std::string& path) {
    struct stat status;
    stat(path.c_str(), &status);
    return status.st_mtim;
}

// The version of the file at path as a build asks for it, with a stat of it just before.
std::string VersionOf(kv::FileVersionCache& cache, const std::string& path) {
    return cache.VersionOf(path, kv::StampOfPath(path));
}

class VersionCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kv::OpenVersionBuffer(30000)); }
    void TearDown() override { kv::CloseVersionBuffer(); }
};

TEST_F(VersionCacheTest, AnUnchangedFileIsReadOnceAcrossBuilds) {
    const std::string path = WriteTemp("kept.dll", Image(3));
    kv::FileVersionCache cache(0);
    for (int build = 0; build < 3; ++build) {
        EXPECT_EQ(VersionOf(cache, path), "1.2.3.4");
        EXPECT_EQ(VersionOf(cache, path), "1.2.3.4");
        cache.EndBuild();
    }
    EXPECT_EQ(cache.FilesRead(), 1u);
}

// Each change gives the file a stamp of its own, even where it keeps its size and time.
TEST_F(VersionCacheTest, AChangedFileIsReadAgain) {
    const struct {
        const char* name;
        void (*change)(const std::string& path);
    } cases[] = {
        {"written, another size", [](const std::string& path) { Overwrite(path, Image(5, 64)); }},
        {"written, same size and time",
         [](const std::string& path) {
             const timespec before = Modified(path);
             Overwrite(path, Image(5));
             SetModified(path, before);
         }},
        {"replaced by a file of the same size and time",
         [](const std::string& path) {
             const std::string other = WriteTemp("other.dll", Image(5));
             SetModified(other, Modified(path));
             std::filesystem::rename(other, path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteTemp("changed.dll", Image(3));
        kv::FileVersionCache cache(0);
        EXPECT_EQ(VersionOf(cache, path), "1.2.3.4");
        cache.EndBuild();
        c.change(path);
        EXPECT_EQ(VersionOf(cache, path), "1.2.5.4");
        EXPECT_EQ(cache.FilesRead(), 2u);
    }
}

TEST_F(VersionCacheTest, AFileGoneOrNeverAVersionIsAnsweredAsTheReaderDoes) {
    const std::string path = WriteTemp("gone.dll", Image(3));
    const std::string text = WriteTemp("text.txt", "not a module\n");
    kv::FileVersionCache cache(0);
    EXPECT_EQ(VersionOf(cache, path), "1.2.3.4");
    EXPECT_EQ(VersionOf(cache, text), "");
    cache.EndBuild();
    std::remove(path.c_str());
    EXPECT_EQ(VersionOf(cache, path), "");
    EXPECT_EQ(VersionOf(cache, text), "");
    EXPECT_EQ(VersionOf(cache, "/nonexistent/kelvane.dll"), "");
    EXPECT_EQ(cache.FilesRead(), 4u);  // the text file kept, the gone one and the missing one read
}

// A file changed within the settle time is read at every build, since a second write in the
// same tick of its clock would leave its stamp as it was.
TEST_F(VersionCacheTest, AFreshlyChangedFileIsNotKept) {
    const std::string path = WriteTemp("fresh.dll", Image(3));
    kv::FileVersionCache cache;
    for (int build = 0; build < 2; ++build) {
        EXPECT_EQ(VersionOf(cache, path), "1.2.3.4");
        cache.EndBuild();
    }
    EXPECT_EQ(cache.FilesRead(), 2u);
}

// Only the files of the last build are kept, and no more than the limit.
TEST_F(VersionCacheTest, TheEntriesAreBounded) {
    const std::string a = WriteTemp("a.dll", Image(1)), b = WriteTemp("b.dll", Image(2)),
                      c = WriteTemp("c.dll", Image(3));
    kv::FileVersionCache cache(0, 2);
    for (const std::string* path : {&a, &b, &c}) VersionOf(cache, *path);
    cache.EndBuild();
    EXPECT_EQ(cache.FilesRead(), 3u);
    for (const std::string* path : {&a, &b, &c}) VersionOf(cache, *path);
    EXPECT_EQ(cache.FilesRead(), 4u);  // c was over the limit
    cache.EndBuild();
    cache.EndBuild();  // a build that asked for nothing
    EXPECT_EQ(VersionOf(cache, a), "1.2.1.4");
    EXPECT_EQ(cache.FilesRead(), 5u);
}

}  // namespace
