// The MD5 digest: RFC 1321's own examples, a message fed in pieces that straddle blocks, and
// files of every length around the padding's bounds against md5sum, through the reader that
// verify uses.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Md5.h"
#include "PackageSums.h"
#include "TestSupport.h"

using kv::Md5;

namespace {

std::string SumOf(const std::string& message) {
    Md5 md5;
    md5.Add(message.data(), message.size());
    return md5.FinalHex();
}

// The message added in pieces of the sizes of pieces, taken in turn.
std::string SumInPieces(const std::string& message, const std::vector<size_t>& pieces) {
    Md5 md5;
    for (size_t at = 0, k = 0; at < message.size(); k = (k + 1) % pieces.size()) {
        const size_t size = std::min(pieces[k], message.size() - at);
        md5.Add(message.data() + at, size);
        at += size;
    }
    return md5.FinalHex();
}

std::string RandomBytes(size_t size) {
    std::mt19937 generator(1321);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

TEST(Md5Test, SumsOfTheRfcTestSuite) {
    const struct {
        std::string message, sum;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(SumOf(c.message), c.sum) << '"' << c.message << '"';
}

TEST(Md5Test, PiecesOfAnySizeGiveTheSumOfOnePiece) {
    const std::string million(1000000, 'a');
    const std::string varied = RandomBytes(300007);
    const std::string whole = SumOf(varied);
    const std::vector<std::vector<size_t>> pieces = {{1}, {63}, {64}, {65}, {1, 63, 64, 65, 7}};
    for (const std::vector<size_t>& sizes : pieces) {
        const std::string name = "pieces of " + std::to_string(sizes.front());
        EXPECT_EQ(SumInPieces(million, sizes), "7707d6ae4e027c70eea2a935c2296f21") << name;
        EXPECT_EQ(SumInPieces(varied, sizes), whole) << name;
    }
}

// Lengths 0 to 130 cross the three bounds where the padding takes one block or two (55/56,
// 64, 119/120); the large file takes many of the reader's pieces and ends in a part block.
TEST(Md5Test, FileSumsAreThoseOfMd5sum) {
    kv::test::TempDir dir;
    const std::string bytes = RandomBytes((1 << 20) * 3 + 37);
    std::vector<std::string> files;
    for (size_t length = 0; length <= 130; ++length) files.push_back(bytes.substr(0, length));
    files.push_back(bytes);
    std::string command = "md5sum";
    for (size_t i = 0; i < files.size(); ++i) {
        kv::test::WriteFile(dir.File(std::to_string(i)), files[i]);
        command += " " + dir.File(std::to_string(i));
    }
    const kv::test::CommandOutcome md5sum = kv::test::RunCommand(command);
    ASSERT_EQ(md5sum.status, 0) << md5sum.err;
    std::istringstream lines(md5sum.out);
    kv::ReadBudget budget(uint64_t{1} << 30);
    for (size_t i = 0; i < files.size(); ++i) {
        std::string expected, path;
        ASSERT_TRUE(lines >> expected >> path);
        EXPECT_EQ(SumOf(files[i]), expected) << files[i].size() << " bytes";
        EXPECT_EQ(kv::ReadFileSum(path, budget).sum, expected) << path;
    }
}

}  // namespace
