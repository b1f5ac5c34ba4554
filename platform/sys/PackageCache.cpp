#include "PackageCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "FileSave.h"

namespace kv {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'P', 'K', 'G', 'I', 'D', 'X'};
constexpr uint32_t kVersion = 3;
// Far above a real database's cache (a few MB for 130,000 paths): a larger file is no cache of
// ours, and a reader's work stays within this.
constexpr uint64_t kMaxCacheBytes = 256u << 20;
constexpr size_t kMaxName = 255;     // a file name's longest, so that its size fits a byte
constexpr size_t kMaxFolder = 4096;  // a folder's longest path
constexpr uint32_t kMaxPackages = 1u << 24;
constexpr uint64_t kFolderSeed = 0x6B76666F6C646572ull;
// The folder table holds n folders in kTableBase(n) slots or in up to kMaxTableGrowth doublings
// of it, so that it is at most half full; each run of used slots is at most kMaxProbeRun long, so
// that a lookup probes at most kMaxProbeRun + 1 slots. A table that breaks either is no cache of
// ours: a reader rebuilds it rather than search it.
constexpr uint64_t kMaxProbeRun = 32;
constexpr int kMaxTableGrowth = 3;
uint64_t TableBase(uint64_t folders) {
    return std::bit_ceil(std::max<uint64_t>(16, folders * 2));
}

struct TextRef {
    uint32_t offset = 0;
    uint32_t size = 0;
};
struct PackageEntry {
    TextRef name, version, architecture;
};
struct DirectoryEntry {
    TextRef text;
    uint32_t namesSize = 0;  // the bytes of its files' names, right after its text
    uint32_t firstFile = 0;
    uint32_t fileCount = 0;
};
struct Slot {
    uint32_t tag = 0;        // the top half of the folder's hash
    uint32_t directory = 0;  // 1 + its place, 0 for an empty slot
};
struct DivertedEntry {
    TextRef path, package;
};
struct FileEntry {
    uint32_t nameOffset = 0;
    uint32_t packageAndSize = 0;  // the package's place << 8 | the name's size
};

enum SectionId { kStrings, kPackages, kDirectories, kSlots, kFiles, kDiverted, kSections };

struct Header {
    char magic[8];
    uint32_t version;
    uint32_t headerSize;
    uint64_t checksum;  // at kPackageCacheChecksumAt
    uint64_t fileSize;
    uint64_t stamps[3][6];  // status, info, diversions: dev, ino, size, mtime, ctime, present
    uint64_t rootOffset, rootSize;
    uint64_t headSize;  // the strings of the root, the packages and the diverted paths
    uint64_t sections[kSections][2];  // offset, count
};
static_assert(offsetof(Header, checksum) == kPackageCacheChecksumAt);

void PutStamp(const FileStamp& file, uint64_t* out) {
    const uint64_t values[6] = {file.dev,
                                file.ino,
                                static_cast<uint64_t>(file.size),
                                static_cast<uint64_t>(file.mtimeNs),
                                static_cast<uint64_t>(file.ctimeNs),
                                file.present ? 1u : 0u};
    std::copy(std::begin(values), std::end(values), out);
}

void PutStamps(const PackageIndex::Stamp& stamp, uint64_t (&out)[3][6]) {
    PutStamp(stamp.status, out[0]);
    PutStamp(stamp.info, out[1]);
    PutStamp(stamp.diversions, out[2]);
}

// The header of a file of size bytes that holds the database as stamp says it is now.
bool HeaderMatches(const Header& header, uint64_t size, const PackageIndex::Stamp& stamp) {
    uint64_t stamps[3][6];
    PutStamps(stamp, stamps);
    return std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.version == kVersion &&
           header.headerSize == sizeof(Header) && header.fileSize == size &&
           std::memcmp(header.stamps, stamps, sizeof stamps) == 0;
}

// A streamed 64-bit checksum: four lanes of 8-byte words, then the tail and the length.
class Checksum {
public:
    void Add(const char* data, size_t size) {
        total_ += size;
        if (pendingSize_ > 0) {
            const size_t take = std::min(size, sizeof pending_ - pendingSize_);
            std::memcpy(pending_ + pendingSize_, data, take);
            pendingSize_ += take;
            data += take;
            size -= take;
            if (pendingSize_ < sizeof pending_) return;
            Block(pending_);
            pendingSize_ = 0;
        }
        for (; size >= sizeof pending_; data += sizeof pending_, size -= sizeof pending_)
            Block(data);
        std::memcpy(pending_, data, size);
        pendingSize_ = size;
    }

    uint64_t Value() const {
        uint64_t h = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
                     std::rotl(lanes_[3], 18);
        for (size_t i = 0; i < pendingSize_; ++i)
            h = std::rotl(h ^ static_cast<unsigned char>(pending_[i]), 11) * kPrime1;
        h ^= total_;
        h ^= h >> 33;
        h *= kPrime2;
        h ^= h >> 29;
        h *= kPrime3;
        return h ^ (h >> 32);
    }

private:
    static constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
    static constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
    static constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

    void Block(const char* block) {
        for (int lane = 0; lane < 4; ++lane) {
            uint64_t word;
            std::memcpy(&word, block + lane * 8, 8);
            lanes_[lane] = std::rotl(lanes_[lane] + word * kPrime2, 31) * kPrime1;
        }
    }

    uint64_t lanes_[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    char pending_[32];
    size_t pendingSize_ = 0;
    uint64_t total_ = 0;
};

}  // namespace

uint64_t PathHash(std::string_view text, uint64_t seed) {
    constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h = seed ^ (text.size() * kPrime1);
    const char* at = text.data();
    size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        h = std::rotl((h ^ word) * kPrime1, 29) * kPrime2;
    }
    // The last bytes: the text's last 8 (overlapping the words before), or a short text whole.
    if (left > 0) {
        uint64_t word = 0;
        if (text.size() >= 8)
            std::memcpy(&word, text.data() + text.size() - 8, 8);
        else
            for (size_t i = 0; i < left; ++i)
                word |= uint64_t{static_cast<unsigned char>(at[i])} << 8 * i;
        h = std::rotl((h ^ word) * kPrime1, 29) * kPrime2;
    }
    // Every bit of the state into the low ones, which pick a slot, and the high ones, the tag.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

namespace {

// The seed of the tables of names made in memory: unknown to whoever wrote the file, so that its
// names cannot be chosen to fall on one slot.
uint64_t NameSeed() {
    static const uint64_t seed = [] {
        std::random_device random;
        return uint64_t{random()} << 32 ^ random();
    }();
    return seed;
}

// The folder table's hash, the same in every build of the program.
uint64_t FolderHash(std::string_view folder) {
    return PathHash(folder, kFolderSeed);
}

// The texts of a cache file being made, and where each went.
struct Strings {
    std::string bytes;
    TextRef Add(std::string_view text) {
        const TextRef ref{static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(text.size())};
        bytes.append(text);
        return ref;
    }
};

struct OwnedPath {
    std::string_view folder, name;
    uint32_t package;
};

// The index's paths split into folder and name, each folder's together and sorted by name (the
// folders in no order); a path without a folder, or whose name no file system allows, is left
// out: no module has it.
std::vector<OwnedPath> SortedPaths(const PackageIndex& index) {
    std::unordered_map<std::string_view, std::vector<OwnedPath>> folders;
    index.ForEachPath([&](std::string_view path, uint32_t package) {
        const size_t slash = path.rfind('/');
        if (slash == std::string_view::npos) return;
        const std::string_view name = path.substr(slash + 1);
        if (name.empty() || name.size() > kMaxName) return;
        folders[path.substr(0, slash)].push_back({path.substr(0, slash), name, package});
    });
    std::vector<OwnedPath> paths;
    paths.reserve(index.PathCount());
    for (auto& [folder, files] : folders) {
        std::sort(files.begin(), files.end(),
                  [](const OwnedPath& a, const OwnedPath& b) { return a.name < b.name; });
        paths.insert(paths.end(), files.begin(), files.end());
    }
    return paths;
}

// The folders and files sections of paths sorted as SortedPaths sorts them, and the table of
// folders.
struct PathSections {
    std::vector<DirectoryEntry> directories;
    std::vector<FileEntry> files;
    std::vector<Slot> slots;
};

// The longest run of used slots, counted across the table's end to its start; the table's size
// when no slot is empty.
template <typename Used>
uint64_t LongestRun(uint64_t slots, Used used) {
    uint64_t longest = 0, run = 0, leading = 0;
    for (uint64_t at = 0; at < slots; ++at) {
        run = used(at) ? run + 1 : 0;
        if (run == at + 1) leading = run;
        longest = std::max(longest, run);
    }
    return leading == slots ? slots : std::max(longest, run + leading);
}

// The folders of hashes placed in a table of size slots; empty when a run of it would be longer
// than a reader accepts.
std::vector<Slot> FolderTable(const std::vector<uint64_t>& hashes, uint64_t size) {
    std::vector<Slot> slots(size);
    const uint64_t mask = size - 1;
    for (size_t d = 0; d < hashes.size(); ++d) {
        uint64_t at = hashes[d] & mask;
        while (slots[at].directory != 0) at = (at + 1) & mask;
        slots[at] = {static_cast<uint32_t>(hashes[d] >> 32), static_cast<uint32_t>(d + 1)};
    }
    if (LongestRun(size, [&](uint64_t at) { return slots[at].directory != 0; }) > kMaxProbeRun)
        return {};
    return slots;
}

PathSections MakePathSections(const std::vector<OwnedPath>& paths, Strings& strings) {
    PathSections out;
    std::vector<uint64_t> hashes;
    for (size_t i = 0; i < paths.size(); ++i) {
        const OwnedPath& path = paths[i];
        if (path.folder.size() > kMaxFolder) continue;  // a folder no module lies in
        if (i == 0 || paths[i - 1].folder != path.folder) {
            hashes.push_back(FolderHash(path.folder));
            out.directories.push_back(
                {strings.Add(path.folder), 0, static_cast<uint32_t>(out.files.size()), 0});
        }
        DirectoryEntry& directory = out.directories.back();
        ++directory.fileCount;
        directory.namesSize += static_cast<uint32_t>(path.name.size());
        out.files.push_back({strings.Add(path.name).offset,
                             path.package << 8 | static_cast<uint32_t>(path.name.size())});
    }
    for (int growth = 0; growth <= kMaxTableGrowth && out.slots.empty(); ++growth)
        out.slots = FolderTable(hashes, TableBase(hashes.size()) << growth);
    return out;
}

// Appends a section of count records, aligned to 8 bytes, and notes it in the header.
void AppendSection(std::string& file, Header& header, SectionId id, const void* records,
                   size_t bytes, size_t count) {
    file.resize((file.size() + 7) / 8 * 8, '\0');
    header.sections[id][0] = file.size();
    header.sections[id][1] = count;
    file.append(static_cast<const char*>(records), bytes);
}

template <typename Record>
void AppendRecords(std::string& file, Header& header, SectionId id,
                   const std::vector<Record>& records) {
    AppendSection(file, header, id, records.data(), records.size() * sizeof(Record),
                  records.size());
}

bool TrustedFile(const struct stat& st) {
    return (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool ReadAt(int fd, char* buffer, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = pread(fd, buffer, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// The checksum of a file of size bytes read in pieces, so that checking it costs no memory.
bool FileChecksum(int fd, uint64_t size, uint64_t& value) {
    Checksum sum;
    char buffer[64 * 1024];
    for (uint64_t at = kPackageCacheChecksumAt + 8; at < size;) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, size - at));
        if (!ReadAt(fd, buffer, piece, static_cast<off_t>(at))) return false;
        sum.Add(buffer, piece);
        at += piece;
    }
    value = sum.Value();
    return true;
}

// Makes folder and its missing parents, private to the user; true when it is a folder of the
// user's own that no one else may write.
bool PrepareFolder(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool PlainText(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

std::string DefaultPackageCacheFolder() {
    if (geteuid() == 0) return "/var/cache/kelvane";
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/kelvane";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/kelvane";
    return {};
}

uint64_t PackageCacheChecksum(std::string_view bytes) {
    Checksum sum;
    const size_t from = kPackageCacheChecksumAt + 8;
    if (bytes.size() > from) sum.Add(bytes.data() + from, bytes.size() - from);
    return sum.Value();
}

std::string PackageCacheBytes(const PackageIndex& index, const std::string& root) {
    if (index.Packages().size() >= kMaxPackages) return {};
    Strings strings;
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kVersion;
    header.headerSize = sizeof(Header);
    PutStamps(index.stamp, header.stamps);
    const TextRef rootText = strings.Add(root);
    header.rootOffset = rootText.offset;
    header.rootSize = rootText.size;
    std::vector<PackageEntry> packages;
    for (const PackageRecord& record : index.Packages())
        packages.push_back({strings.Add(record.name), strings.Add(record.version),
                            strings.Add(record.architecture)});
    std::vector<DivertedEntry> diverted;
    for (const auto& [path, package] : index.Diverted())
        diverted.push_back({strings.Add(path), strings.Add(package)});
    header.headSize = strings.bytes.size();
    const PathSections paths = MakePathSections(SortedPaths(index), strings);
    if (strings.bytes.size() > UINT32_MAX || paths.slots.empty()) return {};

    std::string file(sizeof(Header), '\0');
    AppendSection(file, header, kStrings, strings.bytes.data(), strings.bytes.size(),
                  strings.bytes.size());
    AppendRecords(file, header, kPackages, packages);
    AppendRecords(file, header, kDirectories, paths.directories);
    AppendRecords(file, header, kSlots, paths.slots);
    AppendRecords(file, header, kFiles, paths.files);
    AppendRecords(file, header, kDiverted, diverted);
    header.fileSize = file.size();
    std::memcpy(file.data(), &header, sizeof header);
    header.checksum = PackageCacheChecksum(file);
    std::memcpy(file.data(), &header, sizeof header);
    return file;
}

PackageCacheTable::PackageCacheTable(int fd, uint64_t size) : fd_(fd), size_(size) {}

PackageCacheTable::PackageCacheTable(std::string bytes)
    : own_(std::move(bytes)), size_(own_.size()) {}

PackageCacheTable::~PackageCacheTable() {
    if (fd_ >= 0) close(fd_);
}

bool PackageCacheTable::Read(uint64_t offset, uint64_t size, void* out) const {
    if (offset > size_ || size > size_ - offset) return false;
    if (fd_ >= 0) return ReadAt(fd_, static_cast<char*>(out), size, static_cast<off_t>(offset));
    std::memcpy(out, own_.data() + offset, size);
    return true;
}

bool PackageCacheTable::Fits(const Section& section, size_t recordSize) const {
    return section.offset >= sizeof(Header) && section.offset <= size_ &&
           section.count <= (size_ - section.offset) / recordSize;
}

bool PackageCacheTable::ReadRecords(const Section& section, size_t recordSize,
                                    std::string& out) const {
    if (!Fits(section, recordSize)) return false;
    out.resize(section.count * recordSize);
    return Read(section.offset, out.size(), out.data());
}

template <typename Record>
static Record RecordAt(std::string_view records, size_t index) {
    Record record;
    std::memcpy(&record, records.data() + index * sizeof(Record), sizeof(Record));
    return record;
}

// A text of the head of the strings; null data when it lies outside.
static std::string_view HeadText(std::string_view head, const TextRef& ref) {
    if (ref.offset > head.size() || ref.size > head.size() - ref.offset) return {};
    return head.substr(ref.offset, ref.size);
}

// Each package's texts lie in the head and are plain text (they go into rows).
bool PackageCacheTable::ReadPackages(std::string_view head,
                                     std::vector<PackageRecord>& packages) const {
    std::string records;
    if (!ReadRecords(packages_, sizeof(PackageEntry), records)) return false;
    packages.reserve(packages_.count);
    for (size_t i = 0; i < packages_.count; ++i) {
        const auto entry = RecordAt<PackageEntry>(records, i);
        PackageRecord record;
        for (auto [ref, text] : {std::pair{entry.name, &record.name},
                                 {entry.version, &record.version},
                                 {entry.architecture, &record.architecture}}) {
            const std::string_view value = HeadText(head, ref);
            if (value.data() == nullptr || !PlainText(value)) return false;
            *text = value;
        }
        packages.push_back(std::move(record));
    }
    return true;
}

bool PackageCacheTable::ReadDiverted(std::string_view head, DivertedPaths& diverted) const {
    std::string records;
    if (!ReadRecords(diverted_, sizeof(DivertedEntry), records)) return false;
    for (size_t i = 0; i < diverted_.count; ++i) {
        const auto entry = RecordAt<DivertedEntry>(records, i);
        const std::string_view path = HeadText(head, entry.path);
        const std::string_view package = HeadText(head, entry.package);
        if (path.data() == nullptr || package.data() == nullptr) return false;
        diverted.emplace(path, package);
    }
    return true;
}

std::shared_ptr<const PackageIndex> PackageCacheTable::Open(
    std::unique_ptr<PackageCacheTable> table, const std::string& root,
    const PackageIndex::Stamp& stamp) {
    Header header;
    if (!table->Read(0, sizeof header, &header) || !HeaderMatches(header, table->size_, stamp))
        return nullptr;
    Section* sections[kSections] = {&table->strings_, &table->packages_, &table->directories_,
                                    &table->slots_,   &table->files_,    &table->diverted_};
    for (int id = 0; id < kSections; ++id)
        *sections[id] = {header.sections[id][0], header.sections[id][1]};
    std::string head;
    if (!table->Fits(table->strings_, 1) ||
        !table->Fits(table->directories_, sizeof(DirectoryEntry)) ||
        !table->Fits(table->files_, sizeof(FileEntry)) ||
        !table->ReadRecords(table->slots_, sizeof(Slot), table->slotBytes_) ||
        !table->SlotsValid() || !table->DirectoriesValid() ||
        table->packages_.count >= kMaxPackages || header.headSize > table->strings_.count ||
        header.rootOffset > UINT32_MAX || header.rootSize > UINT32_MAX)
        return nullptr;
    head.resize(header.headSize);
    if (!table->Read(table->strings_.offset, head.size(), head.data())) return nullptr;
    const std::string_view rootText = HeadText(
        head, {static_cast<uint32_t>(header.rootOffset), static_cast<uint32_t>(header.rootSize)});
    std::vector<PackageRecord> packages;
    DivertedPaths diverted;
    if (rootText.data() == nullptr || rootText != root || !table->ReadPackages(head, packages) ||
        !table->ReadDiverted(head, diverted))
        return nullptr;
    auto index =
        std::make_shared<PackageIndex>(std::move(packages), std::move(diverted), std::move(table));
    index->stamp = stamp;  // so that the program's index is known current until the next change
    return index;
}

// A folder's directory entry, then its text and names (one read) and its files (another), each
// checked against the file and against what a real folder can hold.
PackageCacheTable::Folder PackageCacheTable::ReadFolder(uint32_t directory) const {
    DirectoryEntry entry;
    if (!Read(directories_.offset + uint64_t{directory} * sizeof entry, sizeof entry, &entry))
        return {};
    const uint64_t textAt = entry.text.offset, block = uint64_t{entry.text.size} + entry.namesSize;
    if (entry.firstFile > files_.count || entry.fileCount > files_.count - entry.firstFile ||
        entry.text.size > kMaxFolder || entry.namesSize > uint64_t{entry.fileCount} * kMaxName ||
        textAt > strings_.count || block > strings_.count - textAt)
        return {};
    std::string bytes(block, '\0');
    Folder folder;
    folder.files.resize(uint64_t{entry.fileCount} * sizeof(FileEntry));
    if (!Read(strings_.offset + textAt, block, bytes.data()) ||
        !Read(files_.offset + uint64_t{entry.firstFile} * sizeof(FileEntry), folder.files.size(),
              folder.files.data()))
        return {};
    folder.text = bytes.substr(0, entry.text.size);
    folder.names = bytes.substr(entry.text.size);
    folder.namesAt = textAt + entry.text.size;
    if (!IndexNames(folder)) return {};
    return folder;
}

const PackageCacheTable::Folder& PackageCacheTable::FolderAt(uint32_t directory) const {
    auto found = folders_.find(directory);
    if (found == folders_.end()) found = folders_.emplace(directory, ReadFolder(directory)).first;
    return found->second;
}

// The directories are read a piece at a time into one small buffer: on a real system they are a
// quarter of a megabyte, whose fresh pages would cost more to fault in than the reads.
bool PackageCacheTable::DirectoriesValid() const {
    if (!Fits(directories_, sizeof(DirectoryEntry))) return false;
    DirectoryEntry piece[1024];
    uint64_t next = 0;
    for (uint64_t d = 0; d < directories_.count;) {
        const uint64_t n = std::min<uint64_t>(std::size(piece), directories_.count - d);
        if (!Read(directories_.offset + d * sizeof(DirectoryEntry), n * sizeof(DirectoryEntry),
                  piece))
            return false;
        for (uint64_t i = 0; i < n; ++i) {
            if (piece[i].firstFile != next) return false;
            next += piece[i].fileCount;
        }
        d += n;
    }
    return next == files_.count;
}

bool PackageCacheTable::SlotsValid() const {
    const uint64_t base = TableBase(directories_.count), count = slots_.count;
    if (!std::has_single_bit(count) || count < base || count > base << kMaxTableGrowth)
        return false;
    uint64_t used = 0;
    for (uint64_t at = 0; at < count; ++at) {
        const uint32_t directory = RecordAt<Slot>(slotBytes_, at).directory;
        if (directory > directories_.count) return false;
        used += directory != 0;
    }
    return used <= count / 2 && LongestRun(count, [&](uint64_t at) {
                                    return RecordAt<Slot>(slotBytes_, at).directory != 0;
                                }) <= kMaxProbeRun;
}

// A path's folder is found in the folder table (a run of at most kMaxProbeRun slots), then its
// name in the folder's table of names.
uint32_t PackageCacheTable::Find(std::string_view path) const {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return kNone;
    const std::string_view folder = path.substr(0, slash), name = path.substr(slash + 1);
    if (name.empty() || name.size() > kMaxName) return kNone;
    const uint64_t hash = FolderHash(folder), mask = slots_.count - 1;
    const auto tag = static_cast<uint32_t>(hash >> 32);
    uint64_t at = hash & mask;
    for (uint64_t probe = 0; probe <= kMaxProbeRun; ++probe, at = (at + 1) & mask) {
        const auto slot = RecordAt<Slot>(slotBytes_, at);
        if (slot.directory == 0) return kNone;
        if (slot.tag != tag) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        const Folder& found = FolderAt(slot.directory - 1);
        if (found.text == folder) return FindFile(found, name);
    }
    return kNone;
}

std::string_view PackageCacheTable::NameOf(const Folder& folder, uint32_t file) {
    const auto entry = RecordAt<FileEntry>(folder.files, file);
    return std::string_view(folder.names)
        .substr(entry.nameOffset - folder.namesAt, entry.packageAndSize & 0xff);
}

bool PackageCacheTable::IndexNames(Folder& folder) {
    const size_t count = folder.files.size() / sizeof(FileEntry);
    folder.table.assign(std::bit_ceil(std::max<size_t>(2, count * 2)), 0);
    const uint64_t mask = folder.table.size() - 1;
    for (size_t file = 0; file < count; ++file) {
        const auto entry = RecordAt<FileEntry>(folder.files, file);
        const uint64_t at = entry.nameOffset - uint64_t{folder.namesAt},
                       size = entry.packageAndSize & 0xff;
        if (entry.nameOffset < folder.namesAt || at > folder.names.size() ||
            size > folder.names.size() - at)
            return false;
        const uint64_t hash = PathHash(NameOf(folder, static_cast<uint32_t>(file)), NameSeed());
        uint64_t slot = hash & mask;
        while (folder.table[slot] != 0) slot = (slot + 1) & mask;
        folder.table[slot] = (hash >> 32 << 32) | (file + 1);
    }
    return true;
}

uint32_t PackageCacheTable::FindFile(const Folder& folder, std::string_view name) {
    if (folder.table.empty()) return kNone;
    const uint64_t hash = PathHash(name, NameSeed()), mask = folder.table.size() - 1;
    for (uint64_t at = hash & mask;; at = (at + 1) & mask) {
        const uint64_t slot = folder.table[at];
        if (slot == 0) return kNone;
        const auto file = static_cast<uint32_t>(slot) - 1;
        if (slot >> 32 == hash >> 32 && NameOf(folder, file) == name)
            return RecordAt<FileEntry>(folder.files, file).packageAndSize >> 8;
    }
}

std::shared_ptr<const PackageIndex> PackageIndexFromCache(std::string bytes,
                                                          const std::string& root,
                                                          const PackageIndex::Stamp& stamp) {
    uint64_t checksum = 0;
    if (bytes.size() < sizeof(Header)) return nullptr;
    std::memcpy(&checksum, bytes.data() + kPackageCacheChecksumAt, sizeof checksum);
    if (checksum != PackageCacheChecksum(bytes)) return nullptr;
    return PackageCacheTable::Open(std::make_unique<PackageCacheTable>(std::move(bytes)), root,
                                   stamp);
}

std::shared_ptr<const PackageIndex> ReadPackageCache(const std::string& folder,
                                                     const std::string& root,
                                                     const PackageIndex::Stamp& stamp) {
    struct stat st;
    const int fd = OpenCacheFile(folder, kPackageCacheName, st);
    if (fd < 0) return nullptr;
    Header header;
    uint64_t checksum = 0;
    // The header first, so that a stale cache is known without reading the rest.
    if (st.st_size < static_cast<off_t>(sizeof header) ||
        static_cast<uint64_t>(st.st_size) > kMaxCacheBytes ||
        !ReadAt(fd, reinterpret_cast<char*>(&header), sizeof header, 0) ||
        !HeaderMatches(header, static_cast<uint64_t>(st.st_size), stamp) ||
        !FileChecksum(fd, static_cast<uint64_t>(st.st_size), checksum) ||
        checksum != header.checksum) {
        close(fd);
        return nullptr;
    }
    return PackageCacheTable::Open(
        std::make_unique<PackageCacheTable>(fd, static_cast<uint64_t>(st.st_size)), root, stamp);
}

bool WritePackageCache(const PackageIndex& index, const std::string& root,
                       const std::string& folder) {
    const std::string bytes = PackageCacheBytes(index, root);
    return !bytes.empty() && WriteCacheFile(folder, kPackageCacheName, bytes);
}

int OpenCacheFile(const std::string& folder, const char* name, struct stat& st) {
    if (folder.empty()) return -1;
    const std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !TrustedFile(st)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool WriteCacheFile(const std::string& folder, const char* name, std::string_view bytes) {
    if (folder.empty() || !PrepareFolder(folder)) return false;
    const std::string path = folder + "/" + name;
    // Anything in the cache's place but this user's own cache file (a symbolic link, a FIFO,
    // another user's file, a file with other names) is replaced, not followed or written into.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
        !(S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid()))
        unlink(path.c_str());
    FileSave save(path);
    // Readable by all, writable by the user alone whatever the umask: a reader refuses a cache
    // that others may write.
    return save.Open() && save.Write(bytes) && save.Commit() && chmod(path.c_str(), 0644) == 0;
}

std::shared_ptr<const PackageIndex> LoadPackageIndex(const std::string& root,
                                                     const std::string& folder) {
    const PackageIndex::Stamp stamp = PackageIndex::DatabaseStamp(root);
    if (!folder.empty() && stamp.status.present)
        if (std::shared_ptr<const PackageIndex> cached = ReadPackageCache(folder, root, stamp))
            return cached;
    std::shared_ptr<const PackageIndex> index = PackageIndex::Build(root);
    if (!folder.empty() && index->stamp.status.present) WritePackageCache(*index, root, folder);
    return index;
}

}  // namespace kv
