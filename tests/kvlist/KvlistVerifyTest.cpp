// kvlist verify run as a process against a package of the test's own: a changed library of it is
// listed as modified in every form and makes the exit status 4; unchanged, every packaged module
// is verified and the status is 0.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "WalkTestSupport.h"

namespace {

using kv::test::CommandOutcome;

class KvlistVerifyTest : public ::testing::Test {
protected:
    CommandOutcome Verify(const std::string& args) const {
        return kv::test::RunCommand(std::string(KELVANE_BIN_DIR) + "/kvlist verify --admindir " +
                                    package_.Database() + " " + args);
    }

    kv::test::TempDir dir_;
    kv::test::FixturePackage package_{dir_, {"libkvverify.so"}};
    const std::string library_ = package_.File("libkvverify.so");
};

// Verified modules are listed only with --all; a module of no package is listed without it.
TEST_F(KvlistVerifyTest, AnUnchangedLibraryIsVerifiedAndAChangedOneModified) {
    ASSERT_TRUE(package_.installed());
    kv::test::MapperProcess child({library_});
    ASSERT_TRUE(child.ready());
    const CommandOutcome clean = Verify("--format tsv");
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_TRUE(clean.out.starts_with("Path\tPackage\tVerdict\tSum\tRecorded\tReason\n"));
    EXPECT_EQ(clean.out.find(library_), std::string::npos);
    const CommandOutcome all = Verify("--all");
    EXPECT_NE(all.out.find("verified  " + library_ + "  kelvane-fixture\n"), std::string::npos)
        << all.out;

    std::ofstream(library_, std::ios::app) << "x";
    const CommandOutcome text = Verify("");
    EXPECT_EQ(text.status, 4) << text.err;
    EXPECT_NE(text.out.find("modified  " + library_ + "  kelvane-fixture (sum "), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(", 1 modified, "), std::string::npos);

    EXPECT_EQ(Verify("--format json -o " + dir_.File("verify.json")).status, 4);
    const nlohmann::json out =
        nlohmann::json::parse(kv::test::ReadWholeFile(dir_.File("verify.json")));
    const auto& modules = out["modules"];
    auto it = std::find_if(modules.begin(), modules.end(),
                           [&](const nlohmann::json& m) { return m["path"] == library_; });
    ASSERT_NE(it, modules.end());
    EXPECT_EQ((*it)["package"], "kelvane-fixture");
    EXPECT_EQ((*it)["verdict"], "modified");
    EXPECT_NE((*it)["sum"], (*it)["recorded_sum"]);
    EXPECT_EQ(out["counts"]["modified"], 1);
    for (const auto& m : modules) {
        EXPECT_NE(m["verdict"], "verified");
        EXPECT_TRUE(m["package"].is_null() || m["package"].is_string());
    }
}

TEST_F(KvlistVerifyTest, UsageAndOutputErrors) {
    EXPECT_EQ(Verify("--format xml").status, 2);
    EXPECT_EQ(Verify("extra").status, 2);
    EXPECT_EQ(Verify("-o " + dir_.File("no/such/folder/out")).status, 1);
}

}  // namespace
