/*
 * Turns the text of package logs into upgrades kept under the package name each line uses, and
 * answers which versions a package went from and to since a moment. ReadFolder picks the logs by
 * name, ReadFile opens each one plain or through zlib, and ReadLines cuts the bytes into lines for
 * AddLine, where AddText joins the same path. Logs are read in the order readdir gives them, so
 * upgrades are not sorted by time, and ChangeSince compares times instead of trusting their order.
 * Everything read adds to the same table and the same count against kMaxUpgrades.
 */
#include "PackageLog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "FileDescriptor.h"

namespace kv {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr std::string_view kLogName = "dpkg.log";

// Without a colon find gives npos, and substr then returns the whole name. The result is a view
// into package and lives only as long as its text.
std::string_view BareName(std::string_view package) {
    return package.substr(0, package.find(':'));
}

// "dpkg.log", "dpkg.log.1", "dpkg.log.12.gz"; compressed says which.
bool IsLogName(std::string_view name, bool* compressed) {
    if (!name.starts_with(kLogName)) return false;
    name.remove_prefix(kLogName.size());
    *compressed = name.ends_with(".gz");
    if (*compressed) name.remove_suffix(3);
    // "dpkg.log" itself leaves nothing here and is accepted, while "dpkg.log.gz" also leaves
    // nothing but is refused: a compressed copy needs a number.
    if (name.empty()) return !*compressed;
    // A dot and one to three digits: "dpkg.log.12.gz" has become ".12" by now, and "dpkg.log.1234"
    // fails on its length.
    if (name[0] != '.' || name.size() < 2 || name.size() > 4) return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number of exactly digits characters at text[at].
bool Number(std::string_view text, size_t at, size_t digits, int* value) {
    if (text.size() < at + digits) return false;
    *value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

// "2025-06-24 14:36:25" in local time.
bool LogTime(std::string_view text, time_t* when) {
    struct tm tm {};
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || !Number(text, 0, 4, &tm.tm_year) ||
        !Number(text, 5, 2, &tm.tm_mon) || !Number(text, 8, 2, &tm.tm_mday) ||
        !Number(text, 11, 2, &tm.tm_hour) || !Number(text, 14, 2, &tm.tm_min) ||
        !Number(text, 17, 2, &tm.tm_sec)) {
        return false;
    }
    // struct tm counts years from 1900 and months from 0, so 2025-06 becomes 125 and 5.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // A negative value makes mktime work out itself whether summer time applied; the zero from the
    // initialiser would claim standard time and shift summer entries by an hour.
    tm.tm_isdst = -1;
    *when = mktime(&tm);
    return *when != static_cast<time_t>(-1);
}

// The next field of a line, up to its next blank.
std::string_view NextField(std::string_view* rest) {
    // Two blanks in a row give an empty field, which AddLine refuses. For the last field blank is
    // npos, so substr takes all that is left and rest becomes empty.
    const size_t blank = rest->find(' ');
    const std::string_view field = rest->substr(0, blank);
    rest->remove_prefix(blank == std::string_view::npos ? rest->size() : blank + 1);
    return field;
}

struct GzipCloser {
    void operator()(gzFile file) const { gzclose(file); }
};

}  // namespace

PackageLog::PackageLog(std::vector<std::string> packages) {
    for (std::string& package : packages) {
        // Both spellings are wanted, "libssl3" as well as "libssl3:amd64", since a log line may
        // leave the architecture out. The bare name is a view into package, so it must be copied
        // into the set before package is moved from.
        wanted_.emplace(BareName(package));
        wanted_.insert(std::move(package));
    }
}

// Parse format: "2025-06-24 14:36:25 upgrade libssl3:amd64 3.0.15-1~deb12u1 3.0.16-1~deb12u1"
// (an install over an older version is logged as "install NAME OLD NEW", a first one with
// OLD "<none>").
void PackageLog::AddLine(std::string_view line) {
    if (line.size() < 20 || kept_ >= kMaxUpgrades) return;
    // Skips the 19 characters of the time and the blank after them.
    std::string_view rest = line.substr(20);
    const std::string_view action = NextField(&rest);
    if (action != "upgrade" && action != "install") return;
    const std::string_view package = NextField(&rest);
    const std::string_view from = NextField(&rest);
    const std::string_view to = NextField(&rest);
    if (package.empty() || from.empty() || to.empty() || !rest.empty() || from == "<none>") return;
    if (!wanted_.empty() && !wanted_.contains(std::string(package))) return;
    PackageUpgrade upgrade{0, std::string(from), std::string(to)};
    // The time is parsed last, so mktime runs only for lines that are going to be kept.
    if (!LogTime(line.substr(0, 19), &upgrade.when)) return;
    upgrades_[std::string(package)].push_back(std::move(upgrade));
    ++kept_;
}

void PackageLog::AddText(std::string_view text) {
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        if (line.size() <= kMaxLine) AddLine(line);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
}

// Feeds the lines of what read(buffer, size) gives, chunk by chunk, into AddLine: a line cut by
// a chunk's end waits in partial_, one longer than kMaxLine is dropped whole.
template <typename Read>
void PackageLog::ReadLines(const std::string& path, Read read) {
    const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
    size_t total = 0;
    // True while inside a line already known to be too long: its remaining pieces are thrown away
    // until the newline that ends it.
    bool skipping = false;
    partial_.clear();
    for (;;) {
        const long n = read(chunk.get(), kChunk);
        if (n < 0) {
            problems_.push_back(path + ": could not be read whole");
            break;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
        std::string_view rest(chunk.get(), static_cast<size_t>(n));
        for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos;) {
            // The length counts what earlier chunks left: 4000 bytes in partial_ and a newline at
            // 97 make 4097, one over kMaxLine, and the line is dropped.
            if (!skipping && partial_.size() + nl <= kMaxLine) {
                partial_.append(rest.substr(0, nl));
                AddLine(partial_);
            }
            partial_.clear();
            skipping = false;
            rest.remove_prefix(nl + 1);
        }
        // Checked before appending, so partial_ never grows past kMaxLine, even in a file without
        // a single newline.
        skipping = skipping || partial_.size() + rest.size() > kMaxLine;
        if (!skipping) partial_.append(rest);
        if (total >= kMaxFileBytes) {
            problems_.push_back(path + ": only its first " + std::to_string(kMaxFileBytes >> 20) +
                                " MiB were read");
            // Leaves without the AddLine below, because the cap may have cut the line in partial_
            // and a shortened version would be recorded as a real one.
            return;
        }
    }
    // The last line of a log may lack its newline; after a complete one partial_ is empty and
    // AddLine ignores it.
    if (!skipping) AddLine(partial_);
}

void PackageLog::ReadFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG check then
    // refuses it.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
        // A log that is gone is no problem to report: rotation can rename it between the listing
        // and this open.
        if (errno != ENOENT) problems_.push_back(path + ": " + std::strerror(errno));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        problems_.push_back(path + ": not a regular file");
        return;
    }
    bool compressed = false;
    IsLogName(path.substr(path.rfind('/') + 1), &compressed);
    if (!compressed) {
        ReadLines(path, [&](char* buffer, size_t size) -> long {
            ssize_t n;
            while ((n = ::read(fd.get(), buffer, size)) < 0 && errno == EINTR) {
            }
            return n;
        });
        return;
    }
    std::unique_ptr<gzFile_s, GzipCloser> gz(gzdopen(fd.get(), "rb"));
    if (!gz) return;
    // From here gzclose closes the descriptor, so fd must give it up or it would be closed twice.
    // When gzdopen fails, fd still owns it and closes it.
    fd.release();
    ReadLines(path, [&](char* buffer, size_t size) -> long {
        return gzread(gz.get(), buffer, static_cast<unsigned>(size));
    });
}

void PackageLog::ReadFolder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> logs;
    while (const dirent* entry = readdir(dir)) {
        bool compressed = false;
        if (!IsLogName(entry->d_name, &compressed)) continue;
        if (logs.size() == kMaxFiles) {
            problems_.push_back(folder + ": only " + std::to_string(kMaxFiles) +
                                " package logs were read");
            break;
        }
        logs.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
    for (const std::string& log : logs) ReadFile(log);
}

// Joins the upgrades at or after since into one change: 1.0 to 1.1 and later 1.1 to 1.2 give from
// 1.0 and to 1.2. With no match it returns false and leaves change untouched.
bool PackageLog::ChangeSince(std::string_view package, time_t since, PackageChange* change) const {
    const PackageUpgrade* first = nullptr;
    const PackageUpgrade* last = nullptr;
    auto look = [&](std::string_view name) {
        auto it = upgrades_.find(std::string(name));
        if (it == upgrades_.end()) return;
        for (const PackageUpgrade& upgrade : it->second) {
            if (upgrade.when < since) continue;
            if (first == nullptr || upgrade.when < first->when) first = &upgrade;
            // With equal times the entry met later wins for last, while first keeps the one met
            // earlier, so two upgrades within one second of a log still follow its line order.
            if (last == nullptr || upgrade.when >= last->when) last = &upgrade;
        }
    };
    look(package);
    // Lines that name the package without its architecture are stored under the bare name, so
    // "libssl3:amd64" needs a second lookup under "libssl3".
    if (BareName(package) != package) look(BareName(package));
    if (first == nullptr) return false;
    *change = {first->from, last->to, last->when};
    return true;
}

}  // namespace kv
