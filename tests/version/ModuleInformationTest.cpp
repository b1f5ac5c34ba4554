// The module information of ELF files and kernel modules: a shared library built with chosen
// facts, this position-independent test program, a deleted library still mapped by a child, a
// library of another mount namespace, a mapped library named through links, names with a
// newline, a kernel module object plain and compressed, files that are not what their names
// say, a FIFO, and hostile ELF files that claim far more work than their size.
#include <elf.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ElfReader.h"
#include "ModuleInformation.h"
#include "ModuleWalk.h"
#include "ProcessUsers.h"
#include "TestSupport.h"
#include "WalkTestSupport.h"

using namespace kv;

namespace {

std::string Value(const ModuleInformation& info, const std::string& caption) {
    for (const InfoLine& line : info.lines)
        if (line.caption == caption) return line.value;
    ADD_FAILURE() << "no line " << caption;
    return {};
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ModuleInformationTest, ASharedLibraryShowsTheFactsItWasBuiltWith) {
    const ModuleInformation info = ReadModuleInformation(INFO_PROBE);
    EXPECT_EQ(info.heading, "ELF File");
    EXPECT_EQ(info.problem, "");
    EXPECT_EQ(Value(info, "ELF Class:"), "ELF64");
    EXPECT_EQ(Value(info, "Machine:"), "x86-64");
    EXPECT_EQ(Value(info, "Type:"), "shared object");
    EXPECT_EQ(Value(info, "SONAME:"), "libkvprobe.so.7");
    EXPECT_EQ(Value(info, "Build ID:"), "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(Value(info, "RUNPATH:"), "/opt/kelvane-test/lib");
    EXPECT_EQ(Value(info, "RPATH:"), "");
    EXPECT_EQ(Value(info, "Interpreter:"), "");
    EXPECT_EQ(Value(info, "Package:"), "none");
    EXPECT_EQ(Value(info, "Mapped File:"), "No process maps this file now");
    EXPECT_EQ(info.listCaption, "Needed Libraries:");
    EXPECT_NE(std::find(info.listItems.begin(), info.listItems.end(), "libc.so.6"),
              info.listItems.end());
    EXPECT_TRUE(IsModuleInformationFile(INFO_PROBE));
}

TEST(ModuleInformationTest, ThisProgramIsAPositionIndependentProgramThatIsMapped) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const ModuleInformation info = ReadModuleInformation(self);
    EXPECT_EQ(Value(info, "Type:"), "position-independent program");
    EXPECT_EQ(Value(info, "Interpreter:"), "/lib64/ld-linux-x86-64.so.2");
    EXPECT_EQ(Value(info, "SONAME:"), "");
    EXPECT_EQ(Value(info, "Mapped File:"), "The file on disk is the one mapped");
}

// libc.so.6 has an interpreter of its own (it runs), yet it is a shared object: only the PIE flag
// of a file without a SONAME makes a program, as readelf -h says.
TEST(ModuleInformationTest, ARunnableSharedLibraryIsASharedObject) {
    std::ifstream maps("/proc/self/maps");
    std::string libc;
    for (std::string line; std::getline(maps, line) && libc.empty();)
        if (line.size() > 10 && line.ends_with("/libc.so.6")) libc = line.substr(line.find('/'));
    ASSERT_FALSE(libc.empty());
    const ElfFacts facts = ReadElfFile(libc);
    EXPECT_EQ(facts.soname, "libc.so.6");
    EXPECT_FALSE(facts.interpreter.empty());
    EXPECT_EQ(facts.type, "shared object");
}

class FixtureProcRootTest : public ::testing::Test {
protected:
    kv::test::FixtureProcRoot proc_;
};

// A process in another mount namespace maps /srv/kv-ns-only/libkvprobe.so.7, a path that does not
// exist here: its file is read through that process's root, as the list reads its facts.
TEST_F(FixtureProcRootTest, ALibraryOfAnotherMountNamespaceIsReadThroughItsRoot) {
    const std::string path = "/srv/kv-ns-only/libkvprobe.so.7";
    const std::string inRoot = proc_.MapInOwnRoot(4242, path, INFO_PROBE);
    ASSERT_FALSE(std::filesystem::exists(path));

    EXPECT_EQ(ReachableFilePath(path, proc_.path()), inRoot);
    EXPECT_TRUE(IsModuleInformationFile(path));
    const ModuleInformation info = ReadModuleInformation(path);
    EXPECT_EQ(info.problem, "");
    EXPECT_EQ(Value(info, "SONAME:"), "libkvprobe.so.7");
    EXPECT_EQ(Value(info, "Mapped File:"), "The file on disk is the one mapped");
    EXPECT_EQ(ReachableFilePath("/srv/kv-ns-only/libnone.so", proc_.path()), "");
}

// A process of another mount namespace maps its own file under a path that names another file
// here, which no process maps: the file here was not replaced, and the other is still in place in
// that process's root. A process that maps a since-replaced copy under the path is still told.
TEST_F(FixtureProcRootTest, AnotherNamespacesOwnFileUnderTheSamePathIsNoMappingOfThisOne) {
    kv::test::TempDir dir;
    const std::string path = dir.File("libkvprobe.so.7");
    std::filesystem::copy_file(INFO_PROBE, path);
    proc_.MapInOwnRoot(4242, path, INFO_PROBE);
    EXPECT_EQ(Value(ReadModuleInformation(path), "Mapped File:"), "No process maps this file now");

    std::filesystem::remove(proc_.File("4242/root") + path);
    EXPECT_EQ(Value(ReadModuleInformation(path), "Mapped File:"),
              "Replaced since it was mapped: the processes that use it need a restart");
}

// The maps text shows a newline in a name as "\012", and a name that holds those four characters
// the same way: each file is found as the one mapped by its identity.
TEST(ModuleInformationTest, NamesWithANewlineOrItsEscapeAreFoundMapped) {
    kv::test::TempDir dir;
    const std::string newline = dir.File("libkv\nline.so"), escape = dir.File("libkv\\012line.so");
    std::filesystem::copy_file(INFO_PROBE, newline);
    std::filesystem::copy_file(INFO_PROBE, escape);
    kv::test::MapperProcess child({escape, newline});
    ASSERT_TRUE(child.ready());
    for (const std::string& path : {newline, escape}) {
        SCOPED_TRACE(path);
        const ModuleInformation info = ReadModuleInformation(path);
        EXPECT_EQ(Value(info, "Mapped File:"), "The file on disk is the one mapped");
        EXPECT_EQ(Value(info, "SONAME:"), "libkvprobe.so.7");
    }
}

// The kernel names a mapped file by its own path. A path given through a linked folder, "..", or
// another hard link is the same file: found mapped by its identity, with the users that
// kvlist who and Processes Using count for it.
TEST(ModuleInformationTest, APathToAMappedFileThroughLinksIsFoundMapped) {
    kv::test::TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    const std::string mapped = dir.File("real/libkvprobe.so.7");
    std::filesystem::copy_file(INFO_PROBE, mapped);
    std::filesystem::create_directory_symlink("real", dir.File("link"));
    std::filesystem::create_hard_link(mapped, dir.File("hard.so"));
    kv::test::MapperProcess child({mapped});
    ASSERT_TRUE(child.ready());
    for (const std::string& path :
         {dir.File("link/libkvprobe.so.7"), dir.File("real/../real/libkvprobe.so.7"),
          dir.File("hard.so")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Value(ReadModuleInformation(path), "Mapped File:"),
                  "The file on disk is the one mapped");
        std::vector<FileUser> users;
        std::string problem;
        ASSERT_TRUE(FindFileUsers(path, GetWalkSettings().procRoot, &users, &problem));
        EXPECT_TRUE(std::any_of(users.begin(), users.end(),
                                [&](const FileUser& u) { return u.pid == child.pid(); }));
    }
}

// A FIFO at a module path is never opened for reading: nothing waits for a writer.
TEST(ModuleInformationTest, AFifoAtAModulePathIsNoModuleFile) {
    kv::test::TempDir dir;
    for (const char* name : {"libfifo.so", "fifo.ko.xz"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(mkfifo(dir.File(name).c_str(), 0600), 0);
        EXPECT_FALSE(IsModuleInformationFile(dir.File(name)));
        EXPECT_EQ(ReadModuleInformation(dir.File(name)).problem, "The file is not a regular file");
    }
}

TEST(ModuleInformationTest, ADeletedLibraryIsReadThroughTheProcessThatMapsIt) {
    kv::test::TempDir dir;
    const std::string copy = dir.File("libkvprobe.so.7");
    std::filesystem::copy_file(INFO_PROBE, copy);
    kv::test::MapperProcess child({copy});
    ASSERT_TRUE(child.ready());
    std::filesystem::remove(copy);

    const std::string mapped = copy + " (deleted)";
    ASSERT_TRUE(IsModuleInformationFile(mapped));
    const ModuleInformation info = ReadModuleInformation(mapped);
    EXPECT_EQ(info.problem, "");
    EXPECT_EQ(Value(info, "Mapped File:"),
              "Deleted or replaced since it was mapped: the processes that use it need a restart");
    EXPECT_EQ(Value(info, "SONAME:"), "libkvprobe.so.7");
    EXPECT_EQ(Value(info, "Build ID:"), "0123456789abcdef0123456789abcdef01234567");
    child.Stop();

    const ModuleInformation gone = ReadModuleInformation(mapped);
    EXPECT_EQ(gone.problem, "Deleted since it was mapped; no process maps it any more");
}

std::string Xz(const std::string& data) {
    std::string out(data.size() + 4096, '\0');
    size_t used = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                      reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                      reinterpret_cast<uint8_t*>(out.data()), &used, out.size()),
              LZMA_OK);
    out.resize(used);
    return out;
}

std::string Zstd(const std::string& data) {
    std::string out(ZSTD_compressBound(data.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
    return out;
}

class KernelModuleTest : public FixtureProcRootTest {
protected:
    void SetUp() override {
        Write(proc_.File("modules"),
              "kvbase 16384 1 kvtest, Live 0x0000000000000000\n"
              "kvtest 16384 2 kvuser_a,kvuser_b, Live 0x0000000000000000\n");
        module_ = Bytes(std::string(KELVANE_BIN_DIR) + "/kvtest.ko");
        ASSERT_FALSE(module_.empty());
    }

    kv::test::TempDir files_;
    std::string module_;
};

TEST_F(KernelModuleTest, ModinfoAndUseOfAPlainAndACompressedModule) {
    Write(files_.File("kvtest.ko"), module_);
    Write(files_.File("kvtest.ko.xz"), Xz(module_));
    Write(files_.File("kvtest.ko.zst"), Zstd(module_));
    for (const char* name : {"kvtest.ko", "kvtest.ko.xz", "kvtest.ko.zst"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(IsModuleInformationFile(files_.File(name)));
        const ModuleInformation info = ReadModuleInformation(files_.File(name));
        EXPECT_EQ(info.heading, "Kernel Module");
        EXPECT_EQ(info.problem, "");
        EXPECT_EQ(Value(info, "Version:"), "1.2.3");
        EXPECT_EQ(Value(info, "Description:"), "Kelvane test module");
        EXPECT_EQ(Value(info, "Author:"), "First Author; Second Author");
        EXPECT_EQ(Value(info, "License:"), "GPL");
        EXPECT_EQ(Value(info, "Source Version:"), "0123456789ABCDEF012345");
        EXPECT_EQ(Value(info, "Depends:"), "kvbase");
        EXPECT_EQ(Value(info, "Vermagic:"), "6.1.0-18-amd64 SMP preempt mod_unload modversions ");
        EXPECT_EQ(Value(info, "Use Count:"), "2");
        EXPECT_EQ(info.listCaption, "Used By:");
        EXPECT_EQ(info.listItems, (std::vector<std::string>{"kvuser_a", "kvuser_b"}));
    }
}

TEST_F(KernelModuleTest, FilesThatAreNotWhatTheirNamesSayGiveALine) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;
    };
    const std::string truncated = Xz(module_).substr(0, 200);
    const Case cases[] = {
        {"text.ko.xz", "just text\n", "The file is not xz data, as its name says"},
        {"text.ko.zst", "just text\n", "The file is not zstd data, as its name says"},
        {"cut.ko.xz", truncated, "The file's xz data is damaged"},
        {"cut.ko.zst", Zstd(module_).substr(0, 200), "The file's zstd data is damaged"},
        {"notelf.ko.xz", Xz("not an ELF file at all"), "The unpacked file is not an ELF file"},
        // A gzip-packed module is a kernel module, as the lists type it, whose facts are unread.
        {"packed.ko.gz", "\x1f\x8b\x08", "The file is not an ELF file"},
        {"short.ko",
         "\x7f"
         "ELF\x02\x01",
         "The file is not an ELF file that can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(files_.File(c.name), c.bytes);
        const ModuleInformation info = ReadModuleInformation(files_.File(c.name));
        EXPECT_EQ(info.problem, c.problem);
        EXPECT_EQ(info.heading, "Kernel Module");
    }
    // Neither ELF nor compressed: the version window's own message, as before.
    Write(files_.File("notes.so"), "plain text");
    EXPECT_FALSE(IsModuleInformationFile(files_.File("notes.so")));
    // Only regular files are opened.
    EXPECT_EQ(ReadElfFile(files_.path()).problem, "The file is not a regular file");
    EXPECT_EQ(ReadElfFile("/dev/zero").problem, "The file is not a regular file");
}

// An ELF64 little-endian shared object: its header, body at offset 64, then its section headers
// after section 0. Past 0xff00 sections the count goes into section 0, as the format says.
struct FakeSection {
    uint32_t type;
    uint64_t offset;
    uint64_t size;
    uint32_t link = 0;
    uint64_t entsize = 0;
    uint32_t name = 0;
};

template <typename T>
void Append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string FakeElf(std::string body, const std::vector<FakeSection>& sections,
                    uint16_t names = SHN_UNDEF, uint64_t claimedSections = 0) {
    body.resize((body.size() + 7) / 8 * 8, '\0');
    const uint64_t count = claimedSections != 0 ? claimedSections : sections.size() + 1;
    Elf64_Ehdr ehdr{};
    std::memcpy(ehdr.e_ident, ELFMAG, SELFMAG);
    ehdr.e_ident[EI_CLASS] = ELFCLASS64;
    ehdr.e_ident[EI_DATA] = ELFDATA2LSB;
    ehdr.e_ident[EI_VERSION] = EV_CURRENT;
    ehdr.e_type = ET_DYN;
    ehdr.e_machine = EM_X86_64;
    ehdr.e_version = EV_CURRENT;
    ehdr.e_ehsize = sizeof ehdr;
    ehdr.e_shentsize = sizeof(Elf64_Shdr);
    ehdr.e_shoff = sizeof ehdr + body.size();
    ehdr.e_shnum = count < SHN_LORESERVE ? static_cast<uint16_t>(count) : 0;
    ehdr.e_shstrndx = names;
    std::string out;
    Append(out, ehdr);
    out += body;
    Elf64_Shdr first{};
    if (ehdr.e_shnum == 0) first.sh_size = count;
    Append(out, first);
    for (const FakeSection& section : sections) {
        Elf64_Shdr shdr{};
        shdr.sh_name = section.name;
        shdr.sh_type = section.type;
        shdr.sh_offset = section.offset;
        shdr.sh_size = section.size;
        shdr.sh_link = section.link;
        shdr.sh_entsize = section.entsize;
        shdr.sh_addralign = 8;
        Append(out, shdr);
    }
    return out;
}

// One "GNU" build ID note that fills size bytes.
std::string BigNote(size_t size) {
    std::string note;
    Append(note, Elf64_Nhdr{4, static_cast<Elf64_Word>(size - 16), NT_GNU_BUILD_ID});
    note.append("GNU\0", 4);
    note.resize(size, '\x5a');
    return note;
}

// count sections of one type over the same region of the body.
std::vector<FakeSection> SameRegion(size_t count, uint32_t type, uint64_t size) {
    return std::vector<FakeSection>(count, FakeSection{type, sizeof(Elf64_Ehdr), size});
}

// A few kilobytes that claim hundreds of times their size in notes, thousands of sections each
// over the same bytes, or more sections than any file has: each stops at the reader's limits
// with the facts read before them.
TEST(HostileElfTest, WorkPastTheLimitsIsRefused) {
    kv::test::TempDir dir;
    constexpr size_t kRegion = 16u << 20;
    const std::string notes = FakeElf(BigNote(kRegion), SameRegion(200, SHT_NOTE, kRegion));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"notes.so", notes},
        {"notes.ko.xz", Xz(notes)},
        {"notes.ko.zst", Zstd(notes)},
        {"sections.so", FakeElf(BigNote(4096), SameRegion(65000, SHT_NOTE, 4096))},
        {"sections.ko.xz", Xz(FakeElf(BigNote(4096), SameRegion(65000, SHT_NOTE, 4096)))},
        {"claimed.so", FakeElf(BigNote(64), SameRegion(1, SHT_NOTE, 64), SHN_UNDEF, 10000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir.File(c.name), c.bytes);
        EXPECT_EQ(ReadElfFile(dir.File(c.name)).problem, kElfLimitProblem);
        EXPECT_EQ(ReadModuleInformation(dir.File(c.name)).problem, kElfLimitProblem);
    }
    EXPECT_LT(Xz(notes).size(), 8192u);
}

// String tables without a NUL anywhere: 65,000 dynamic entries and 65,500 section names that
// all point into one, each looked up without scanning the table again.
TEST(HostileElfTest, StringTablesWithoutANulGiveEmptyTexts) {
    constexpr size_t kTable = 1u << 20;
    std::string body(kTable, 'a');
    const size_t dynamicAt = sizeof(Elf64_Ehdr) + kTable;
    for (size_t i = 0; i < 65000; ++i) {
        Append(body, Elf64_Dyn{i % 2 ? DT_SONAME : DT_NEEDED, {i * 16 % kTable}});
    }
    std::vector<FakeSection> sections = {
        {SHT_STRTAB, sizeof(Elf64_Ehdr), kTable},
        {SHT_DYNAMIC, dynamicAt, 65000 * sizeof(Elf64_Dyn), 1, sizeof(Elf64_Dyn)}};
    for (uint32_t i = 0; i < 65500; ++i)
        sections.push_back({SHT_PROGBITS, sizeof(Elf64_Ehdr), 16, 0, 0, i * 8});
    kv::test::TempDir dir;
    Write(dir.File("strtab.so"), FakeElf(body, sections, 1));
    const ElfFacts facts = ReadElfFile(dir.File("strtab.so"));
    EXPECT_EQ(facts.problem, "");
    EXPECT_EQ(facts.soname, "");
    EXPECT_FALSE(facts.hasModinfo);
    ASSERT_EQ(facts.needed.size(), kMaxFactEntries);
    EXPECT_EQ(facts.needed.front(), "");
}

// kvlist info run as a process: one block a file as the window shows it, a file's problem on
// standard error after its path with exit status 1, a missing argument a usage error.
TEST(KvlistInfoTest, OneBlockAFileItsProblemsAndTheExitStatus) {
    kv::test::TempDir dir;
    const std::string hostile = dir.File("notes.ko.xz");
    constexpr size_t kRegion = 16u << 20;
    Write(hostile, Xz(FakeElf(BigNote(kRegion), SameRegion(200, SHT_NOTE, kRegion))));
    const std::string kvlist = std::string(KELVANE_BIN_DIR) + "/kvlist info ";

    const kv::test::CommandOutcome good = kv::test::RunCommand(kvlist + INFO_PROBE);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(
        good.out.rfind(std::string(INFO_PROBE) + "\nELF File Information\nPackage: none\n", 0), 0u)
        << good.out;
    EXPECT_NE(good.out.find("\nSONAME: libkvprobe.so.7\nBuild ID: "
                            "0123456789abcdef0123456789abcdef01234567\nRUNPATH: "
                            "/opt/kelvane-test/lib\nRPATH:\n"),
              std::string::npos)
        << good.out;
    // A sanitizer build's probe needs the sanitizers' runtimes too, listed before libc.
    const size_t needed = good.out.find("\nNeeded Libraries:\n");
    ASSERT_NE(needed, std::string::npos) << good.out;
    EXPECT_NE(good.out.find("\n  libc.so.6\n", needed), std::string::npos) << good.out;

    const kv::test::CommandOutcome both = kv::test::RunCommand(kvlist + INFO_PROBE + " " + hostile);
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.err, hostile + ": " + kElfLimitProblem + "\n");
    EXPECT_NE(both.out.find("\n\n" + hostile + "\nKernel Module Information\n"), std::string::npos)
        << both.out;

    const kv::test::CommandOutcome json = kv::test::RunCommand(kvlist + "--json " + INFO_PROBE);
    EXPECT_EQ(json.status, 0);
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["kind"], "ELF File");
    EXPECT_EQ(object["message"], "");
    EXPECT_EQ(object["facts"]["soname"], "libkvprobe.so.7");
    EXPECT_EQ(object["facts"]["mapped_file"], "No process maps this file now");
    EXPECT_TRUE(object["facts"]["rpath"].is_null());
    EXPECT_TRUE(object["needed_libraries"].is_array());

    EXPECT_EQ(kv::test::RunCommand(kvlist).status, 2);
}

// A kvlist whose ELF reader library is missing or damaged still runs: each file's facts give way
// to one line that says why the library could not be loaded, with the loader's own text.
TEST(KvlistInfoTest, WithoutItsElfReaderLibraryEachFileSaysSo) {
    kv::test::TempDir dir;
    std::filesystem::create_directories(dir.File("bin"));
    std::filesystem::copy_file(std::string(KELVANE_BIN_DIR) + "/kvlist", dir.File("bin/kvlist"));
    const std::string module = std::string(KELVANE_BIN_DIR) + "/kvtest.ko";
    const std::string run = dir.File("bin/kvlist") + " info " + INFO_PROBE + " " + module;
    const std::string cannot = "The ELF reader libkelvane-elf.so could not be loaded: ";
    const struct {
        const char* place;  // where "not a library" is written as the library; none when null
        std::string reason;
    } cases[] = {
        {nullptr, "libkelvane-elf.so is neither there nor in the program's run path"},
        {"lib/kelvane/libkelvane-elf.so", dir.File("bin/../lib/kelvane/libkelvane-elf.so: ")},
        {"bin/libkelvane-elf.so", dir.File("bin/libkelvane-elf.so: ")},
    };
    for (const auto& c : cases) {
        if (c.place != nullptr) kv::test::WriteFile(dir.File(c.place), "not a library");
        const kv::test::CommandOutcome outcome = kv::test::RunCommand(run);
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        for (const std::string& path : {std::string(INFO_PROBE), module}) {
            EXPECT_NE(outcome.err.find(path + ": " + cannot + c.reason), std::string::npos)
                << outcome.err;
        }
    }
}

// kvlist info of a library of a package built by the test: verified while it is its package's
// file (also through a link to it, as a library's SONAME names it), modified once changed, with the
// package and both sums in the text and in the JSON.
TEST(KvlistInfoTest, TheVerdictWithThePackageAndBothSums) {
    kv::test::TempDir dir;
    kv::test::FixturePackage package(dir, {"libkvinfo.so"});
    ASSERT_TRUE(package.installed());
    const std::string library = package.File("libkvinfo.so");
    const std::string kvlist =
        std::string(KELVANE_BIN_DIR) + "/kvlist info --admindir " + package.Database() + " ";
    const std::string link = dir.File("libkvinfo.so.1");
    std::filesystem::create_symlink(library, link);
    auto verification = [&](const std::string& path) {
        const kv::test::CommandOutcome json = kv::test::RunCommand(kvlist + "--json " + path);
        EXPECT_EQ(json.status, 0) << json.err;
        return nlohmann::json::parse(json.out)["verification"];
    };
    const nlohmann::json clean = verification(link);
    EXPECT_EQ(clean["package"], "kelvane-fixture");
    EXPECT_EQ(clean["verdict"], "verified");
    EXPECT_EQ(clean["sum"].get<std::string>().size(), 32u);
    EXPECT_EQ(clean["sum"], clean["recorded_sum"]);
    EXPECT_TRUE(clean["reason"].is_null());

    std::ofstream(library, std::ios::app) << "x";
    const nlohmann::json changed = verification(library);
    EXPECT_EQ(changed["verdict"], "modified");
    EXPECT_EQ(changed["recorded_sum"], clean["recorded_sum"]);
    EXPECT_NE(changed["sum"], clean["sum"]);
    const kv::test::CommandOutcome text = kv::test::RunCommand(kvlist + library);
    EXPECT_NE(text.out.find("\nPackage: kelvane-fixture\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nVerdict: modified\nSum: " + changed["sum"].get<std::string>() +
                            "\nRecorded Sum: " + clean["sum"].get<std::string>() + "\n"),
              std::string::npos)
        << text.out;
}

TEST(LoadedKernelModuleTest, ProcModulesLines) {
    const std::string text =
        "snd_pcm 155648 3 snd_hda_codec,snd_hda_core, Live 0x0\n"
        "e1000e 286720 0 - Live 0x0\n"
        "broken\n";
    const LoadedKernelModule pcm = FindLoadedModule(text, "snd_pcm");
    EXPECT_TRUE(pcm.loaded);
    EXPECT_EQ(pcm.useCount, "3");
    EXPECT_EQ(pcm.users, (std::vector<std::string>{"snd_hda_codec", "snd_hda_core"}));
    const LoadedKernelModule e1000e = FindLoadedModule(text, "e1000e");
    EXPECT_TRUE(e1000e.loaded);
    EXPECT_TRUE(e1000e.users.empty());
    EXPECT_FALSE(FindLoadedModule(text, "snd").loaded);
    EXPECT_EQ(KernelModuleName("/lib/modules/6.1/kernel/x/snd-hda-intel.ko.xz"), "snd_hda_intel");
}

}  // namespace
