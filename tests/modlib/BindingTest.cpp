// The program's binding, over the built libkelvaned.so: loading by name from the program's
// directory, binding each export, the messages for a missing library or export, and a walk of
// the real system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "ModlibFixture.h"
#include "SharedObject.h"

namespace {

using kv::KvBinding;
using kv::KvBindingError;
using kv::ProgramDirectory;

std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const KvBindingError& e) {
        return e.what();
    }
    return "(no error)";
}

std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    std::stringstream in(row);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

TEST(Binding, ProgramDirectoryIsWhereTheProgramIs) {
    // The test programs are built next to the library, as the program is.
    EXPECT_EQ(std::filesystem::canonical(ProgramDirectory()),
              std::filesystem::canonical(KELVANE_BIN_DIR));
    KvBinding binding;
    EXPECT_EQ(binding.Directory(), ProgramDirectory());
}

TEST(Binding, MissingLibraryNamesItAndTheFolder) {
    kvtest::TempDir empty;
    KvBinding binding(empty.path());
    std::string message = ErrorOf([&] { binding.kvModuleFirst(); });
    std::string start = "Cannot load libkelvaned.so from " + empty.path() + ": ";
    EXPECT_EQ(message.substr(0, start.size()), start) << message;
    EXPECT_GT(message.size(), start.size()) << "the loader's own text follows";
    // Every later call fails the same way, without a crash.
    EXPECT_EQ(ErrorOf([&] { binding.GridRow(); }), message);
}

// A folder with the stub library in it, of these modes and owners (-1: the running user), and
// whether OpenProgramLibrary takes the library there. This test program has no run path, so a
// library not taken is none.
struct Beside {
    mode_t folder, library;
    uid_t folderOwner = uid_t(-1), libraryOwner = uid_t(-1);
};

void ExpectTakenOnlyWhenKept(const Beside& c, bool taken) {
    SCOPED_TRACE(testing::Message() << std::oct << c.folder << " " << c.library << std::dec
                                    << " owners " << c.folderOwner << " " << c.libraryOwner);
    kvtest::TempDir dir;
    const std::string folder = dir.File("bin"), library = folder + "/libkelvaned.so";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    kv::test::CopyFile(std::string(KELVANE_STUB_DIR) + "/libkelvaned.so", library);
    ASSERT_EQ(chmod(library.c_str(), c.library), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folder), 0);
    ASSERT_EQ(chown(library.c_str(), c.libraryOwner, gid_t(-1)), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, gid_t(-1)), 0);
    std::string error;
    void* opened = kv::OpenProgramLibrary(folder, "libkelvaned.so", &error);
    EXPECT_EQ(opened != nullptr, taken) << error;
    if (!taken) {
        EXPECT_EQ(error, library +
                             " is not used, as users other than root and this one may change it "
                             "or its folder, and the program's run path has none");
    }
    kv::CloseSharedObject(opened);
}

// A library beside the program is taken only when no one but root and the running user may have
// put it there or changed it since.
TEST(Binding, TheLibraryBesideTheProgramOnlyWhenOthersMayNotWriteIt) {
    for (const Beside& kept : {Beside{0755, 0644}, Beside{0700, 0600}, Beside{0755, 0444}})
        ExpectTakenOnlyWhenKept(kept, true);
    for (const Beside& open : {Beside{0775, 0644}, Beside{0757, 0644}, Beside{01777, 0644},
                               Beside{0755, 0664}, Beside{0755, 0646}})
        ExpectTakenOnlyWhenKept(open, false);
}

TEST(Binding, TheLibraryBesideTheProgramOnlyWhenRootOrTheUserOwnsIt) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    for (const Beside& other : {Beside{0755, 0644, 65534}, Beside{0755, 0644, uid_t(-1), 65534}})
        ExpectTakenOnlyWhenKept(other, false);
}

// The program's libraries beside it, loaded one after the other as a window's list and then its
// module information load them: each is the file it names, not the one loaded before it.
TEST(Binding, EachLibraryBesideTheProgramIsItsOwn) {
    std::string error;
    void* walk = kv::OpenProgramLibrary(KELVANE_BIN_DIR, "libkelvaned.so", &error);
    ASSERT_NE(walk, nullptr) << error;
    void* elf = kv::OpenProgramLibrary(KELVANE_BIN_DIR, "libkelvane-elf.so", &error);
    ASSERT_NE(elf, nullptr) << error;
    EXPECT_NE(kv::SharedObjectSymbol(elf, "kvElfReader"), nullptr);
    EXPECT_NE(kv::SharedObjectSymbol(walk, "kvModuleFirst"), nullptr);
    kv::CloseSharedObject(elf);
    kv::CloseSharedObject(walk);
}

TEST(Binding, MissingExportNamesIt) {
    KvBinding binding(KELVANE_STUB_DIR);
    EXPECT_EQ(binding.kvModuleFirst(), 0);
    EXPECT_EQ(ErrorOf([&] { binding.GridRow(); }), "libkelvaned.so has no export kvGridRow");
    EXPECT_EQ(ErrorOf([&] { binding.kvModuleNext(); }),
              "libkelvaned.so has no export kvModuleNext");
}

// The library exports the thirteen kv… functions and nothing of what it links in.
TEST(Binding, LibraryExportsOnlyTheKvFunctions) {
    std::string command =
        std::string("nm -D --defined-only '") + KELVANE_BIN_DIR + "/libkelvaned.so' 2>&1";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[4096];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) names.insert(name);
    }
    ASSERT_EQ(pclose(nm), 0);
    for (const char* linkerOwn : {"_init", "_fini", "_edata", "_end", "__bss_start"})
        names.erase(linkerOwn);
    std::set<std::string> expected = {
        "kvModuleFirst",         "kvModuleNext",     "kvModuleName",     "kvModulePath",
        "kvModuleUsage",         "kvModuleHandle",   "kvModuleSize",     "kvModuleDateStr",
        "kvModuleTimeStr",       "kvGridRow",        "kvAddrOfVBString", "kvCopyByPointer",
        "kvUnreadableProcesses", "kvModuleReplaced", "kvModuleFilePath", "kvModuleFileStamp"};
    EXPECT_EQ(names, expected);
}

// A path as a row shows it: each control character as "?".
std::string Shown(std::string path) {
    for (char& c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return path;
}

// The real system, through the program's binding: the library is itself a module of this
// process, and its row gives its file's facts. Other processes' modules may have any name (other
// tests map names that hold a newline while this one runs).
TEST(Binding, WalksTheRealSystem) {
    KvBinding::SetProgramDirectory(KELVANE_BIN_DIR);
    KvBinding& kv = KvBinding::Program();
    std::string library =
        std::filesystem::canonical(std::string(KELVANE_BIN_DIR) + "/libkelvaned.so").string();
    int modules = 0;
    std::string libraryRow;
    for (int more = kv.kvModuleFirst(); more; more = kv.kvModuleNext()) {
        ++modules;
        std::string path = kv.ModulePath();
        std::string row = kv.GridRow();
        std::vector<std::string> fields = Fields(row);
        ASSERT_EQ(fields.size(), 6u) << row;
        EXPECT_EQ(fields[1] + fields[0], Shown(path));
        if (path == library) {
            libraryRow = row;
            EXPECT_GE(kv.kvModuleUsage(), 1);
        }
    }
    EXPECT_GT(modules, 1);
    ASSERT_FALSE(libraryRow.empty()) << library << " not in the walk";

    struct stat st {};
    ASSERT_EQ(stat(library.c_str(), &st), 0);
    std::tm t{};
    localtime_r(&st.st_mtime, &t);
    char facts[64];
    std::snprintf(facts, sizeof facts, "\t%07u\t%02d/%02d/%04d\t",
                  static_cast<unsigned>(st.st_size), t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    EXPECT_NE(libraryRow.find(facts), std::string::npos) << libraryRow << " lacks " << facts;
    KvBinding::SetProgramDirectory({});
}

// Whether some process in /proc belongs to another user than uid.
bool AnotherUsersProcess(uid_t uid) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        struct stat st {};
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (stat(("/proc/" + name).c_str(), &st) == 0 && st.st_uid != uid) found = true;
    }
    closedir(proc);
    return found;
}

// An ordinary user may not read other users' processes: the walk says how many it missed (here
// the test, in a child that becomes nobody). Root misses none of another user's.
TEST(Binding, WalkCountsTheProcessesItMayNotRead) {
    uint32_t rootMisses = 0;
    if (geteuid() == 0) {
        KvBinding::SetProgramDirectory(KELVANE_BIN_DIR);
        KvBinding& kv = KvBinding::Program();
        ASSERT_EQ(kv.kvModuleFirst(), 1);
        rootMisses = kv.kvUnreadableProcesses();
        EXPECT_EQ(rootMisses, 0u);
        KvBinding::SetProgramDirectory({});
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        if (!AnotherUsersProcess(geteuid())) _exit(77);
        try {
            KvBinding kv(KELVANE_BIN_DIR);
            if (kv.kvModuleFirst() != 1) _exit(2);
            _exit(kv.kvUnreadableProcesses() > rootMisses ? 0 : 1);
        } catch (const KvBindingError&) {
            _exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no process of another user to miss";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
