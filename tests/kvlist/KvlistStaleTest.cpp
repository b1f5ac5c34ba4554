// kvlist stale run as a process: a child whose library is deleted while it runs is listed in
// every form and makes the exit status 3; alone in a process namespace of its own, no process
// runs replaced code and the status is 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "WalkTestSupport.h"

namespace {

kv::test::CommandOutcome Stale(const std::string& args) {
    return kv::test::RunCommand(std::string(KELVANE_BIN_DIR) + "/kvlist stale " + args);
}

class KvlistStaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), library_);
        child_ = std::make_unique<kv::test::MapperProcess>(std::vector<std::string>{library_});
        ASSERT_TRUE(child_->ready());
        std::filesystem::remove(library_);
    }
    std::string Pid() const { return std::to_string(child_->pid()); }

    kv::test::TempDir dir_;
    const std::string library_ = dir_.File("libstale.so");
    const std::string mapped_ = library_ + " (deleted)";
    std::unique_ptr<kv::test::MapperProcess> child_;
};

TEST_F(KvlistStaleTest, AProcessRunningADeletedLibraryIsListedInEveryForm) {
    const kv::test::CommandOutcome json = Stale("--format json");
    EXPECT_EQ(json.status, 3) << json.err;
    const nlohmann::json out = nlohmann::json::parse(json.out);
    ASSERT_TRUE(out["kernel"].is_object());
    const auto& processes = out["processes"];
    auto it = std::find_if(processes.begin(), processes.end(),
                           [&](const nlohmann::json& p) { return p["pid"] == child_->pid(); });
    ASSERT_NE(it, processes.end()) << json.out;
    EXPECT_EQ((*it)["container"], false);
    EXPECT_NE((*it)["command"].get<std::string>().find(library_), std::string::npos);
    ASSERT_EQ((*it)["modules"].size(), 1u);
    EXPECT_EQ((*it)["modules"][0]["path"], mapped_);
    EXPECT_TRUE((*it)["modules"][0]["package"].is_null());
    // Not upgraded by a package: no moment, in either of its forms.
    EXPECT_TRUE((*it)["modules"][0]["upgraded"].is_null());
    EXPECT_TRUE((*it)["modules"][0]["upgraded_epoch"].is_null());

    for (const char* by : {"unit", "process", "module"}) {
        const kv::test::CommandOutcome text = Stale(std::string("--by ") + by);
        EXPECT_EQ(text.status, 3) << by;
        EXPECT_NE(text.out.find(Pid() + " "), std::string::npos) << by << "\n" << text.out;
        EXPECT_NE(text.out.find(mapped_ + "\n"), std::string::npos) << by;
        EXPECT_NE(text.out.find(" replaced code.\n"), std::string::npos) << by;
    }
    const kv::test::CommandOutcome tsv = Stale("--format tsv -o " + dir_.File("stale.tsv"));
    EXPECT_EQ(tsv.status, 3);
    EXPECT_EQ(tsv.out, "");
    const std::string saved = kv::test::ReadWholeFile(dir_.File("stale.tsv"));
    EXPECT_TRUE(saved.starts_with("PID\tUser\tUnit\tContainer\tRestart\tPath\t")) << saved;
    EXPECT_NE(saved.find("\n" + Pid() + "\t"), std::string::npos);
    EXPECT_NE(saved.find("\t" + mapped_ + "\t"), std::string::npos);
}

TEST_F(KvlistStaleTest, NothingStaleIsStatusZeroAndAWrongOptionTwo) {
    // In a process namespace of its own, kvlist sees only itself and unshare.
    const kv::test::CommandOutcome alone = kv::test::RunCommand(
        "unshare --pid --fork --mount-proc " + std::string(KELVANE_BIN_DIR) + "/kvlist stale");
    if (alone.err.find("unshare") == std::string::npos) {
        EXPECT_EQ(alone.status, 0) << alone.err;
        EXPECT_EQ(alone.out.find(Pid() + " "), std::string::npos);
        EXPECT_NE(alone.out.find("No process runs replaced code.\n"), std::string::npos)
            << alone.out;
    }
    EXPECT_EQ(Stale("--by size").status, 2);
    EXPECT_EQ(Stale("extra").status, 2);
    EXPECT_EQ(Stale("-o " + dir_.File("no/such/folder/out")).status, 1);
}

}  // namespace
