#pragma once
// Which Debian package owns a file, and that package's version: an index of the package
// database (<root>/info/*.list for the owners, <root>/status for the versions, <root>/diversions)
// built once and asked per module.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileStamp.h"

namespace kv {

class PackageCacheTable;  // PackageCache.h

inline constexpr const char* kPackageDatabase = "/var/lib/dpkg";

struct PackageRecord {
    std::string name;  // "libc6"
    std::string version;
    std::string architecture;
};

// The package index. Keys are views into the list files' text, which the index keeps.
// How a package is named in reports: "libssl3:amd64", or its bare name without an architecture.
std::string PackageKey(const PackageRecord& record);

// The other spelling of a path on a merged-/usr system: "/usr/lib/x" for "/lib/x" and the other
// way round, for bin, sbin and the lib folders; empty for any other path.
std::string MergedUsrAlias(std::string_view path);

// Reads a file of the database up to maxBytes into text: opened without waiting and without
// following a link, and read only when it is a regular file; false when it is not one or cannot
// be opened.
bool ReadDatabaseFile(const std::string& path, size_t maxBytes, std::string& text);

// Diverted paths and their packages, found by a view of a path without a copy of it.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using DivertedPaths = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

class PackageIndex {
public:
    // Bounds on what one index reads: a database beyond them is read up to them.
    static constexpr size_t kMaxFileBytes = 64u << 20;    // one list file, status, diversions
    static constexpr size_t kMaxTotalBytes = 512u << 20;  // every list file together
    static constexpr size_t kMaxListFiles = 200000;

    // Reads the database under root; a missing or unreadable database gives an empty index.
    static std::shared_ptr<const PackageIndex> Build(const std::string& root);
    // The packages and versions of the status file alone, without the owners of files.
    static std::shared_ptr<const PackageIndex> BuildStatus(const std::string& root);

    // The parts of a build, over bytes already read (the fuzz target feeds these).
    void AddStatus(std::string_view text);
    // The list of the package named by a list file's name without ".list" ("libc6:amd64").
    void AddList(std::string_view listName, std::string text);
    void AddDiversions(std::string_view text);

    // The package that owns path, nullptr for a file of no package or a diverted one (unless the
    // diverting package lists that path itself: its own file stays in place, as /usr/bin/perf
    // of linux-perf). A path
    // under /usr/bin, /usr/sbin or /usr/lib* also matches its package's /bin, /sbin or /lib* entry
    // and the other way round, as merged-/usr systems map one and list the other.
    const PackageRecord* Owner(std::string_view path) const;
    // The owner's version, or empty.
    std::string_view VersionOf(std::string_view path) const;

    // The installed packages whose names begin with prefix ("linux-image-"), in no order.
    std::vector<const PackageRecord*> PackagesNamedFrom(std::string_view prefix) const;

    size_t PathCount() const;
    bool Empty() const { return PathCount() == 0; }

    // The database's identity when the index was read: dpkg renames a new status file into place
    // and new list files into the info folder on every change, and dpkg-divert the diversions.
    struct Stamp {
        FileStamp status;
        FileStamp info;
        FileStamp diversions;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp DatabaseStamp(const std::string& root);
    Stamp stamp;

    // What a cache file keeps of an index (PackageCache.h): the packages, the diverted paths and
    // each owned path with its package's place in Packages(), in no order.
    const std::vector<PackageRecord>& Packages() const { return packages_; }
    const DivertedPaths& Diverted() const { return diverted_; }
    template <typename Each>
    void ForEachPath(Each each) const {
        for (const Shard& shard : shards_)
            for (const Slot& slot : shard.table)
                if (slot.text != nullptr)
                    each(std::string_view(slot.text, slot.size), slot.package);
    }
    // An index over a cache file's table of paths, whose packages are packages.
    PackageIndex(std::vector<PackageRecord> packages, DivertedPaths diverted,
                 std::unique_ptr<const PackageCacheTable> table);
    PackageIndex();
    ~PackageIndex();

private:
    bool ReadStatus(const std::string& root);
    const PackageRecord* Find(std::string_view path) const;
    const PackageRecord* Listed(std::string_view path) const;  // the package whose list has path
    uint32_t PackageFor(std::string_view listName);
    // The list files of an info folder (a descriptor), read and indexed by several workers.
    void AddListFolder(int dir, const std::vector<std::string>& listFiles);
    template <typename Body>
    static void RunWorkers(unsigned workers, Body body);

    // The owners: open-addressing tables of views into the list files' text, one a shard of the
    // hash's top bits so that a build fills them in parallel. A table's size is a power of two,
    // at most three quarters full; an empty slot has no text.
    struct Slot {
        const char* text = nullptr;
        uint32_t size = 0;
        uint32_t package = 0;
        uint64_t hash = 0;
    };
    struct Shard {
        std::vector<Slot> table;
        size_t used = 0;
        void Reserve(size_t paths);
        // The first package to list a path keeps it; a later one gets the slot kept.
        Slot* Insert(const Slot& entry);
        const Slot* Find(uint64_t hash, std::string_view path) const;
    };
    static Slot MakeSlot(std::string_view path, uint32_t package);
    static constexpr int kShardBits = 4;
    static size_t ShardOf(uint64_t hash) { return hash >> (64 - kShardBits); }

    struct ListText {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        std::string_view View() const { return {bytes.get(), size}; }
    };
    std::vector<ListText> texts_;  // the list files' bytes, never moved
    std::vector<PackageRecord> packages_;
    std::unordered_map<std::string, uint32_t> packageIds_;  // "name" and "name:arch"
    Shard shards_[1 << kShardBits];
    // Where a path listed by several packages is diverted by one of them, that one keeps it.
    void KeepDiverter(Slot* kept, const Slot& entry) const;
    // The diverted paths: the path a diversion moves, with the package that diverts it, and where
    // it moves it to, with no package.
    DivertedPaths diverted_;
    std::unique_ptr<const PackageCacheTable> cached_;  // the paths, when read from a cache
};

// The program's index. StartPackageIndex starts a worker that gets it (at program start, so
// that the first list build finds it ready): from the cache file when that holds the database as
// it is now, else built from the database and kept in a new cache file for the next run.
// CurrentPackageIndex waits for that worker, and gets the index again when the database has
// changed since. FinishPackageIndex waits for the worker to end, so that a cache file it is
// writing is whole before the program leaves without its statics' destructors. Thread-safe.
// Tests: the database's root and the cache's folder ("" for none); by default kPackageDatabase
// and DefaultPackageCacheFolder().
void SetPackageDatabase(const std::string& root, const std::string& cacheFolder = "");
std::string PackageDatabase();
std::string PackageCacheFolder();
void StartPackageIndex();
std::shared_ptr<const PackageIndex> CurrentPackageIndex();
void FinishPackageIndex();

}  // namespace kv
