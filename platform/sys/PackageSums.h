#pragma once
// The sums a package recorded for its files: the MD5 sums of <root>/info/PKG.md5sums (or
// PKG:ARCH.md5sums) and of the conffiles of its status stanza, and the MD5 sum of a file's
// contents to compare with them.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kv {

// Sums by path, the path as the package lists it ("/usr/lib/x86_64-linux-gnu/libz.so.1"), the
// sum as 32 lower-case hexadecimal digits.
using PathSums = std::unordered_map<std::string, std::string>;

// The sums of a md5sums file's lines whose path is one of wanted; one pass over the text, one
// lookup a line.
PathSums Md5SumsOf(std::string_view text, const std::unordered_set<std::string>& wanted);

// The sums of the conffiles of the stanza of package (name, and architecture when it is not
// empty) in a status file's text, for the paths of wanted.
PathSums ConffileSumsOf(std::string_view statusText, std::string_view name,
                        std::string_view architecture,
                        const std::unordered_set<std::string>& wanted);

// A file's contents as read for its sum.
struct FileSum {
    std::string sum;     // the MD5 sum, hexadecimal; empty when the file could not be read
    std::string reason;  // why not, in the system's words ("Permission denied")
    dev_t dev = 0;       // the identity of the file that was read
    ino_t ino = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool regular = false;
};

// The identity of the file at path (stat), or a reason why it has none.
FileSum FileIdentityOf(const std::string& path);

// The bytes that the sums of one run may read together. Thread-safe.
class ReadBudget {
public:
    explicit ReadBudget(uint64_t bytes) : left_(bytes), total_(bytes) {}
    // Takes bytes from what is left; false, taking nothing, when less is left.
    bool Take(uint64_t bytes);
    uint64_t Total() const { return total_; }

private:
    std::atomic<uint64_t> left_;
    uint64_t total_;
};

// Reads the regular file at path, opened without waiting, and sums it when its size fits what
// is left of budget.
FileSum ReadFileSum(const std::string& path, ReadBudget& budget);

}  // namespace kv
