#pragma once
// Whether each loaded module is the file its package installed: its contents' MD5 sum against
// the sum that the package database keeps for it (the package's md5sums file, or the status
// file's conffiles), as dpkg --verify compares them. Sums of contents are kept beside the package
// index in the cache folder, by file identity, so that a file is read once while it stays as it
// is, and the verdicts with them while the database stays as it is.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ModuleWalk.h"

namespace kv {

enum class Verdict : uint8_t { kVerified, kModified, kNotPackaged, kReplaced, kUnreadable };
// "verified", "modified", "not packaged", "replaced", "unreadable".
std::string_view VerdictWord(Verdict verdict);

struct ModuleVerdict {
    std::string path;  // the module's path as the walk shows it
    Verdict verdict = Verdict::kNotPackaged;
    std::string package;   // the package that owns it ("libc6"); empty for none
    std::string expected;  // the sum its package recorded; empty for none
    std::string actual;    // the sum of the file on disk; empty when it was not read
    std::string reason;    // unreadable: why, in the system's words
};

struct VerifySettings {
    uint64_t budget = uint64_t{16} << 30;  // bytes read for the sums of one check
    unsigned threads = 0;                  // 0: sized to the cores
    // A check of a few modules (one window's file) keeps the sums of the others for the next
    // check of the whole list; a check of the whole list keeps only its own.
    bool keepOthers = false;
    // Set (from another thread) to end the check early: the files not read yet are left unread.
    const std::atomic<bool>* stop = nullptr;
};

// The verdict of each module, in their order. The packages are those of the program's package
// index (CurrentPackageIndex) and the sums those of its database; the cache of sums is the file
// kModuleSumsName of PackageCacheFolder() ("" keeps none). A check stopped early gives no verdicts
// and keeps nothing.
std::vector<ModuleVerdict> VerifyModules(const std::vector<ModuleInfo>& modules,
                                         const VerifySettings& settings = {});

inline constexpr const char* kModuleSumsName = "module-sums";

struct VerdictCounts {
    size_t of[5] = {};  // by Verdict
    size_t operator[](Verdict v) const { return of[static_cast<size_t>(v)]; }
};
VerdictCounts CountVerdicts(const std::vector<ModuleVerdict>& verdicts);

// The file of sums kept between checks, as text: a heading, the database's identity and root,
// then one line a file read:
//   kelvane module sums 1
//   database <the 18 numbers of the database's identity> <root>
//   <dev> <ino> <size> <mtime ns> <ctime ns> <sum> <verdict> <expected> <package> <path>
// the verdict a digit of Verdict, or "-" when the line's database is not this one; fields that
// are empty as "-"; the root, package and path with every byte below "!", "%" and DEL as %XX.
struct SumEntry {
    uint64_t dev = 0, ino = 0;
    int64_t size = 0, mtimeNs = 0, ctimeNs = 0;
    std::string sum;
    bool verdictKnown = false;  // the verdict below is for the file's database as it is now
    Verdict verdict = Verdict::kNotPackaged;
    std::string expected, package, path;
};
struct ModuleSums {
    std::string database;  // the identity and root line's text after "database "
    std::vector<SumEntry> entries;
};
// At most this many lines and bytes are read; a file past them, or with a line that is not of
// this form, is no file of sums and is made anew.
inline constexpr size_t kMaxSumEntries = 200000;
inline constexpr size_t kMaxSumFileBytes = 64u << 20;
bool ParseModuleSums(std::string_view text, ModuleSums& sums);
std::string ModuleSumsText(const ModuleSums& sums);

}  // namespace kv
