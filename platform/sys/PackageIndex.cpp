/*
 * Answers which installed package owns a file path, and at which version, from a dpkg-style
 * database of a status file, a diversions file and one list file a package. Build reads them in
 * that order, because the lists need the packages' numbers and the diversions to settle who owns a
 * path. Paths are parted by hash into shards, whose slots point into the list texts that the index
 * keeps. An index made from a cache file has no shards filled and asks its PackageCacheTable
 * instead. The functions at the end share one index for the program, guarded by a mutex, a
 * building flag and a condition variable.
 */
#include "PackageIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "PackageCache.h"
#include "SmallFile.h"

namespace kv {

// Defined here, where PackageCache.h makes PackageCacheTable a complete type, as deleting one
// through a unique_ptr needs.
PackageIndex::PackageIndex() = default;
PackageIndex::~PackageIndex() = default;

// The order of packages must be the cache file's own, since table answers a lookup with a place in
// that list.
PackageIndex::PackageIndex(std::vector<PackageRecord> packages, DivertedPaths diverted,
                           std::unique_ptr<const PackageCacheTable> table)
    : packages_(std::move(packages)), diverted_(std::move(diverted)), cached_(std::move(table)) {}

namespace {

// Reads a regular file of dir (a directory descriptor) up to maxBytes into the buffer that
// room(want) returns for the want bytes it will hold, and sets used to the bytes read; false
// when it is no regular file or cannot be opened.
template <typename Room>
bool ReadRegularInto(int dir, const char* name, size_t maxBytes, Room room, size_t& used) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before the type check below
    // can turn it down; O_NOFOLLOW makes a symbolic link as the last part of the name fail.
    int fd = openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    // The size is taken once, so a file that grows meanwhile is read up to its old size, and one
    // that shrinks ends the loop with used below want.
    const size_t want = std::min(maxBytes, static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
    char* buffer = room(want);
    used = 0;
    while (used < want) {
        ssize_t n = read(fd, buffer + used, want - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<size_t>(n);
    }
    close(fd);
    return true;
}

// The same into text.
bool ReadRegularAt(int dir, const char* name, size_t maxBytes, std::string& text) {
    size_t used = 0;
    const bool read = ReadRegularInto(
        dir, name, maxBytes,
        [&](size_t want) {
            text.resize(want);
            return text.data();
        },
        used);
    // Drops the zero bytes that resize put after the last byte read, when the file gave fewer than
    // want.
    if (read) text.resize(used);
    return read;
}

// The same into a buffer of its own, not cleared first.
bool ReadRegularAt(int dir, const char* name, size_t maxBytes, std::unique_ptr<char[]>& bytes,
                   size_t& size) {
    return ReadRegularInto(
        dir, name, maxBytes,
        [&](size_t want) {
            // The bytes start out indeterminate, so a caller may look at the first size of them
            // and no further.
            bytes = std::make_unique_for_overwrite<char[]>(want);
            return bytes.get();
        },
        size);
}

// The value after field at the start of line, trimmed: "Version: 2.36-9" with field "Version:"
// gives "2.36-9". The result is a view into line. An absent field and one without a value both
// give an empty view, which callers take as nothing to store.
std::string_view FieldValue(std::string_view line, std::string_view field) {
    if (line.size() <= field.size() || line.compare(0, field.size(), field) != 0) return {};
    std::string_view value = line.substr(field.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
    return value;
}

}  // namespace

// The other name of a path on a system where /bin, /lib and the like are links into /usr:
// "/bin/ls" gives "/usr/bin/ls" and "/usr/lib/a.so" gives "/lib/a.so". A path under none of these
// folders, such as "/usr/share/x", gives "". The slash that ends each entry keeps "/library/x"
// from matching "/lib".
std::string MergedUsrAlias(std::string_view path) {
    static constexpr std::string_view kMerged[] = {"/bin/",   "/sbin/",  "/lib/",
                                                   "/lib32/", "/lib64/", "/libx32/"};
    const bool underUsr = path.starts_with("/usr/");
    // Cuts the 4 characters of "/usr" and leaves the slash after them, so both forms compare with
    // the same table.
    const std::string_view rest = underUsr ? path.substr(4) : path;
    for (std::string_view top : kMerged) {
        if (!rest.starts_with(top)) continue;
        return underUsr ? std::string(rest) : "/usr" + std::string(path);
    }
    return {};
}

bool ReadDatabaseFile(const std::string& path, size_t maxBytes, std::string& text) {
    return ReadRegularAt(AT_FDCWD, path.c_str(), maxBytes, text);
}

// A stanza of the status file:
//   Package: libc6
//   Status: install ok installed
//   Architecture: amd64
//   Version: 2.36-9+deb12u7
void PackageIndex::AddStatus(std::string_view text) {
    PackageRecord record;
    bool installed = true;
    // Ends a stanza, at a blank line and once more after the last line, as the text may end
    // without a blank one. A second blank line in a row finds an empty record and adds nothing.
    auto finish = [&] {
        if (!record.name.empty() && !record.version.empty() && installed) {
            const uint32_t id = static_cast<uint32_t>(packages_.size());
            // A list file may be called by the bare name or by name and architecture, so "libc6"
            // and "libc6:amd64" both lead to this record. emplace leaves an existing key alone:
            // with two architectures installed, the bare name stays with the stanza read first.
            packageIds_.emplace(record.name, id);
            if (!record.architecture.empty())
                packageIds_.emplace(record.name + ':' + record.architecture, id);
            packages_.push_back(std::move(record));
        }
        // The record may have been moved from, and a field missing from the next stanza must not
        // carry over from this one.
        record = PackageRecord{};
        installed = true;
    };
    ForEachLine(text, [&](std::string_view line) {
        if (line.empty() || line == "\r") return finish();
        if (std::string_view v = FieldValue(line, "Package:"); !v.empty()) record.name = v;
        if (std::string_view v = FieldValue(line, "Version:"); !v.empty()) {
            // A version goes into row text, where a control character would break the row.
            record.version = v;
            for (char& c : record.version)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        }
        if (std::string_view v = FieldValue(line, "Architecture:"); !v.empty())
            record.architecture = v;
        // "deinstall ok config-files" marks a removed package whose settings remain, and it is
        // skipped. A stanza without a Status line counts as installed.
        if (std::string_view v = FieldValue(line, "Status:"); !v.empty())
            installed = v.find("not-installed") == std::string_view::npos &&
                        v.find("config-files") == std::string_view::npos;
    });
    finish();
}

// The pointers lead into packages_ and hold as long as the index lives and no package is added.
// Records that PackageFor made up have no version and are passed over.
std::vector<const PackageRecord*> PackageIndex::PackagesNamedFrom(std::string_view prefix) const {
    std::vector<const PackageRecord*> found;
    for (const PackageRecord& record : packages_) {
        if (!record.version.empty() && record.name.starts_with(prefix)) found.push_back(&record);
    }
    return found;
}

// Gives the package's number, adding a record when the status had none: "foo:i386" becomes name
// "foo", architecture "i386" and an empty version. May grow packages_ and packageIds_, so it must
// not run beside other users of either.
uint32_t PackageIndex::PackageFor(std::string_view listName) {
    auto found = packageIds_.find(std::string(listName));
    if (found != packageIds_.end()) return found->second;
    // A list without a status entry: a package whose version the status does not give.
    const uint32_t id = static_cast<uint32_t>(packages_.size());
    const size_t colon = listName.find(':');
    packages_.push_back({std::string(listName.substr(0, colon)),
                         {},
                         colon == std::string_view::npos
                             ? std::string()
                             : std::string(listName.substr(colon + 1))});
    packageIds_.emplace(std::string(listName), id);
    return id;
}

// A list file holds one path a line, each folder before what it holds:
//   /usr/lib/x86_64-linux-gnu
//   /usr/lib/x86_64-linux-gnu/libc.so.6
// Folders are left out: they are no module files, and many packages list the same ones.
template <typename Each>
static void ForEachListedPath(std::string_view text, Each each) {
    // Each path is held back until the next one shows whether it was a folder: "/usr/lib" followed
    // by "/usr/lib/a.so" is dropped. A folder with nothing listed right after it can't be told
    // from a file and is passed on.
    std::string_view previous;
    // The slash test keeps "/usr/lib" from counting as the folder of "/usr/lib32"; the size test
    // before it keeps the index in range.
    auto isFolderOf = [](std::string_view folder, std::string_view path) {
        return path.size() > folder.size() && path[folder.size()] == '/' &&
               path.compare(0, folder.size(), folder) == 0;
    };
    ForEachLine(text, [&](std::string_view path) {
        // A Slot keeps the path's size in 32 bits, which a longer line would overflow.
        if (path.empty() || path.front() != '/' || path.size() >= UINT32_MAX) return;
        if (!previous.empty() && !isFolderOf(previous, path)) each(previous);
        previous = path;
    });
    // The last path has no successor to prove it a folder, so it is still waiting here.
    if (!previous.empty()) each(previous);
}

// The slot borrows the path's bytes, so these must stay in place as long as the shards are used.
// Listed must hash with the same function to find the slot again.
PackageIndex::Slot PackageIndex::MakeSlot(std::string_view path, uint32_t package) {
    return {path.data(), static_cast<uint32_t>(path.size()), package,
            std::hash<std::string_view>{}(path)};
}

// Adds one list already in memory. Its bytes are copied to a heap block of their own, which stays
// where it is when texts_ grows, so slots may point into it.
void PackageIndex::AddList(std::string_view listName, std::string text) {
    const uint32_t id = PackageFor(listName);
    ListText& list = texts_.emplace_back();
    list.bytes = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(list.bytes.get(), text.data(), text.size());
    list.size = text.size();
    ForEachListedPath(list.View(), [&](std::string_view path) {
        const Slot entry = MakeSlot(path, id);
        Shard& shard = shards_[ShardOf(entry.hash)];
        shard.Reserve(shard.used + 1);
        // Insert gives back the slot of a path that an earlier list named. That package keeps the
        // path unless the new one is its diverter.
        if (Slot* kept = shard.Insert(entry)) KeepDiverter(kept, entry);
    });
}

// Runs body(0) on the calling thread and the others on threads of their own. It returns after all
// have joined, so body may refer to the caller's locals, and a second call sees all that the first
// one wrote.
template <typename Body>
void PackageIndex::RunWorkers(unsigned workers, Body body) {
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w) threads.emplace_back(body, w);
    body(0u);
    for (std::thread& thread : threads) thread.join();
}

// Each worker reads and hashes its share of the lists, within its share of the byte bound; then
// each fills its share of the shards from what all of them hashed.
void PackageIndex::AddListFolder(int dir, const std::vector<std::string>& listFiles) {
    // Numbers are handed out before any thread starts, as PackageFor changes shared tables; the
    // workers then just read them. The 5 characters cut are ".list", which the caller has checked
    // for.
    std::vector<uint32_t> ids;
    for (const std::string& file : listFiles)
        ids.push_back(PackageFor(std::string_view(file).substr(0, file.size() - 5)));
    const size_t first = texts_.size();
    // Sized up front so that no element moves while the workers fill them, each its own.
    texts_.resize(first + listFiles.size());
    // hardware_concurrency may return 0, which the clamp turns into 1.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    constexpr size_t kShards = std::size(decltype(shards_){});
    // hashed[worker][shard]: what each worker read, already parted by shard.
    std::vector<std::vector<std::vector<Slot>>> hashed(workers,
                                                       std::vector<std::vector<Slot>>(kShards));
    RunWorkers(workers, [&](unsigned w) {
        // A fixed share for each worker keeps their sum within kMaxTotalBytes without a shared
        // counter.
        size_t budget = kMaxTotalBytes / workers;
        // Workers take lists by stride: of 4 workers, worker 1 reads lists 1, 5, 9 and so on, so
        // no two touch the same text.
        for (size_t i = w; i < listFiles.size() && budget > 0; i += workers) {
            ListText& list = texts_[first + i];
            if (!ReadRegularAt(dir, listFiles[i].c_str(), std::min(kMaxFileBytes, budget),
                               list.bytes, list.size))
                continue;
            budget -= list.size;
            ForEachListedPath(list.View(), [&](std::string_view path) {
                const Slot entry = MakeSlot(path, ids[i]);
                hashed[w][ShardOf(entry.hash)].push_back(entry);
            });
        }
    });
    // Each shard belongs to one worker here and hashed is no longer written, so the tables fill
    // without locks.
    RunWorkers(workers, [&](unsigned w) {
        for (size_t s = w; s < kShards; s += workers) {
            // Sizes the table once for all that is coming. Repeated paths are counted too, so the
            // sum may be too high but not too low.
            size_t count = 0;
            for (const auto& parts : hashed) count += parts[s].size();
            shards_[s].Reserve(shards_[s].used + count);
            for (const auto& parts : hashed)
                for (const Slot& entry : parts[s])
                    if (Slot* kept = shards_[s].Insert(entry)) KeepDiverter(kept, entry);
        }
    });
}

// Grows the table until paths fill at most three quarters of it: 16 slots take 12 paths, and a
// 13th makes it 32. The size stays a power of two, which the masks in Insert and Find rely on.
// Growing moves the slots, so pointers from an earlier Insert no longer hold.
void PackageIndex::Shard::Reserve(size_t paths) {
    size_t size = std::max<size_t>(16, table.size());
    while (size / 4 * 3 < paths) size *= 2;
    if (size == table.size()) return;
    std::vector<Slot> old = std::move(table);
    table.assign(size, Slot{});
    // Insert counts each slot again as it puts it in its new place.
    used = 0;
    for (const Slot& slot : old)
        if (slot.text != nullptr) Insert(slot);
}

// Stores entry and returns nullptr, or returns the slot that already holds the same path and
// leaves it unchanged. Reserve must have made room first: the probe stops just at an empty slot or
// an equal path, and an empty table has no valid mask.
PackageIndex::Slot* PackageIndex::Shard::Insert(const Slot& entry) {
    const size_t mask = table.size() - 1;
    for (size_t at = entry.hash & mask;; at = (at + 1) & mask) {
        Slot& slot = table[at];
        if (slot.text == nullptr) {
            slot = entry;
            ++used;
            return nullptr;
        }
        if (slot.hash == entry.hash && slot.size == entry.size &&
            std::memcmp(slot.text, entry.text, entry.size) == 0)
            return &slot;
    }
}

const PackageIndex::Slot* PackageIndex::Shard::Find(uint64_t hash, std::string_view path) const {
    // A shard that got no paths may have no table at all, and the mask below would then wrap
    // round.
    if (used == 0) return nullptr;
    const size_t mask = table.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = table[at];
        // Insert would have used this empty slot, so the path is not further on.
        if (slot.text == nullptr) return nullptr;
        if (slot.hash == hash && std::string_view(slot.text, slot.size) == path) return &slot;
    }
}

// Counts a path once however many packages list it, as Insert doesn't count repeats.
size_t PackageIndex::PathCount() const {
    if (cached_) return cached_->FileCount();
    size_t count = 0;
    for (const Shard& shard : shards_) count += shard.used;
    return count;
}

// The diversions file holds three lines a diversion: the diverted path, where it went, and the
// package that diverts it (":" for a local one):
//   /usr/bin/perf
//   /usr/bin/perf.wrapper
//   linux-perf
void PackageIndex::AddDiversions(std::string_view text) {
    std::string_view lines[3];
    int field = 0;
    ForEachLine(text, [&](std::string_view line) {
        lines[field] = line;
        // Goes 1, 2, 0, so the rest runs at every third line; a group cut short at the end of the
        // text adds nothing.
        field = (field + 1) % 3;
        if (field != 0) return;
        if (!lines[0].empty()) diverted_.emplace(lines[0], lines[2]);
        // The place the file was moved to gets an empty package name, so that Find does not credit
        // the file there to a package that merely lists that path.
        if (!lines[1].empty()) diverted_.emplace(lines[1], std::string());
    });
}

// Hands a path listed twice to the package that diverts it, whichever list came first. With the
// example above, linux-perf gets /usr/bin/perf. The diversions must be read before the lists, or
// the first lister would stay.
void PackageIndex::KeepDiverter(Slot* kept, const Slot& entry) const {
    if (diverted_.empty()) return;
    const auto diversion = diverted_.find(std::string_view(entry.text, entry.size));
    if (diversion != diverted_.end() && diversion->second == packages_[entry.package].name)
        kept->package = entry.package;
}

const PackageRecord* PackageIndex::Listed(std::string_view path) const {
    if (cached_) {
        const uint32_t package = cached_->Find(path);
        // PackageCacheTable::kNone is the largest 32-bit number, so the range check covers a path
        // not found as well as a number outside packages_.
        return package < packages_.size() ? &packages_[package] : nullptr;
    }
    const uint64_t hash = std::hash<std::string_view>{}(path);
    const Slot* slot = shards_[ShardOf(hash)].Find(hash, path);
    return slot ? &packages_[slot->package] : nullptr;
}

// The listed owner, unless the path is diverted: then just the diverting package may own it, since
// any other package's file of that name was put elsewhere. A local diversion, ":", names no
// package and so gives nullptr.
const PackageRecord* PackageIndex::Find(std::string_view path) const {
    const PackageRecord* owner = Listed(path);
    if (owner == nullptr || diverted_.empty()) return owner;
    const auto diversion = diverted_.find(path);
    if (diversion == diverted_.end()) return owner;
    return owner != nullptr && owner->name == diversion->second ? owner : nullptr;
}

// Tries the path as given, then its merged-/usr name, because a package may list /lib/a.so while
// the file is seen as /usr/lib/a.so.
const PackageRecord* PackageIndex::Owner(std::string_view path) const {
    if (const PackageRecord* owner = Find(path)) return owner;
    const std::string alias = MergedUsrAlias(path);
    return alias.empty() ? nullptr : Find(alias);
}

std::string PackageKey(const PackageRecord& record) {
    return record.architecture.empty() ? record.name : record.name + ':' + record.architecture;
}

// The view points into the index and must not outlive it. Empty means either that no package owns
// the path or that its version is unknown.
std::string_view PackageIndex::VersionOf(std::string_view path) const {
    const PackageRecord* owner = Owner(path);
    return owner ? std::string_view(owner->version) : std::string_view();
}

bool PackageIndex::ReadStatus(const std::string& root) {
    // Taken before the files are read: a change made during the reading then leaves an old stamp,
    // and CurrentPackageIndex loads again.
    stamp = DatabaseStamp(root);
    std::string text;
    if (!ReadDatabaseFile(root + "/status", kMaxFileBytes, text)) return false;
    AddStatus(text);
    return true;
}

// Reads neither lists nor diversions, so the result serves PackagesNamedFrom but finds no owner
// for a path.
std::shared_ptr<const PackageIndex> PackageIndex::BuildStatus(const std::string& root) {
    auto index = std::make_shared<PackageIndex>();
    index->ReadStatus(root);
    return index;
}

PackageIndex::Stamp PackageIndex::DatabaseStamp(const std::string& root) {
    return {StampOfPath(root + "/status"), StampOfPath(root + "/info"),
            StampOfPath(root + "/diversions")};
}

// Gives an index even when something can't be read: without the status file it is empty, without
// the info folder it has packages but no paths.
std::shared_ptr<const PackageIndex> PackageIndex::Build(const std::string& root) {
    auto index = std::make_shared<PackageIndex>();
    if (!index->ReadStatus(root)) return index;
    std::string text;
    if (ReadDatabaseFile(root + "/diversions", kMaxFileBytes, text)) index->AddDiversions(text);
    DIR* dir = opendir((root + "/info").c_str());
    if (dir == nullptr) return index;
    std::vector<std::string> listFiles;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= 5 || name.substr(name.size() - 5) != ".list") continue;
        if (listFiles.size() >= kMaxListFiles) break;
        listFiles.emplace_back(name);
    }
    // The workers open the lists relative to this descriptor, which closedir closes, so the folder
    // stays open until AddListFolder has joined them.
    index->AddListFolder(dirfd(dir), listFiles);
    closedir(dir);
    return index;
}

namespace {

// The program's index and the worker that builds it.
struct ProgramIndex {
    std::mutex mutex;
    std::condition_variable built;
    std::string root = kPackageDatabase;
    std::string cache = DefaultPackageCacheFolder();
    std::shared_ptr<const PackageIndex> index;
    // True while one thread loads an index without the lock; others wait on built until it is
    // false. It changes with the mutex held.
    bool building = false;
    std::thread worker;

    // Destroying a thread that is still joinable ends the program, and the worker uses the members
    // above until it returns.
    ~ProgramIndex() {
        if (worker.joinable()) worker.join();
    }
};

ProgramIndex& Program() {
    static ProgramIndex program;
    return program;
}

// Gets the index of root outside the lock and publishes it. Called with the lock held and
// building set; returns with the lock held.
void BuildLocked(ProgramIndex& program, std::unique_lock<std::mutex>& lock) {
    // Copied while the lock is held, as the load below runs without it.
    const std::string root = program.root;
    const std::string cache = program.cache;
    lock.unlock();
    std::shared_ptr<const PackageIndex> index = LoadPackageIndex(root, cache);
    lock.lock();
    if (root == program.root) program.index = std::move(index);
    program.building = false;
    program.built.notify_all();
}

}  // namespace

void SetPackageDatabase(const std::string& root, const std::string& cacheFolder) {
    ProgramIndex& program = Program();
    std::unique_lock<std::mutex> lock(program.mutex);
    // Waits out a running load so that its result can't land after the reset below. Callers that
    // already hold the old index keep it through their shared_ptr.
    program.built.wait(lock, [&] { return !program.building; });
    program.root = root;
    program.cache = cacheFolder;
    program.index.reset();
}

std::string PackageDatabase() {
    ProgramIndex& program = Program();
    std::lock_guard<std::mutex> lock(program.mutex);
    return program.root;
}

std::string PackageCacheFolder() {
    ProgramIndex& program = Program();
    std::lock_guard<std::mutex> lock(program.mutex);
    return program.cache;
}

void StartPackageIndex() {
    ProgramIndex& program = Program();
    std::unique_lock<std::mutex> lock(program.mutex);
    // A finished worker stays joinable until FinishPackageIndex takes it, and assigning over a
    // joinable thread would end the program.
    if (program.building || program.index || program.worker.joinable()) return;
    program.building = true;
    // building is set before the thread starts, so a caller of CurrentPackageIndex that gets the
    // lock ahead of the worker waits for it instead of loading a second time.
    program.worker = std::thread([&program] {
        std::unique_lock<std::mutex> workerLock(program.mutex);
        BuildLocked(program, workerLock);
    });
}

std::shared_ptr<const PackageIndex> CurrentPackageIndex() {
    ProgramIndex& program = Program();
    std::unique_lock<std::mutex> lock(program.mutex);
    program.built.wait(lock, [&] { return !program.building; });
    // The stamp is compared on every call, so a changed database is noticed at the next request.
    // The load then runs on the caller's own thread while others wait.
    if (program.index && program.index->stamp == PackageIndex::DatabaseStamp(program.root))
        return program.index;
    program.building = true;
    BuildLocked(program, lock);
    return program.index;
}

void FinishPackageIndex() {
    ProgramIndex& program = Program();
    std::unique_lock<std::mutex> lock(program.mutex);
    program.built.wait(lock, [&] { return !program.building; });
    // Moved out under the lock, so two callers can't join the same thread, and joined after
    // unlocking so that others needn't wait for the mutex meanwhile.
    std::thread worker = std::move(program.worker);
    lock.unlock();
    if (worker.joinable()) worker.join();
}

}  // namespace kv
