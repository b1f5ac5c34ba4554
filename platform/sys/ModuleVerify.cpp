/*
 * Decides for each loaded module whether its file's MD5 sum is the one its package recorded,
 * reading as few files as it can. VerifyModules loads the sums kept from an earlier check and runs
 * four steps over two arrays that share the modules' indexes: Start settles what identity or a
 * kept result can, ReadPackageSums fetches the expected sums, ReadSums reads the files on the
 * pool, and Finish compares. Once a check is decided, the later steps pass it by. The outcome goes
 * back to the cache unless the check was stopped, or nothing was read and the database is
 * unchanged.
 */
#include "ModuleVerify.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <map>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "MapsParser.h"
#include "PackageCache.h"
#include "PackageIndex.h"
#include "PackageSums.h"
#include "WalkPool.h"

namespace kv {

namespace {

constexpr std::string_view kSumsHeading = "kelvane module sums 1";
constexpr std::string_view kDatabaseField = "database ";

// A module being checked: its file's identity and then its sum, and its owner.
struct Check {
    // Start fills in the identity and perhaps a kept sum. ReadSums replaces the whole value, so
    // that identity and sum come from the same call.
    FileSum file;
    // Points into the package index, which must outlive the check. It is not null for a check that
    // Start leaves undecided.
    const PackageRecord* owner = nullptr;
    bool decided = false;
};

// Blanks separate the fields and line feeds the lines of the file of sums, so neither may appear
// inside a field: "a b" becomes "a%20b".
std::string Escaped(std::string_view text) {
    if (text.empty()) return "-";
    std::string out;
    // Unsigned, so that bytes from 0x80 up compare above the blank and are kept as they are.
    for (unsigned char c : text) {
        if (c > ' ' && c != '%' && c != 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Fails on a "%" without two hexadecimal digits after it, and on an empty field, because Escaped
// writes empty text as "-".
bool Unescaped(std::string_view text, std::string& out) {
    out.clear();
    if (text == "-") return true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // For "%41" i + 2 is 2, below the size of 3. "%4" fails the first test, before text[i + 2]
        // is touched.
        if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0)
            return false;
        out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        i += 2;
    }
    return !out.empty();
}

// The whole field must be the number: "12x", an empty field, a leading blank or plus sign, and a
// value too large for Number all fail.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The fields of a line between single blanks, at most count of them, the last one the rest.
size_t SplitFields(std::string_view line, std::string_view* fields, size_t count) {
    size_t n = 0;
    while (n < count) {
        // The last field is not searched for a blank, so anything beyond count fields stays inside
        // it.
        const size_t blank = n + 1 < count ? line.find(' ') : std::string_view::npos;
        fields[n++] = line.substr(0, blank);
        if (blank == std::string_view::npos) break;
        line.remove_prefix(blank + 1);
    }
    return n;
}

// Accepts exactly ten fields: fewer fail the count, and an eleventh leaves a blank in f[9]. When
// it fails, entry may be partly filled.
bool ParseEntry(std::string_view line, SumEntry& entry) {
    std::string_view f[10];
    if (SplitFields(line, f, 10) != 10 || f[9].find(' ') != std::string_view::npos) return false;
    std::string sum;
    // The digits stop at 2 (not packaged) because SumsOfCheck leaves out replaced and unreadable
    // files. With "-" the sum is still usable, but the verdict must be worked out again.
    const bool known = f[6] != "-";
    if (!ParseNumber(f[0], entry.dev) || !ParseNumber(f[1], entry.ino) ||
        !ParseNumber(f[2], entry.size) || !ParseNumber(f[3], entry.mtimeNs) ||
        !ParseNumber(f[4], entry.ctimeNs) || f[5].size() != 32 ||
        (known && (f[6].size() != 1 || f[6][0] < '0' || f[6][0] > '2')) ||
        !Unescaped(f[7], entry.expected) || !Unescaped(f[8], entry.package) ||
        !Unescaped(f[9], entry.path) || entry.path.empty())
        return false;
    entry.sum = f[5];
    entry.verdictKnown = known;
    entry.verdict = known ? static_cast<Verdict>(f[6][0] - '0') : Verdict::kNotPackaged;
    return true;
}

// The database's identity and root as the file of sums names them.
std::string DatabaseText(const PackageIndex::Stamp& stamp, const std::string& root) {
    std::string text;
    // Three files with six numbers each make the 18. The text is only compared as a whole, so a
    // change in any number, or a file that appears or vanishes, makes the kept verdicts unusable.
    for (const FileStamp* file : {&stamp.status, &stamp.info, &stamp.diversions}) {
        for (int64_t value :
             {static_cast<int64_t>(file->dev), static_cast<int64_t>(file->ino), file->size,
              file->mtimeNs, file->ctimeNs, static_cast<int64_t>(file->present)})
            text += std::to_string(value) + ' ';
    }
    return text + Escaped(root);
}

// NUL separates the parts because a Linux path cannot contain it. A file whose inode, size or
// times changed gets another key, so its old sum is no longer found.
std::string EntryKey(std::string_view path, uint64_t dev, uint64_t ino, int64_t size,
                     int64_t mtimeNs, int64_t ctimeNs) {
    std::string key(path);
    for (int64_t value :
         {static_cast<int64_t>(dev), static_cast<int64_t>(ino), size, mtimeNs, ctimeNs})
        key += '\0' + std::to_string(value);
    return key;
}

std::string KeyOf(const std::string& path, const FileSum& file) {
    return EntryKey(path, file.dev, file.ino, file.size, file.mtimeNs, file.ctimeNs);
}

ModuleSums ReadCachedSums(const std::string& folder) {
    ModuleSums sums;
    struct stat st;
    const int fd = OpenCacheFile(folder, kModuleSumsName, st);
    if (fd < 0) return sums;
    // The clamp bounds the buffer whatever size the file reports.
    std::string text(static_cast<size_t>(std::clamp<off_t>(st.st_size, 0, kMaxSumFileBytes)), '\0');
    const ssize_t n = read(fd, text.data(), text.size());
    close(fd);
    // Returns a fresh value on a short read or a failed parse, because the parser may already have
    // added entries to sums.
    if (n != static_cast<ssize_t>(text.size()) || !ParseModuleSums(text, sums)) return {};
    return sums;
}

// Step one: what the walk and the file's identity decide without reading it, and what a sum kept
// from an earlier check decides.
void Start(const ModuleInfo& module, const PackageIndex& index,
           const std::unordered_map<std::string, const SumEntry*>& kept, bool sameDatabase,
           ModuleVerdict& verdict, Check& check) {
    verdict.path = module.path;
    check.owner = index.Owner(WithoutDeletedSuffix(module.path));
    if (check.owner != nullptr) verdict.package = check.owner->name;
    auto decide = [&](Verdict v) {
        verdict.verdict = v;
        check.decided = true;
    };
    // The order of the tests matters: a replaced or unreadable file is reported as such even when
    // no package owns it.
    if (module.replaced) return decide(Verdict::kReplaced);
    check.file = FileIdentityOf(module.factsPath);
    verdict.reason = check.file.reason;
    if (!check.file.reason.empty()) return decide(Verdict::kUnreadable);
    // The path can lead to a different file than the one loaded. Kernel modules have no inode to
    // compare.
    if (!module.kernelModule && check.file.ino != module.ino) return decide(Verdict::kReplaced);
    if (check.owner == nullptr) return decide(Verdict::kNotPackaged);
    const auto found = kept.find(KeyOf(module.path, check.file));
    if (found == kept.end()) return;
    check.file.sum = found->second->sum;
    // The kept sum depends on the file alone and outlives a change of the database. The kept
    // verdict also depends on the recorded sum, so it needs the same database.
    if (!sameDatabase || !found->second->verdictKnown) return;
    verdict.expected = found->second->expected;
    verdict.actual = check.file.sum;
    decide(found->second->verdict);
}

// Step two: the sums the packages recorded for the modules not decided yet, read once a package:
// its md5sums file (name:arch.md5sums for a package of several architectures, else
// name.md5sums), or for a path it lacks, the package's conffiles in the status file.
class PackageSumReader {
public:
    explicit PackageSumReader(std::string root) : root_(std::move(root)) {}

    // Sets expected for modules of one package. A module without a recorded sum gets an empty one,
    // which Finish turns into "not packaged".
    void Read(const PackageRecord& owner, const std::vector<ModuleVerdict*>& modules) {
        std::unordered_set<std::string> wanted;
        for (const ModuleVerdict* m : modules) {
            wanted.insert(m->path);
            // The package may list the file under the alias of its path, so both spellings are
            // asked for. FindSum tries them in the same order.
            if (std::string alias = MergedUsrAlias(m->path); !alias.empty())
                wanted.insert(std::move(alias));
        }
        PathSums sums = Md5SumsOf(Md5SumsText(owner), wanted);
        // The status file is needed only when some module has no md5sums entry. merge leaves keys
        // already in sums alone, so an md5sums entry wins over a conffile entry for the same path.
        if (std::any_of(modules.begin(), modules.end(),
                        [&](const ModuleVerdict* m) { return FindSum(sums, m->path).empty(); }))
            sums.merge(ConffileSumsOf(Status(), owner.name, owner.architecture, wanted));
        for (ModuleVerdict* m : modules) m->expected = FindSum(sums, m->path);
    }

private:
    static std::string FindSum(const PathSums& sums, const std::string& path) {
        auto found = sums.find(path);
        if (found == sums.end()) found = sums.find(MergedUsrAlias(path));
        return found == sums.end() ? std::string() : found->second;
    }

    std::string Md5SumsText(const PackageRecord& owner) const {
        std::string text;
        const std::string info = root_ + "/info/" + owner.name;
        if (!owner.architecture.empty() &&
            ReadDatabaseFile(info + ":" + owner.architecture + ".md5sums",
                             PackageIndex::kMaxFileBytes, text))
            return text;
        ReadDatabaseFile(info + ".md5sums", PackageIndex::kMaxFileBytes, text);
        return text;
    }

    const std::string& Status() {
        if (!statusRead_) ReadDatabaseFile(root_ + "/status", PackageIndex::kMaxFileBytes, status_);
        // Set even when the read failed, so that the file is not tried again for each further
        // package.
        statusRead_ = true;
        return status_;
    }

    std::string root_;
    std::string status_;
    bool statusRead_ = false;
};

void ReadPackageSums(const std::string& root, std::vector<ModuleVerdict>& verdicts,
                     const std::vector<Check>& checks) {
    // Start decides the modules without an owner, so no key here is null and Read can take a
    // reference. The pointers into verdicts hold only while that vector is not resized.
    std::map<const PackageRecord*, std::vector<ModuleVerdict*>> byOwner;
    for (size_t i = 0; i < checks.size(); ++i)
        if (!checks[i].decided) byOwner[checks[i].owner].push_back(&verdicts[i]);
    PackageSumReader reader(root);
    for (const auto& [owner, modules] : byOwner) reader.Read(*owner, modules);
}

bool Stopped(const VerifySettings& settings) {
    // Relaxed order is enough, because no other data is read on the strength of this flag.
    return settings.stop != nullptr && settings.stop->load(std::memory_order_relaxed);
}

// Step three: the files whose sum is wanted and not kept, read on the walk's pool.
bool ReadSums(const std::vector<ModuleInfo>& modules, const std::vector<ModuleVerdict>& verdicts,
              std::vector<Check>& checks, const VerifySettings& settings) {
    // Without a recorded sum there is nothing to compare, and a kept sum makes reading needless,
    // so neither kind of file is read.
    std::vector<size_t> reads;
    for (size_t i = 0; i < checks.size(); ++i)
        if (!checks[i].decided && !verdicts[i].expected.empty() && checks[i].file.sum.empty())
            reads.push_back(i);
    if (reads.empty()) return false;
    ReadBudget budget(settings.budget);
    // hardware_concurrency may return 0, hence the minimum of one. With 8 cores and 3 files, 3
    // workers run.
    const unsigned cores = settings.threads != 0
                               ? settings.threads
                               : std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = static_cast<unsigned>(std::min<size_t>(cores, reads.size()));
    std::atomic<size_t> next{0};
    WalkPool::Instance().Run(workers, [&](unsigned) {
        // Each next++ hands out a different position, so the workers write to different elements
        // of checks and need no lock. The stop flag is polled before each file.
        for (size_t k = next++; k < reads.size() && !Stopped(settings); k = next++) {
            const size_t i = reads[k];
            checks[i].file = ReadFileSum(modules[i].factsPath, budget);
        }
    });
    return true;
}

// Step four: each verdict from the sums.
void Finish(const ModuleInfo& module, ModuleVerdict& verdict, Check& check) {
    if (check.decided) return;
    check.decided = true;
    verdict.actual = check.file.sum;
    verdict.reason = check.file.reason;
    // Tested first because ReadSums skips these files, so an empty actual sum is no sign of a
    // problem here.
    if (verdict.expected.empty()) {
        verdict.verdict = Verdict::kNotPackaged;
    } else if (!check.file.reason.empty()) {
        verdict.verdict = Verdict::kUnreadable;
    } else if (!module.kernelModule && check.file.ino != module.ino) {
        // The file at the path was exchanged between Start and the reading, so this sum is not
        // that of the loaded file.
        verdict.verdict = Verdict::kReplaced;
    } else {
        verdict.verdict =
            verdict.actual == verdict.expected ? Verdict::kVerified : Verdict::kModified;
    }
}

// The file of sums of this check: each module whose file was summed.
ModuleSums SumsOfCheck(const std::string& database, const std::vector<ModuleVerdict>& verdicts,
                       const std::vector<Check>& checks) {
    ModuleSums sums;
    sums.database = database;
    for (size_t i = 0; i < checks.size(); ++i) {
        const FileSum& file = checks[i].file;
        const ModuleVerdict& v = verdicts[i];
        // ParseEntry refuses verdict digits above 2, and a single refused line makes the whole
        // file of sums invalid, so replaced and unreadable files must stay out.
        if (file.sum.empty() || !file.reason.empty() || v.verdict == Verdict::kReplaced) continue;
        // The values are positional and must follow the order of SumEntry's members.
        sums.entries.push_back({file.dev, file.ino, file.size, file.mtimeNs, file.ctimeNs, file.sum,
                                true, v.verdict, v.expected, v.package, v.path});
    }
    return sums;
}

// The kept sums of files that a check of a few modules did not look at, so that they stay for the
// next check of the whole list; their verdicts stay known only while the database is the same.
void KeepOtherSums(const ModuleSums& cached, bool sameDatabase, ModuleSums& sums) {
    std::unordered_set<std::string> checked;
    // Holds the paths that gave an entry in this check. A path checked without one, such as a
    // replaced file, carries its old line over, and the identity in the key decides whether that
    // line matches again.
    for (const SumEntry& e : sums.entries) checked.insert(e.path);
    for (const SumEntry& e : cached.entries) {
        // ParseModuleSums refuses a file with more entries than this, so the surplus is dropped
        // rather than the whole file lost.
        if (sums.entries.size() >= kMaxSumEntries) break;
        if (checked.contains(e.path)) continue;
        SumEntry& copy = sums.entries.emplace_back(e);
        // An unknown verdict is written as "-". The next check then reuses the sum and compares it
        // with the newly read expected one.
        copy.verdictKnown = copy.verdictKnown && sameDatabase;
    }
}

}  // namespace

std::string_view VerdictWord(Verdict verdict) {
    // Indexed by the enum's value, so the words must stay in the order of Verdict.
    static constexpr std::string_view kWords[] = {"verified", "modified", "not packaged",
                                                  "replaced", "unreadable"};
    return kWords[static_cast<size_t>(verdict)];
}

VerdictCounts CountVerdicts(const std::vector<ModuleVerdict>& verdicts) {
    VerdictCounts counts;
    for (const ModuleVerdict& v : verdicts) ++counts.of[static_cast<size_t>(v.verdict)];
    return counts;
}

// Appends to sums without clearing it and may leave part of the file there on failure, so the
// caller passes an empty value and discards it on false.
bool ParseModuleSums(std::string_view text, ModuleSums& sums) {
    if (text.size() > kMaxSumFileBytes || !text.starts_with(kSumsHeading)) return false;
    size_t line = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;  // a file cut short
        const std::string_view one = text.substr(0, end);
        text.remove_prefix(end + 1);
        // The test raises the counter, so the second line, the database's, is seen below as 2.
        if (line++ == 0) continue;
        if (line == 2) {
            if (!one.starts_with(kDatabaseField)) return false;
            sums.database = one.substr(kDatabaseField.size());
            continue;
        }
        if (sums.entries.size() >= kMaxSumEntries) return false;
        if (!ParseEntry(one, sums.entries.emplace_back())) return false;
    }
    // A heading without a database line is not accepted.
    return line >= 2;
}

std::string ModuleSumsText(const ModuleSums& sums) {
    std::string text =
        std::string(kSumsHeading) + "\n" + std::string(kDatabaseField) + sums.database + "\n";
    for (const SumEntry& e : sums.entries) {
        const std::string verdict =
            e.verdictKnown ? std::to_string(static_cast<int>(e.verdict)) : std::string("-");
        // The sum goes out unescaped because the parser demands exactly 32 characters there, while
        // an empty expected or package becomes "-".
        text += std::to_string(e.dev) + ' ' + std::to_string(e.ino) + ' ' + std::to_string(e.size) +
                ' ' + std::to_string(e.mtimeNs) + ' ' + std::to_string(e.ctimeNs) + ' ' + e.sum +
                ' ' + verdict + ' ' + Escaped(e.expected) + ' ' + Escaped(e.package) + ' ' +
                Escaped(e.path) + '\n';
    }
    return text;
}

std::vector<ModuleVerdict> VerifyModules(const std::vector<ModuleInfo>& modules,
                                         const VerifySettings& settings) {
    // Held for the whole call, because the checks point at the index's package records.
    const std::shared_ptr<const PackageIndex> index = CurrentPackageIndex();
    const std::string root = PackageDatabase(), folder = PackageCacheFolder();
    const std::string database = DatabaseText(index->stamp, root);
    // The map below points into these entries, so cached must stay unchanged while it is in use.
    const ModuleSums cached = ReadCachedSums(folder);
    std::unordered_map<std::string, const SumEntry*> kept;
    for (const SumEntry& e : cached.entries)
        kept.emplace(EntryKey(e.path, e.dev, e.ino, e.size, e.mtimeNs, e.ctimeNs), &e);
    const bool sameDatabase = cached.database == database;

    std::vector<ModuleVerdict> verdicts(modules.size());
    std::vector<Check> checks(modules.size());
    for (size_t i = 0; i < modules.size(); ++i)
        Start(modules[i], *index, kept, sameDatabase, verdicts[i], checks[i]);
    ReadPackageSums(root, verdicts, checks);
    const bool read = ReadSums(modules, verdicts, checks, settings);
    // Must come before Finish: a file left unread has an empty actual sum, which would compare
    // unequal and be reported as modified.
    if (Stopped(settings)) return {};
    for (size_t i = 0; i < modules.size(); ++i) Finish(modules[i], verdicts[i], checks[i]);
    // With nothing read, the sums all came from the cache. A changed database still forces a
    // rewrite, so that the identity line and the verdicts belong together.
    if (!read && sameDatabase) return verdicts;
    ModuleSums sums = SumsOfCheck(database, verdicts, checks);
    if (settings.keepOthers) KeepOtherSums(cached, sameDatabase, sums);
    WriteCacheFile(folder, kModuleSumsName, ModuleSumsText(sums));
    return verdicts;
}

}  // namespace kv
