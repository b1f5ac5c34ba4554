// The package index's cache file: the same answers as the database, used while the database is
// unchanged, rebuilt when it changes and whenever the file is anything but a cache of ours.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "PackageCache.h"
#include "TestSupport.h"

using namespace kv;

namespace {

const std::string kDatabase = std::string(KELVANE_TEST_DATA) + "/platform/dpkg";
const std::string kNewLibrary = "/usr/lib/x86_64-linux-gnu/libnew.so.1";

// What the index says of path: "package version architecture", or "" for no owner.
std::string OwnerText(const PackageIndex& index, const std::string& path) {
    const PackageRecord* owner = index.Owner(path);
    return owner ? owner->name + ' ' + owner->version + ' ' + owner->architecture : "";
}

// Every path the fixture lists, under both merged-/usr spellings, and some it does not.
std::vector<std::string> ProbePaths() {
    std::vector<std::string> paths = {
        "/usr/lib/x86_64-linux-gnu/libfoo.so", "/opt/x", "x", "/", "/usr/bin/", kNewLibrary};
    for (const auto& list : std::filesystem::directory_iterator(kDatabase + "/info")) {
        std::ifstream in(list.path());
        for (std::string line; std::getline(in, line);) {
            paths.push_back(line);
            paths.push_back("/usr" + line);
        }
    }
    return paths;
}

void ExpectSameAnswers(const PackageIndex& expected, const PackageIndex& actual) {
    for (const std::string& path : ProbePaths())
        EXPECT_EQ(OwnerText(actual, path), OwnerText(expected, path)) << path;
}

// A copy of the fixture database and a cache folder, both in a folder of the test's own.
class PackageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(kDatabase, Root(), std::filesystem::copy_options::recursive);
    }
    std::string Root() const { return temp_.File("dpkg"); }
    std::string Folder() const { return temp_.File("cache/kelvane"); }
    std::string CacheFile() const { return Folder() + "/" + kPackageCacheName; }
    std::shared_ptr<const PackageIndex> Load() const { return LoadPackageIndex(Root(), Folder()); }
    std::shared_ptr<const PackageIndex> Cached() const {
        return ReadPackageCache(Folder(), Root(), PackageIndex::DatabaseStamp(Root()));
    }
    // A change of a list file's contents that dpkg never makes (it renames new files into place):
    // the database's identity stays, so that only an index read from the cache misses it.
    void ListInPlace() const {
        std::ofstream(Root() + "/info/libfoo1:amd64.list", std::ios::app) << kNewLibrary << '\n';
    }
    // A change as dpkg makes it: a new file renamed over the old one.
    void Replace(const std::string& name, const std::string& text) const {
        kv::test::WriteFile(Root() + "/" + name + ".new", text);
        std::filesystem::rename(Root() + "/" + name + ".new", Root() + "/" + name);
    }

    kv::test::TempDir temp_;
};

TEST_F(PackageCacheTest, ACacheAnswersAsTheDatabaseDoes) {
    const std::shared_ptr<const PackageIndex> built = PackageIndex::Build(Root());
    const std::shared_ptr<const PackageIndex> fromBytes =
        PackageIndexFromCache(PackageCacheBytes(*built, Root()), Root(), built->stamp);
    ASSERT_NE(fromBytes, nullptr);
    ExpectSameAnswers(*built, *fromBytes);

    ASSERT_FALSE(std::filesystem::exists(CacheFile()));
    ExpectSameAnswers(*built, *Load());
    // The folder is made private to the user, the file readable by all.
    EXPECT_EQ(std::filesystem::status(Folder()).permissions(), std::filesystem::perms::owner_all);
    struct stat st;
    ASSERT_EQ(stat(CacheFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    const std::shared_ptr<const PackageIndex> cached = Cached();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->PathCount(), built->PathCount());
    ExpectSameAnswers(*built, *cached);
    ExpectSameAnswers(*built, *Load());
}

TEST_F(PackageCacheTest, TheCacheServesWhileTheDatabaseIsUnchangedAndIsRebuiltWhenItChanges) {
    Load();
    ListInPlace();
    EXPECT_EQ(Load()->VersionOf(kNewLibrary), "");
    // The index read from the cache is known to be the database as it is now.
    EXPECT_EQ(Cached()->stamp, PackageIndex::DatabaseStamp(Root()));

    // An upgrade rewrites the status file.
    std::string status = kv::test::ReadWholeFile(Root() + "/status");
    status.replace(status.find("1.2-3"), 5, "1.2-4");
    Replace("status", status);
    EXPECT_EQ(Load()->VersionOf(kNewLibrary), "1.2-4");
    EXPECT_EQ(Cached()->VersionOf(kNewLibrary), "1.2-4");

    // A package installed: its list file is new in the info folder.
    kv::test::WriteFile(Root() + "/info/bar.list", "/usr/bin\n/usr/bin/bar\n");
    kv::test::SetModificationTime(Root() + "/info", 1000000000);
    EXPECT_EQ(OwnerText(*Load(), "/usr/bin/bar"), "bar  ");
    EXPECT_EQ(OwnerText(*Cached(), "/usr/bin/bar"), "bar  ");

    // A diversion removed.
    EXPECT_EQ(Load()->VersionOf("/usr/bin/foo"), "");
    Replace("diversions", "");
    EXPECT_EQ(Load()->VersionOf("/usr/bin/foo"), "0.9+deb12u1");
    EXPECT_EQ(Cached()->VersionOf("/usr/bin/foo"), "0.9+deb12u1");
}

// A cache file's bytes sealed with their checksum, as a hostile writer would.
std::string Sealed(std::string bytes) {
    const uint64_t checksum = PackageCacheChecksum(bytes);
    std::memcpy(bytes.data() + kPackageCacheChecksumAt, &checksum, sizeof checksum);
    return bytes;
}

// The same with the 64-bit field at offset changed.
std::string Patched(std::string bytes, size_t offset, uint64_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return Sealed(std::move(bytes));
}

TEST_F(PackageCacheTest, ACorruptTruncatedOrHostileCacheIsRebuilt) {
    Load();
    const std::string valid = kv::test::ReadWholeFile(CacheFile());
    kv::test::WriteFile(temp_.File("stale"), valid);
    ListInPlace();  // the valid cache is now stale: trusted, it would miss the new library
    // The header: magic 0, version 8, its size 12, checksum 16, file size 24, the database's
    // identity 32, root 176, head 192, then (offset, count) of strings, packages, directories,
    // slots, files and diverted paths from 200.
    std::string flipped = valid;
    flipped[flipped.size() / 2] ^= 0x20;
    std::string version = valid;
    version.replace(version.find("0.9+deb12u1"), 1, "\n");
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases = {
        {"empty", [&](const std::string& path) { kv::test::WriteFile(path, ""); }},
        {"truncated to its header",
         [&](const std::string& path) { kv::test::WriteFile(path, valid.substr(0, 296)); }},
        {"one byte short",
         [&](const std::string& path) {
             kv::test::WriteFile(path, valid.substr(0, valid.size() - 1));
         }},
        {"a byte changed", [&](const std::string& path) { kv::test::WriteFile(path, flipped); }},
        {"no magic",
         [&](const std::string& path) { kv::test::WriteFile(path, "X" + valid.substr(1)); }},
        {"another database's",
         [&](const std::string& path) {
             kv::test::WriteFile(path, PackageCacheBytes(*PackageIndex::Build(Root()), "/other"));
         }},
        {"a control character in a version",
         [&](const std::string& path) { kv::test::WriteFile(path, Sealed(version)); }},
        {"strings past the end",
         [&](const std::string& path) { kv::test::WriteFile(path, Patched(valid, 200, 1 << 30)); }},
        {"more packages than bytes",
         [&](const std::string& path) {
             kv::test::WriteFile(path, Patched(valid, 224, uint64_t{1} << 40));
         }},
        {"a head larger than the strings",
         [&](const std::string& path) { kv::test::WriteFile(path, Patched(valid, 192, 1 << 30)); }},
        {"a table of folders of no power of two",
         [&](const std::string& path) { kv::test::WriteFile(path, Patched(valid, 256, 3)); }},
        {"writable by others",
         [&](const std::string& path) {
             kv::test::WriteFile(path, valid);
             chmod(path.c_str(), 0666);
         }},
        {"a symbolic link to a cache",
         [&](const std::string& path) {
             std::filesystem::create_symlink(temp_.File("stale"), path);
         }},
        {"a FIFO", [&](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [&](const std::string& path) { std::filesystem::create_directory(path); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        std::filesystem::remove(CacheFile());
        make(CacheFile());
        EXPECT_EQ(Cached(), nullptr);
        EXPECT_EQ(Load()->VersionOf(kNewLibrary), "1.2-3");
        // Rebuilt where it could be replaced (a folder stays as it is).
        if (!std::filesystem::is_directory(CacheFile())) {
            ASSERT_NE(Cached(), nullptr);
            EXPECT_EQ(Cached()->VersionOf(kNewLibrary), "1.2-3");
        }
        std::filesystem::remove_all(CacheFile());
    }
}

// An index of one package listing 30 files in each of 300 folders (a table of 1,024 folder
// slots).
std::shared_ptr<const PackageIndex> ManyFolders() {
    auto index = std::make_shared<PackageIndex>();
    std::string list;
    for (int folder = 0; folder < 300; ++folder)
        for (int file = 0; file < 30; ++file)
            list += "/usr/lib/f" + std::to_string(folder) + "/lib" + std::to_string(file) + ".so\n";
    index->AddList("many", list);
    return index;
}

uint64_t Field(const std::string& bytes, size_t offset) {
    uint64_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(PackageCacheTableTest, AFolderTableOfLongRunsOrTooFullIsRefused) {
    const std::shared_ptr<const PackageIndex> built = ManyFolders();
    const std::string valid = PackageCacheBytes(*built, "");
    const auto cached = PackageIndexFromCache(valid, "", built->stamp);
    ASSERT_NE(cached, nullptr);
    for (const std::string& path :
         {std::string("/usr/lib/f0/lib0.so"), std::string("/usr/lib/f299/lib29.so"),
          std::string("/usr/lib/f299/lib30.so"), std::string("/usr/lib/f300/lib0.so")})
        EXPECT_EQ(OwnerText(*cached, path), OwnerText(*built, path)) << path;
    EXPECT_EQ(OwnerText(*cached, "/usr/lib/f7/lib7.so"), "many  ");

    // The slots' (offset, count) at 248; a slot is (tag, 1 + directory).
    const size_t slots = Field(valid, 248), count = Field(valid, 256);
    ASSERT_EQ(count, 1024u);
    // Every slot rewritten by used(place): directory 1 where it is true, none elsewhere.
    const auto table = [&](const std::function<bool(size_t)>& used) {
        std::string bytes = valid;
        for (size_t at = 0; at < count; ++at) {
            const uint32_t slot[2] = {0, used(at) ? 1u : 0u};
            std::memcpy(bytes.data() + slots + at * sizeof slot, slot, sizeof slot);
        }
        return Sealed(std::move(bytes));
    };
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a run of 33 slots", table([](size_t at) { return at < 33; })},
        {"a run across the table's end",
         table([&](size_t at) { return at < 17 || at >= count - 16; })},
        {"more than half the slots used", table([](size_t at) { return at % 3 != 0; })},
        {"a slot past the folders", Patched(valid, slots, uint64_t{301} << 32)},
        {"a table smaller than its folders need", Patched(valid, 256, 512)},
        {"a table larger than a writer makes", Patched(valid, 256, 16384)},
        // The directories' (offset, count) at 232; a directory is (text, names' size, first
        // file, file count): the second folder's files starting at the first's.
        {"two folders of the same files", Patched(valid, Field(valid, 232) + 20 + 12, 0)},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_EQ(PackageIndexFromCache(bytes, "", built->stamp), nullptr) << what;
    // A folder longer than a path may be is left out, wherever it falls among the folders.
    PackageIndex longFolder;
    longFolder.AddList("long", "/" + std::string(5000, 'x') + "/a\n/usr/lib/b\n");
    const auto longCached = PackageIndexFromCache(PackageCacheBytes(longFolder, ""), "", {});
    ASSERT_NE(longCached, nullptr);
    EXPECT_EQ(OwnerText(*longCached, "/usr/lib/b"), "long  ");
    EXPECT_EQ(longCached->PathCount(), 1u);

    // Runs of 32, the longest a lookup walks, are a table of ours.
    const auto runs =
        PackageIndexFromCache(table([](size_t at) { return at % 64 < 32; }), "", built->stamp);
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(OwnerText(*runs, "/usr/lib/f0/lib0.so"), "");
}

TEST_F(PackageCacheTest, AFolderOthersMayWriteIsNotUsed) {
    std::filesystem::create_directories(Folder());
    chmod(Folder().c_str(), 0777);
    EXPECT_FALSE(WritePackageCache(*PackageIndex::Build(Root()), Root(), Folder()));
    EXPECT_FALSE(std::filesystem::exists(CacheFile()));
    EXPECT_EQ(Load()->VersionOf("/usr/lib/x86_64-linux-gnu/libfoo.so.1"), "1.2-3");
}

TEST_F(PackageCacheTest, ACacheOfAnotherUserIsIgnored) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    Load();
    ListInPlace();
    ASSERT_EQ(chown(CacheFile().c_str(), 1234, 1234), 0);
    EXPECT_EQ(Cached(), nullptr);
    EXPECT_EQ(Load()->VersionOf(kNewLibrary), "1.2-3");
    struct stat st;
    ASSERT_EQ(stat(CacheFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

TEST(PackageCacheFolderTest, RootsIsSharedAnotherUsersFollowsTheCacheHome) {
    if (geteuid() == 0) {
        EXPECT_EQ(DefaultPackageCacheFolder(), "/var/cache/kelvane");
        return;
    }
    kv::test::TempDir dir;
    setenv("XDG_CACHE_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(DefaultPackageCacheFolder(), dir.File("kelvane"));
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(DefaultPackageCacheFolder(), std::string(getenv("HOME")) + "/.cache/kelvane");
}

}  // namespace
