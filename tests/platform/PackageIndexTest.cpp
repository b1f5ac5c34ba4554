// The package index: a fixture database (owners, versions, merged /usr, diversions, the rebuild
// after an upgrade) and the real system's database against dpkg-query.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PackageIndex.h"
#include "TestSupport.h"

using namespace kv;

namespace {

const std::string kDatabase = std::string(KELVANE_TEST_DATA) + "/platform/dpkg";

TEST(PackageIndexTest, OwnersAndVersionsOfTheFixtureDatabase) {
    std::shared_ptr<const PackageIndex> index = PackageIndex::Build(kDatabase);
    struct Case {
        const char* path;
        const char* version;
    };
    const Case cases[] = {
        {"/lib/x86_64-linux-gnu/libfoo.so.1", "1.2-3"},
        // Merged /usr: mapped under /usr, listed without it, and the other way round.
        {"/usr/lib/x86_64-linux-gnu/libfoo.so.1", "1.2-3"},
        {"/lib/x86_64-linux-gnu/libfoo-extra.so.1", "1.2-3"},
        {"/bin/foo-real", "0.9+deb12u1"},
        {"/usr/bin/foo-real", "0.9+deb12u1"},
        // A diverted file, its diverted copy, a package left as config files, a file replaced
        // since it was mapped, a file of no package, a prefix of a listed path.
        {"/usr/bin/foo", ""},
        {"/usr/bin/foo.distrib", ""},
        {"/etc/gone.conf", ""},
        {"/usr/lib/x86_64-linux-gnu/libfoo.so.1 (deleted)", ""},
        {"/opt/other/libfoo.so.1", ""},
        {"/usr/lib/x86_64-linux-gnu/libfoo.so", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(index->VersionOf(c.path), c.version) << c.path;
    const PackageRecord* owner = index->Owner("/usr/lib/x86_64-linux-gnu/libfoo.so.1");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->name, "libfoo1");
    EXPECT_EQ(owner->architecture, "amd64");
}

// dpkg -S names the diverting package for its own file left in place (/usr/bin/perf of
// linux-perf, /usr/bin/pg_config of postgresql-common, which libpq-dev lists too), and no package
// for where a diversion moved a file, nor for a local diversion.
TEST(PackageIndexTest, ADivertingPackagesOwnFileIsItsFile) {
    const char* kStatus =
        "Package: linux-perf\nVersion: 6.1.76-1\n\n"
        "Package: postgresql-common\nVersion: 248\n\n"
        "Package: libpq-dev\nVersion: 15.6-0\n";
    const char* kDiversions =
        "/usr/bin/perf\n/usr/bin/perf.wrapper\nlinux-perf\n"
        "/usr/bin/pg_config\n/usr/bin/pg_config.libpq-dev\npostgresql-common\n"
        "/usr/bin/mine\n/usr/bin/mine.orig\n:\n";
    for (bool diverterFirst : {true, false}) {
        SCOPED_TRACE(diverterFirst ? "diverter listed first" : "diverter listed last");
        PackageIndex index;
        index.AddStatus(kStatus);
        index.AddDiversions(kDiversions);
        const std::pair<const char*, const char*> lists[] = {
            {"postgresql-common", "/usr/bin/pg_config\n"},
            {"libpq-dev", "/usr/bin/pg_config\n/usr/bin/mine\n"}};
        for (int i = 0; i < 2; ++i) {
            const auto& [name, text] = lists[diverterFirst ? i : 1 - i];
            index.AddList(name, text);
        }
        index.AddList("linux-perf", "/usr/bin/perf\n");
        EXPECT_EQ(index.VersionOf("/usr/bin/perf"), "6.1.76-1");
        EXPECT_EQ(index.VersionOf("/usr/bin/perf.wrapper"), "");
        EXPECT_EQ(index.VersionOf("/usr/bin/pg_config"), "248");
        EXPECT_EQ(index.VersionOf("/usr/bin/pg_config.libpq-dev"), "");
        EXPECT_EQ(index.VersionOf("/usr/bin/mine"), "");
    }
}

TEST(PackageIndexTest, NoDatabaseGivesAnEmptyIndex) {
    kv::test::TempDir dir;
    for (const std::string& root : {dir.path(), dir.File("none")}) {
        std::shared_ptr<const PackageIndex> index = PackageIndex::Build(root);
        EXPECT_TRUE(index->Empty());
        EXPECT_EQ(index->VersionOf("/usr/lib/x86_64-linux-gnu/libc.so.6"), "");
    }
}

void WriteStatus(const std::string& root, const std::string& version) {
    std::ifstream in(kDatabase + "/status");
    std::stringstream text;
    text << in.rdbuf();
    std::string status = text.str();
    status.replace(status.find("1.2-3"), 5, version);
    // As dpkg does: a new file renamed over the old one.
    std::ofstream(root + "/status.new") << status;
    std::filesystem::rename(root + "/status.new", root + "/status");
}

TEST(PackageIndexTest, TheProgramsIndexFollowsAnUpgrade) {
    kv::test::TempDir dir;
    std::filesystem::copy(kDatabase, dir.path(), std::filesystem::copy_options::recursive);
    SetPackageDatabase(dir.path());
    StartPackageIndex();
    std::shared_ptr<const PackageIndex> before = CurrentPackageIndex();
    EXPECT_EQ(before->VersionOf("/usr/lib/x86_64-linux-gnu/libfoo.so.1"), "1.2-3");
    // Unchanged status: the same index, not another build.
    EXPECT_EQ(CurrentPackageIndex(), before);

    WriteStatus(dir.path(), "1.2-4");
    std::shared_ptr<const PackageIndex> after = CurrentPackageIndex();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->VersionOf("/usr/lib/x86_64-linux-gnu/libfoo.so.1"), "1.2-4");
    EXPECT_EQ(before->VersionOf("/usr/lib/x86_64-linux-gnu/libfoo.so.1"), "1.2-3");

    std::filesystem::remove(dir.File("status"));
    EXPECT_TRUE(CurrentPackageIndex()->Empty());
    SetPackageDatabase(kPackageDatabase);
}

// The first line of a command's output, without its newline.
std::string FirstLine(const std::string& command) {
    std::string line;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[4096];
        if (fgets(buffer, sizeof buffer, out)) line = buffer;
        pclose(out);
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";  // paths of the system's own libraries: no quotes in them
}

// dpkg-query's owner of a path, trying the path and its other merged-/usr spelling.
std::string DpkgOwner(const std::string& path) {
    for (std::string candidate : {path, path.substr(0, 5) == "/usr/" ? path.substr(4) : path}) {
        const std::string line = FirstLine("dpkg-query -S " + Quoted(candidate) + " 2>/dev/null");
        const size_t colon = line.find(": /");
        if (colon != std::string::npos && line.rfind("diversion", 0) != 0)
            return line.substr(0, colon);
    }
    return {};
}

// The mapped paths of the libraries whose names start with one of names.
std::vector<std::string> MappedLibraries(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        const std::string file = path.substr(path.rfind('/') + 1);
        for (const std::string& name : names)
            if (file.rfind(name, 0) == 0 &&
                std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(path);
    }
    return paths;
}

TEST(PackageIndexTest, TheSystemsVersionsAreDpkgQuerys) {
    if (access("/var/lib/dpkg/status", R_OK) != 0 || FirstLine("command -v dpkg-query").empty())
        GTEST_SKIP() << "no Debian package database";
    // Qt stays mapped to the end: unloaded, what its start-up allocated would count as a leak.
    dlopen("libQt6Core.so.6", RTLD_NOW);
    const std::vector<std::string> paths =
        MappedLibraries({"libc.so", "libstdc++.so", "libgcc_s.so", "libQt6Core.so"});
    ASSERT_GE(paths.size(), 3u);
    std::shared_ptr<const PackageIndex> index = PackageIndex::Build(kPackageDatabase);
    bool mergedUsr = false;
    for (const std::string& path : paths) {
        const std::string owner = DpkgOwner(path);
        ASSERT_FALSE(owner.empty()) << path;
        const std::string version = FirstLine("dpkg-query -W -f '${Version}' " + Quoted(owner));
        EXPECT_EQ(index->VersionOf(path), version) << path;
        mergedUsr |= FirstLine("dpkg-query -S " + Quoted(path) + " 2>/dev/null").empty();
    }
    EXPECT_TRUE(mergedUsr) << "no library listed under its other merged-/usr path";
    // The test program itself belongs to no package.
    EXPECT_EQ(index->VersionOf(std::filesystem::read_symlink("/proc/self/exe").string()), "");
}

}  // namespace
