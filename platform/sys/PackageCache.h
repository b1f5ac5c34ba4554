#pragma once
// The package index kept between runs: one file in the user's cache folder that holds an index's
// packages, diverted paths and owned paths, so that a run whose database is unchanged reads what
// its lookups need instead of every list file of the database.
//
// The file is bytes in the machine's own order: a header (a magic, the format's version, a
// checksum, the file's size, the database's identity, six sections), then the sections:
//   strings      every text the other sections name by (offset, size): first the database's
//                root, the packages' texts and the diverted paths (the header's head), then each
//                folder followed by the names of its files
//   packages     name, version, architecture
//   directories  a folder's text, the size of the names after it, its files' range in files
//   slots        an open-addressing table of folders (PathHash of the folder's text), at most
//                half full and no run of used slots longer than 32: the top half of the hash and
//                1 + its directory's place, 0 for none
//   files        a file name (at most 255 bytes) and its package, sorted by name in each folder
//   diverted     the diverted paths, each with the package that diverts it ("" for none)
// Opening reads the header, the head of the strings, the packages, the diverted paths and the
// slots; a lookup reads the directory of its folder and that folder's files and names once. The
// file is read, not mapped: the kernel maps a file's pages in large blocks, so that a mapping of
// a few scattered entries would cost as much memory as the whole file.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "PackageIndex.h"

namespace kv {

inline constexpr const char* kPackageCacheName = "package-index";

// "/var/cache/kelvane" for root; for another user $XDG_CACHE_HOME/kelvane, by default
// ~/.cache/kelvane; "" when there is no home to keep it in.
std::string DefaultPackageCacheFolder();

// The index of the database under root: from folder's cache file when that holds the database
// as it is now, else built from the database and written as folder's new cache file. An empty
// folder keeps no cache.
std::shared_ptr<const PackageIndex> LoadPackageIndex(const std::string& root,
                                                     const std::string& folder);

// Writes index, the database under root, as folder's cache file: a new file in the folder renamed
// over the old one. The folder is made when missing (with its parents, private to the user); a
// folder that is not the user's own, or that others may write, is not used. False when no file
// was written.
bool WritePackageCache(const PackageIndex& index, const std::string& root,
                       const std::string& folder);

// The cache files of a folder, the package index's and others kept beside it. Open gives a
// descriptor of folder's file name for reading when it is a regular file of the reader or of root
// that others may not write (its facts in st), else -1. Write makes the folder as
// WritePackageCache says and puts bytes in the file's place whole or not at all.
int OpenCacheFile(const std::string& folder, const char* name, struct stat& st);
bool WriteCacheFile(const std::string& folder, const char* name, std::string_view bytes);

// The index of folder's cache file when it holds the database under root as stamp says it is now;
// nullptr for a missing, stale, truncated or corrupt file, one that is no regular file, or one
// owned by another user than the reader and root or that others may write.
std::shared_ptr<const PackageIndex> ReadPackageCache(const std::string& folder,
                                                     const std::string& root,
                                                     const PackageIndex::Stamp& stamp);

// The layer below, over bytes (the fuzz target's): a cache file's bytes for index, and the index
// those bytes hold (every check of ReadPackageCache but the file's owner).
std::string PackageCacheBytes(const PackageIndex& index, const std::string& root);
std::shared_ptr<const PackageIndex> PackageIndexFromCache(std::string bytes,
                                                          const std::string& root,
                                                          const PackageIndex::Stamp& stamp);
// The checksum of a cache file's bytes, kept at kPackageCacheChecksumAt; it covers every byte
// after itself.
inline constexpr size_t kPackageCacheChecksumAt = 16;
uint64_t PackageCacheChecksum(std::string_view bytes);

// A 64-bit hash of text's bytes, 8 at a time; seed picks one of a family of them.
uint64_t PathHash(std::string_view text, uint64_t seed);

// The paths of a cache file, read as lookups need them. Thread-safe.
class PackageCacheTable {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    // The package (its place in the file's packages) that owns path, or kNone.
    uint32_t Find(std::string_view path) const;
    size_t FileCount() const { return files_.count; }

    // Over an open file of size bytes (closed with the table), or over bytes of its own.
    PackageCacheTable(int fd, uint64_t size);
    explicit PackageCacheTable(std::string bytes);
    ~PackageCacheTable();
    PackageCacheTable(const PackageCacheTable&) = delete;
    PackageCacheTable& operator=(const PackageCacheTable&) = delete;

    // The packages and diverted paths of the file, and its sections checked against its size;
    // nullptr when the bytes are no cache of the database under root as stamp says.
    static std::shared_ptr<const PackageIndex> Open(std::unique_ptr<PackageCacheTable> table,
                                                    const std::string& root,
                                                    const PackageIndex::Stamp& stamp);

private:
    struct Section {
        uint64_t offset = 0;
        uint64_t count = 0;
    };
    // A folder's text, its names and its files as read from the file; empty when they are not
    // what its directory says.
    struct Folder {
        std::string text;
        std::string names;
        uint64_t namesAt = 0;  // the strings' offset of names
        std::string files;     // its records of the files section
        // Its files by name: an open-addressing table at most half full, a slot the top half of
        // the name's hash << 32 | 1 + the file's place, 0 for none.
        std::vector<uint64_t> table;
    };
    bool Read(uint64_t offset, uint64_t size, void* out) const;  // false when outside the file
    bool Fits(const Section& section, size_t recordSize) const;
    bool ReadRecords(const Section& section, size_t recordSize, std::string& out) const;
    bool ReadPackages(std::string_view head, std::vector<PackageRecord>& packages) const;
    bool ReadDiverted(std::string_view head, DivertedPaths& diverted) const;
    const Folder& FolderAt(uint32_t directory) const;  // with the lock held
    Folder ReadFolder(uint32_t directory) const;
    bool SlotsValid() const;  // the folder table as a writer of ours makes it
    // Each folder's files right after the folder before's and every file in one folder, so that
    // the folders read hold no more than the file's files.
    bool DirectoriesValid() const;
    static bool IndexNames(Folder& folder);  // false when a name lies outside folder's names
    static std::string_view NameOf(const Folder& folder, uint32_t file);
    static uint32_t FindFile(const Folder& folder, std::string_view name);

    int fd_ = -1;
    std::string own_;
    uint64_t size_ = 0;
    Section strings_, packages_, directories_, slots_, files_, diverted_;
    std::string slotBytes_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<uint32_t, Folder> folders_;
};

}  // namespace kv
