// The module information of ELF files and kernel modules: a shared library built with chosen
// facts, this position-independent test program, a deleted library still mapped by a child, a
// kernel module object plain and compressed, and files that are not what their names say.
#include <gtest/gtest.h>
#include <lzma.h>
#include <unistd.h>
#include <zstd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ElfReader.h"
#include "ModuleInformation.h"
#include "ModuleWalk.h"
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

class KernelModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetWalkSettings();
        WalkSettings settings = saved_;
        settings.procRoot = proc_.path();
        SetWalkSettings(settings);
        Write(proc_.File("modules"),
              "kvbase 16384 1 kvtest, Live 0x0000000000000000\n"
              "kvtest 16384 2 kvuser_a,kvuser_b, Live 0x0000000000000000\n");
        module_ = Bytes(std::string(KELVANE_BIN_DIR) + "/kvtest.ko");
        ASSERT_FALSE(module_.empty());
    }
    void TearDown() override { SetWalkSettings(saved_); }

    WalkSettings saved_;
    kv::test::TempDir proc_, files_;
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
