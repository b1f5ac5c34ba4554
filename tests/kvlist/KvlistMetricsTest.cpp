// kvlist metrics run as a process: a child maps a library whose folder's name holds a double
// quote, a backslash, a newline and a byte that is not UTF-8, and the library is deleted while the
// child runs it. The text must pass promtool's check and read back, label by label, to the
// module and its replaced copy. A package built by the test gives the verified series.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "TestSupport.h"
#include "WalkTestSupport.h"

namespace {

struct Sample {
    std::string name;
    std::map<std::string, std::string> labels;
    double value = 0;
};

// A label's value after its opening quote up to its closing one, unescaped (\\ \" \n).
std::string ReadLabelValue(const std::string& line, size_t* at) {
    std::string value;
    for (; *at < line.size() && line[*at] != '"'; ++*at) {
        char c = line[*at];
        if (c == '\\' && *at + 1 < line.size()) {
            c = line[++*at];
            if (c == 'n') c = '\n';
        }
        value += c;
    }
    ++*at;
    return value;
}

// name{a="x",b="y"} 12
Sample ReadSample(const std::string& line) {
    Sample sample;
    size_t at = line.find_first_of("{ ");
    sample.name = line.substr(0, at);
    if (at < line.size() && line[at] == '{') {
        while (line[++at] != '}') {
            const size_t equals = line.find("=\"", at);
            const std::string label = line.substr(at, equals - at);
            at = equals + 2;
            sample.labels[label] = ReadLabelValue(line, &at);
            if (line[at] != ',') break;
        }
        ++at;
    }
    sample.value = std::stod(line.substr(at + 1));
    return sample;
}

// The samples, each family's HELP and TYPE line found before its first sample.
std::vector<Sample> ReadExposition(const std::string& text) {
    std::vector<Sample> samples;
    std::set<std::string> described;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = text.substr(begin, end - begin);
        if (line.starts_with("# TYPE ")) described.insert(line.substr(7, line.find(' ', 7) - 7));
        if (line.starts_with('#')) continue;
        samples.push_back(ReadSample(line));
        EXPECT_TRUE(described.contains(samples.back().name)) << line;
    }
    EXPECT_EQ(begin, text.size()) << "the text ends in a newline";
    return samples;
}

const Sample* FindSample(const std::vector<Sample>& samples, const std::string& name,
                         const std::string& path) {
    for (const Sample& sample : samples) {
        const auto it = sample.labels.find("path");
        if (sample.name == name && it != sample.labels.end() && it->second == path) return &sample;
    }
    return nullptr;
}

kv::test::CommandOutcome Metrics(const std::string& args) {
    return kv::test::RunCommand(std::string(KELVANE_BIN_DIR) + "/kvlist metrics " + args);
}

TEST(KvlistMetricsTest, AnOddPathReadsBackFromTextThatPromtoolAccepts) {
    const kv::test::TempDir dir;
    const std::string folder = dir.File("odd \"quote\\ new\nline caf\xe9");
    std::filesystem::create_directory(folder);
    const std::string library = folder + "/libodd.so";
    kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), library);
    kv::test::MapperProcess child({library});
    ASSERT_TRUE(child.ready());
    std::filesystem::remove(library);
    const std::string shown = dir.File("odd \"quote\\ new\nline caf\u00e9/libodd.so (deleted)");

    const std::string file = dir.File("kelvane.prom");
    const kv::test::CommandOutcome run = Metrics("-o " + file);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string text = kv::test::ReadWholeFile(file);
    const kv::test::CommandOutcome check = kv::test::RunCommand("promtool check metrics <" + file);
    EXPECT_NE(check.status, 127) << "promtool is missing: install Debian's prometheus package";
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    const std::vector<Sample> samples = ReadExposition(text);
    const Sample* module = FindSample(samples, "kelvane_module_processes", shown);
    ASSERT_NE(module, nullptr) << text;
    EXPECT_EQ(module->value, 1);
    EXPECT_EQ(module->labels.at("package"), "");
    const Sample* replaced = FindSample(samples, "kelvane_replaced_module_processes", shown);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->value, 1);
    EXPECT_TRUE(replaced->labels.contains("installed_version"));

    std::set<std::string> names, series;
    for (const Sample& sample : samples) {
        names.insert(sample.name);
        std::string key = sample.name;
        for (const auto& [label, value] : sample.labels) key += '\0' + label + '\0' + value;
        EXPECT_TRUE(series.insert(key).second) << "a series given twice: " << sample.name;
    }
    for (const char* name :
         {"kelvane_reboot_required", "kelvane_modules", "kelvane_processes",
          "kelvane_unreadable_processes", "kelvane_walk_seconds", "kelvane_build_info"})
        EXPECT_TRUE(names.contains(name)) << name;
}

// A package built by the test, one library of it changed on disk: its series says 0 and the
// unchanged one's 1, the count of modified modules is 1, and a module of no package (every
// other one, against the fixture's database) has no series.
TEST(KvlistMetricsTest, AModifiedModuleIsZeroAndCounted) {
    const kv::test::TempDir dir;
    kv::test::FixturePackage package(dir, {"libkvsame.so", "libkvchanged.so"});
    ASSERT_TRUE(package.installed());
    const std::string same = package.File("libkvsame.so"),
                      changed = package.File("libkvchanged.so");
    kv::test::MapperProcess child({same, changed});
    ASSERT_TRUE(child.ready());
    std::ofstream(changed, std::ios::app) << "x";

    const std::string file = dir.File("kelvane.prom");
    const kv::test::CommandOutcome run =
        Metrics("--admindir " + package.Database() + " -o " + file);
    ASSERT_EQ(run.status, 0) << run.err;
    const kv::test::CommandOutcome check = kv::test::RunCommand("promtool check metrics <" + file);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const std::vector<Sample> samples = ReadExposition(kv::test::ReadWholeFile(file));
    for (const auto& [path, value] : {std::pair{same, 1.0}, std::pair{changed, 0.0}}) {
        const Sample* verified = FindSample(samples, "kelvane_module_verified", path);
        ASSERT_NE(verified, nullptr) << path;
        EXPECT_EQ(verified->value, value) << path;
        EXPECT_EQ(verified->labels.at("package"), "kelvane-fixture:amd64");
    }
    std::map<std::string, std::vector<double>> byName;
    for (const Sample& sample : samples) byName[sample.name].push_back(sample.value);
    EXPECT_EQ(byName["kelvane_module_verified"].size(), 2u);
    EXPECT_EQ(byName["kelvane_modified_modules"], std::vector<double>{1});
}

TEST(KvlistMetricsTest, AFolderThatCannotBeWrittenFailsAndAnArgumentIsAUsageError) {
    const kv::test::TempDir dir;
    const kv::test::CommandOutcome missing = Metrics("-o " + dir.File("no/such/folder/out"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Could not save"), std::string::npos) << missing.err;
    EXPECT_EQ(Metrics("extra").status, 2);
}

}  // namespace
