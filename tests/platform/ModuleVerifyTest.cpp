// Whether loaded modules are their packages' files: a package built and installed by dpkg into a
// database of its own, its libraries mapped by a child process and then changed, deleted or left
// alone, judged as dpkg --verify judges them; the sums kept between checks; the readers of
// md5sums files, conffiles and the file of kept sums.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "ModuleVerify.h"
#include "PackageCache.h"
#include "PackageIndex.h"
#include "PackageSums.h"
#include "WalkTestSupport.h"

using namespace kv;
using kv::test::FixturePackage;
using kv::test::MapperProcess;
using kv::test::TempDir;

namespace {

class ModuleVerifyTest : public ::testing::Test {
protected:
    void TearDown() override { SetPackageDatabase(kPackageDatabase, DefaultPackageCacheFolder()); }

    // The verdicts of one check of the whole system, by path.
    std::map<std::string, ModuleVerdict> Check(const FixturePackage& package) {
        SetPackageDatabase(package.Database(), cache_);
        std::map<std::string, ModuleVerdict> byPath;
        for (ModuleVerdict& v : VerifyModules(SnapshotModules())) byPath[v.path] = std::move(v);
        return byPath;
    }
    std::string CacheText() const { return kv::test::ReadWholeFile(cache_ + "/module-sums"); }

    TempDir dir_;
    const std::string cache_ = dir_.File("cache");
};

void ChangeByteAt(const std::string& path, std::streamoff at) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(at);
    const char c = static_cast<char>(file.get() ^ 0x55);
    file.seekp(at);
    file.put(c);
}

TEST_F(ModuleVerifyTest, VerdictsAreThoseOfDpkgVerify) {
    FixturePackage package(dir_,
                           {"libkvsame.so", "libkvflipped.so", "libkvgrown.so", "libkvgone.so"});
    ASSERT_TRUE(package.installed());
    const std::string loose = dir_.File("libkvloose.so");
    kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), loose);
    MapperProcess child({package.File("libkvsame.so"), package.File("libkvflipped.so"),
                         package.File("libkvgrown.so"), package.File("libkvgone.so"), loose});
    ASSERT_TRUE(child.ready());
    ChangeByteAt(package.File("libkvflipped.so"), 100);
    std::ofstream(package.File("libkvgrown.so"), std::ios::app) << "x";
    std::filesystem::remove(package.File("libkvgone.so"));

    std::map<std::string, ModuleVerdict> verdicts = Check(package);
    const std::pair<std::string, Verdict> expected[] = {
        {package.File("libkvsame.so"), Verdict::kVerified},
        {package.File("libkvflipped.so"), Verdict::kModified},
        {package.File("libkvgrown.so"), Verdict::kModified},
        {package.File("libkvgone.so") + " (deleted)", Verdict::kReplaced},
        {loose, Verdict::kNotPackaged},
    };
    std::vector<std::string> modified;
    for (const auto& [path, verdict] : expected) {
        ASSERT_TRUE(verdicts.contains(path)) << path;
        const ModuleVerdict& v = verdicts[path];
        EXPECT_EQ(VerdictWord(v.verdict), VerdictWord(verdict)) << path << " " << v.reason;
        EXPECT_EQ(v.package, path == loose ? "" : "kelvane-fixture") << path;
        if (v.verdict == Verdict::kModified) modified.push_back(path);
    }
    std::vector<std::string> dpkg = package.DpkgChangedSums();
    std::sort(dpkg.begin(), dpkg.end());
    std::sort(modified.begin(), modified.end());
    EXPECT_EQ(modified, dpkg);
    const ModuleVerdict& same = verdicts[package.File("libkvsame.so")];
    const ModuleVerdict& flipped = verdicts[package.File("libkvflipped.so")];
    EXPECT_EQ(same.actual, same.expected);
    EXPECT_EQ(flipped.expected, same.expected);  // the same library under two names
    EXPECT_EQ(flipped.actual.size(), 32u);
    EXPECT_NE(flipped.actual, flipped.expected);
}

// The sum of a file and its verdict are kept while the file and the database stay as they are:
// a kept verdict altered by hand is believed, so nothing was read again; a new change time or a
// new database brings the file's own sum or the database's new one.
TEST_F(ModuleVerifyTest, KeptSumsServeUntilTheFileOrTheDatabaseChanges) {
    FixturePackage package(dir_, {"libkvkept.so"});
    ASSERT_TRUE(package.installed());
    const std::string library = package.File("libkvkept.so");
    MapperProcess child({library});
    ASSERT_TRUE(child.ready());
    const ModuleVerdict first = Check(package)[library];
    ASSERT_EQ(first.verdict, Verdict::kVerified) << first.reason;

    std::string kept = CacheText();
    const size_t at = kept.find(" " + first.actual + " 0 ");
    ASSERT_NE(at, std::string::npos) << kept;
    kept.replace(at, 36, " " + std::string(32, 'f') + " 1 ");
    kv::test::WriteFile(cache_ + "/module-sums", kept);
    EXPECT_EQ(Check(package)[library].verdict, Verdict::kModified);

    utime(library.c_str(), nullptr);  // new times: the file is read again
    EXPECT_EQ(Check(package)[library].verdict, Verdict::kVerified);

    // A new database, as dpkg writes one: the md5sums file and a status renamed into place.
    const std::string sums = package.Database() + "/info/kelvane-fixture.md5sums";
    std::string text = kv::test::ReadWholeFile(sums);
    text.replace(0, 32, std::string(32, '0'));
    kv::test::WriteFile(sums, text);
    kv::test::CopyFile(package.Database() + "/status", dir_.File("status-new"));
    std::filesystem::rename(dir_.File("status-new"), package.Database() + "/status");
    const ModuleVerdict changed = Check(package)[library];
    EXPECT_EQ(changed.verdict, Verdict::kModified);
    EXPECT_EQ(changed.expected, std::string(32, '0'));
    EXPECT_EQ(changed.actual, first.actual);

    kv::test::WriteFile(cache_ + "/module-sums", "kelvane module sums 1\ngarbage\n");
    EXPECT_EQ(Check(package)[library].verdict, Verdict::kModified);
    ModuleSums rewritten;
    EXPECT_TRUE(ParseModuleSums(CacheText(), rewritten));
}

// A check of one module (the information window's) adds its sum to those kept and leaves the
// others' for the next check of the whole list; a check of the whole list keeps only its own.
TEST_F(ModuleVerifyTest, ACheckOfOneModuleKeepsTheOthersSums) {
    FixturePackage package(dir_, {"libkvone.so", "libkvother.so"});
    ASSERT_TRUE(package.installed());
    const std::string one = package.File("libkvone.so"), other = package.File("libkvother.so");
    MapperProcess child({one, other});
    ASSERT_TRUE(child.ready());
    Check(package);
    ASSERT_NE(CacheText().find(other), std::string::npos);

    utime(one.c_str(), nullptr);  // new times: the one file is read again
    std::vector<ModuleInfo> modules = SnapshotModules();
    std::erase_if(modules, [&](const ModuleInfo& m) { return m.path != one; });
    ASSERT_EQ(modules.size(), 1u);
    VerifySettings settings;
    settings.keepOthers = true;
    EXPECT_EQ(VerifyModules(modules, settings).at(0).verdict, Verdict::kVerified);
    EXPECT_NE(CacheText().find(other), std::string::npos) << CacheText();

    utime(one.c_str(), nullptr);
    EXPECT_EQ(VerifyModules(modules).at(0).verdict, Verdict::kVerified);
    EXPECT_EQ(CacheText().find(other), std::string::npos) << CacheText();
}

TEST(ModuleSumsTest, KeptSumsReadBackAndAnythingElseIsRefused) {
    ModuleSums sums;
    sums.database = "1 2 3 /var/lib/dpkg";
    sums.entries.push_back({2049, 77, 4096, 11, 12, std::string(32, 'a'), true, Verdict::kModified,
                            std::string(32, 'b'), "libfoo1", "/tmp/a b\n%c\x7f (deleted)"});
    sums.entries.push_back(
        {1, 2, 3, 4, 5, std::string(32, 'c'), false, Verdict::kNotPackaged, "", "", "/x"});
    const std::string text = ModuleSumsText(sums);
    ModuleSums back;
    ASSERT_TRUE(ParseModuleSums(text, back)) << text;
    EXPECT_EQ(back.database, sums.database);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].path, sums.entries[0].path);
    EXPECT_EQ(back.entries[0].verdict, Verdict::kModified);
    EXPECT_FALSE(back.entries[1].verdictKnown);
    EXPECT_EQ(back.entries[1].package, "");

    const std::string head = "kelvane module sums 1\ndatabase x\n";
    const std::string sum(32, 'a');
    for (const std::string& bad : {
             std::string("kelvane module sums 2\ndatabase x\n"),
             head.substr(0, head.size() - 1),                      // cut short
             head + "1 2 3 4 5 " + sum + " 0 - - /x",              // no line end
             head + "1 2 3 4 5 " + sum.substr(1) + " 0 - - /x\n",  // short sum
             head + "1 2 3 4 x " + sum + " 0 - - /x\n",            // not a number
             head + "1 2 3 4 5 " + sum + " 3 - - /x\n",            // no such verdict
             head + "1 2 3 4 5 " + sum + " 0 - - /x y\n",          // a blank in the path
             head + "1 2 3 4 5 " + sum + " 0 - - /x%2\n",          // a cut escape
             head + "1 2 3 4 5 " + sum + " 0 - - -\n",             // no path
         }) {
        ModuleSums refused;
        EXPECT_FALSE(ParseModuleSums(bad, refused)) << bad;
    }
}

TEST(PackageSumsTest, Md5SumsAndConffilesOfTheWantedPaths) {
    const std::string a(32, 'a'), b = "0123456789ABCDEF0123456789abcdef";
    const std::string md5sums = a + "  usr/lib/libone.so.1\n" + b + "  usr/lib/libtwo.so.2\n" + a +
                                " *usr/lib/star.so\n" + "zz" + a.substr(2) + "  usr/lib/bad.so\n" +
                                a + "  usr/lib/not-wanted.so\n" + a + "usr/lib/glued.so\n" + a +
                                "  usr/lib/space name.so";
    const std::unordered_set<std::string> wanted = {
        "/usr/lib/libone.so.1", "/usr/lib/libtwo.so.2",   "/usr/lib/star.so",  "/usr/lib/bad.so",
        "/usr/lib/glued.so",    "/usr/lib/space name.so", "/usr/lib/absent.so"};
    const PathSums sums = Md5SumsOf(md5sums, wanted);
    const PathSums expected = {{"/usr/lib/libone.so.1", a},
                               {"/usr/lib/libtwo.so.2", "0123456789abcdef0123456789abcdef"},
                               {"/usr/lib/star.so", a},
                               {"/usr/lib/space name.so", a}};
    EXPECT_EQ(sums, expected);

    const std::string status =
        "Package: libfoo\nArchitecture: i386\nConffiles:\n /etc/foo.so " + b +
        "\n\nPackage: libfoo\nStatus: install ok installed\nConffiles:\n /etc/foo.so " + a +
        "\n /etc/old.so " + a +
        " obsolete\nArchitecture: amd64\nVersion: 1\n\n"
        "Package: other\nConffiles:\n /etc/foo.so " +
        b + "\n";
    const PathSums conffiles =
        ConffileSumsOf(status, "libfoo", "amd64", {"/etc/foo.so", "/etc/old.so"});
    EXPECT_EQ(conffiles, (PathSums{{"/etc/foo.so", a}, {"/etc/old.so", a}}));
}

}  // namespace
