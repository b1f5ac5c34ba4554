/*
 * Loads, looks up and frees shared libraries through the kv loader and checks its usage counts
 * against real mappings. A usage count adds the mappings that a walk over processes finds to the
 * loads that this program's own loader holds, which are kept by device and inode. Handles lie
 * above 32, and a failed load returns a code in the same uint16_t. FreeLibrary releases only loads
 * made here, so the tests free exactly as often as they load and then expect one more call to
 * fail.
 */
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Loader.h"
#include "ModuleWalk.h"
#include "WalkTestSupport.h"

extern "C" int kelvaneOwnReferences(unsigned long dev, unsigned long ino, int* premapped);

namespace {

using kv::test::TempDir;

// Each test gets its own copy of the probe library in a temporary folder, so the only mappings
// counted for that file are those that the test makes itself.
class LoaderTest : public testing::Test {
protected:
    void SetUp() override {
        kv::SetWalkSettings(kv::WalkSettings{});
        // The folder's tag is part of the file name because GetModuleHandle looks a module up by
        // name, where a fixed name could match a copy mapped from elsewhere.
        name_ = "libkv" + dir_.Tag() + ".so";
        library_ = dir_.File(name_);
        kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), library_);
    }
    TempDir dir_;
    std::string name_;  // the library's file name, found by GetModuleHandle
    std::string library_;
};

TEST_F(LoaderTest, OwnLoadsAddToTheProcessesThatMapALibrary) {
    kv::test::MapperProcess a({library_}), b({library_}), c({library_});
    ASSERT_TRUE(a.ready() && b.ready() && c.ready());
    uint16_t handle = kv::LoadLibrary(library_.c_str());
    ASSERT_GT(handle, 32) << kv::LastLoaderError();
    // Three mapping processes and one load of our own make 4. The second load below returns the
    // same handle and makes 5.
    EXPECT_EQ(kv::GetModuleUsage(handle), 4);
    EXPECT_EQ(kv::LoadLibrary(library_.c_str()), handle);
    EXPECT_EQ(kv::GetModuleUsage(handle), 5);
    EXPECT_EQ(kv::GetModuleHandle(name_.c_str()), handle);
    EXPECT_TRUE(kv::FreeLibrary(handle));
    EXPECT_EQ(kv::GetModuleUsage(handle), 4);
    EXPECT_TRUE(kv::FreeLibrary(handle));
    EXPECT_EQ(kv::GetModuleUsage(handle), 3);
    // Other processes' references cannot be released from here.
    EXPECT_FALSE(kv::FreeLibrary(handle));
    EXPECT_EQ(kv::GetModuleUsage(handle), 3);
    EXPECT_EQ(kv::GetModuleHandle(name_.c_str()), handle);  // found by the walk now
    a.Stop();
    b.Stop();
    c.Stop();
    // With the loads freed and the three processes ended, nothing maps the file: the old handle
    // can still be asked about and gives 0, while the name is no longer found.
    EXPECT_EQ(kv::GetModuleUsage(handle), 0);
    EXPECT_EQ(kv::GetModuleHandle(name_.c_str()), 0);
}

TEST_F(LoaderTest, ALibraryMappedBeforeTheFirstLoadKeepsItsReference) {
    int fd = open(library_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A bare mmap makes a mapping that did not come from the loader. It outlives the close of fd
    // and counts as one reference until munmap.
    void* mapped = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    uint16_t byWalk = kv::GetModuleHandle(name_.c_str());
    ASSERT_GT(byWalk, 32);
    EXPECT_EQ(kv::GetModuleUsage(byWalk), 1);
    uint16_t handle = kv::LoadLibrary(library_.c_str());
    EXPECT_EQ(handle, byWalk);
    // One for the earlier mapping and one for the load. After the load is freed the count is 1
    // again, and a further FreeLibrary is refused because the mapping is not the loader's to
    // release.
    EXPECT_EQ(kv::GetModuleUsage(handle), 2);
    struct stat st;
    ASSERT_EQ(stat(library_.c_str(), &st), 0);
    int premapped = 0;
    // The return value counts loads only. The earlier mapping is reported apart, through
    // premapped, which starts at 0 so that the 1 must come from the call.
    EXPECT_EQ(kelvaneOwnReferences(st.st_dev, st.st_ino, &premapped), 1);
    EXPECT_EQ(premapped, 1);
    EXPECT_TRUE(kv::FreeLibrary(handle));
    EXPECT_EQ(kv::GetModuleUsage(handle), 1);
    EXPECT_FALSE(kv::FreeLibrary(handle));
    munmap(mapped, 4096);
    EXPECT_EQ(kv::GetModuleUsage(handle), 0);
}

TEST_F(LoaderTest, ReferencesAreLookedUpInTheHostProgramsLoader) {
    // This program exports kelvaneOwnReferences itself, so the walk uses its own table.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "kelvaneOwnReferences"),
              reinterpret_cast<void*>(&kelvaneOwnReferences));
    uint16_t handle = kv::LoadLibrary(library_.c_str());
    ASSERT_GT(handle, 32);
    struct stat st;
    ASSERT_EQ(stat(library_.c_str(), &st), 0);
    kv::OwnReferences own = kv::OwnReferencesOf(st.st_dev, st.st_ino);
    EXPECT_EQ(own.loads, 1);
    EXPECT_FALSE(own.premapped);
    // Starts at 1, the opposite of the expected answer, so the check below proves that the call
    // wrote 0.
    int premapped = 1;
    EXPECT_EQ(kelvaneOwnReferences(st.st_dev, st.st_ino, &premapped), 1);
    EXPECT_EQ(premapped, 0);
    EXPECT_TRUE(kv::FreeLibrary(handle));
    EXPECT_EQ(kv::OwnReferencesOf(st.st_dev, st.st_ino).loads, 0);
}

// The copy of the walk inside libkelvaned.so counts the loads that this program's loader holds.
TEST_F(LoaderTest, TheSharedLibrarysWalkCountsTheProgramsLoads) {
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so its functions are reached
    // through dlsym on this handle.
    void* kelvaned = dlopen(kv::test::BinFile("libkelvaned.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(kelvaned, nullptr) << dlerror();
    auto first = reinterpret_cast<int16_t (*)()>(dlsym(kelvaned, "kvModuleFirst"));
    auto next = reinterpret_cast<int16_t (*)()>(dlsym(kelvaned, "kvModuleNext"));
    auto path = reinterpret_cast<int32_t (*)(char*)>(dlsym(kelvaned, "kvModulePath"));
    auto usage = reinterpret_cast<uint16_t (*)()>(dlsym(kelvaned, "kvModuleUsage"));
    ASSERT_TRUE(first && next && path && usage);
    EXPECT_EQ(dlsym(kelvaned, "kelvaneOwnReferences"), nullptr);  // its own copy stays inside
    uint16_t handle = kv::LoadLibrary(library_.c_str());
    ASSERT_EQ(kv::LoadLibrary(library_.c_str()), handle);
    // Walks the modules until first or next returns 0 and gives the usage of the entry whose path
    // equals library_, or -1 if the walk does not list it. path and usage take no module argument:
    // they answer for the entry where the walk stands, so they must be called before the next
    // step.
    auto usageInLibrary = [&] {
        std::vector<char> buffer(2 * PATH_MAX + 64);
        for (int16_t more = first(); more != 0; more = next()) {
            path(buffer.data());
            if (library_ == buffer.data()) return static_cast<int>(usage());
        }
        return -1;
    };
    EXPECT_EQ(usageInLibrary(), 2);
    EXPECT_TRUE(kv::FreeLibrary(handle));
    EXPECT_EQ(usageInLibrary(), 1);
    EXPECT_TRUE(kv::FreeLibrary(handle));
    // Freeing the last load unmaps the file, so the walk does not list it at all: the answer is
    // -1, not a usage of 0.
    EXPECT_EQ(usageInLibrary(), -1);
    dlclose(kelvaned);
}

// A 64-byte ELF header of the other word size.
std::string OtherClassElf() {
    std::string bytes(64, '\0');
    std::memcpy(bytes.data(), ELFMAG, SELFMAG);
    bytes[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64;
    bytes[EI_DATA] = ELFDATA2LSB;
    bytes[EI_VERSION] = EV_CURRENT;
    // Offset 16 is the low byte of the little-endian e_type field, so the header claims to be a
    // shared object and not a program.
    bytes[16] = ET_DYN;
    return bytes;
}

// A missing file in an existing folder has another code than a folder that is missing or is really
// a plain file, as in notes.txt/lib.so. Text, the other word size and a FIFO are bad formats,
// programs and folders are denied, and a library with an unresolved function counts as another
// failure.
TEST_F(LoaderTest, FailuresGiveTheCodeOfWhatIsWrong) {
    kv::test::WriteFile(dir_.File("notes.txt"), "just some text\n");
    kv::test::WriteFile(dir_.File("other-class.so"), OtherClassElf());
    kv::test::CopyFile("/bin/true", dir_.File("true"));
    kv::test::CopyFile(kv::test::BinFile("walk_mapper"), dir_.File("mapper"));
    kv::test::CopyFile(kv::test::BinFile("libwalk_unresolved.so"), dir_.File("libunresolved.so"));
    mkdir(dir_.File("folder").c_str(), 0755);
    mkfifo(dir_.File("pipe").c_str(), 0644);
    struct Case {
        std::string path;
        uint16_t code;
    } cases[] = {
        {dir_.File("missing.so"), kv::kLoadFileNotFound},
        {"libkv-no-such-library.so", kv::kLoadFileNotFound},
        {dir_.File("no-such-folder/lib.so"), kv::kLoadPathNotFound},
        {dir_.File("notes.txt/lib.so"), kv::kLoadPathNotFound},
        {dir_.File("notes.txt"), kv::kLoadBadFormat},
        {dir_.File("other-class.so"), kv::kLoadBadFormat},
        {dir_.File("pipe"), kv::kLoadBadFormat},  // never opened by the loader: it would block
        {dir_.File("true"), kv::kLoadAccessDenied},
        {dir_.File("mapper"), kv::kLoadAccessDenied},
        {dir_.File("folder"), kv::kLoadAccessDenied},
        {dir_.File("libunresolved.so"), kv::kLoadOtherFailure},
        {"", kv::kLoadFileNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::LoadLibrary(c.path.c_str()), c.code) << c.path;
        EXPECT_FALSE(kv::LastLoaderError().empty()) << c.path;
    }
    // The loop ended with the empty path, so the load is repeated to make its message the latest
    // one before the missing function's name is looked for.
    kv::LoadLibrary(dir_.File("libunresolved.so").c_str());
    EXPECT_NE(kv::LastLoaderError().find("walkNoSuchFunction"), std::string::npos);
}

// libc's usage across the system changes whenever a process starts or ends, so the test counts
// only what Kelvane itself holds of the file that the name led to.
TEST_F(LoaderTest, NamesWithoutAFolderAreFoundAsTheLoaderFindsThem) {
    // RTLD_NOLOAD gives a handle only if libc is already in this process, yet it still adds a
    // reference, which dlclose drops once l_name has been used.
    void* mapped = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(mapped, nullptr);
    link_map* libc = nullptr;
    ASSERT_EQ(dlinfo(mapped, RTLD_DI_LINKMAP, &libc), 0);
    struct stat st;
    ASSERT_EQ(stat(libc->l_name, &st), 0) << libc->l_name;
    dlclose(mapped);
    uint16_t handle = kv::LoadLibrary("libc.so.6");
    ASSERT_GT(handle, 32) << kv::LastLoaderError();
    EXPECT_EQ(kv::GetModuleHandle("libc.so.6"), handle);
    // libc was mapped before this load, so it is premapped with one load. That load can be freed
    // once; the second FreeLibrary fails although libc stays mapped.
    EXPECT_EQ(kv::OwnReferencesOf(st.st_dev, st.st_ino).loads, 1);
    EXPECT_TRUE(kv::OwnReferencesOf(st.st_dev, st.st_ino).premapped);
    EXPECT_TRUE(kv::FreeLibrary(handle));
    EXPECT_FALSE(kv::FreeLibrary(handle));
    EXPECT_EQ(kv::OwnReferencesOf(st.st_dev, st.st_ino).loads, 0);
    EXPECT_GT(kv::GetModuleUsage(handle), 0);  // still mapped for its own sake
    EXPECT_NE(kv::GetModuleHandle("libc.so.6"), 0);
    // Module names are compared with case, so a capital L finds nothing.
    EXPECT_EQ(kv::GetModuleHandle("Libc.so.6"), 0);
    EXPECT_FALSE(kv::FreeLibrary(0));
}

}  // namespace
