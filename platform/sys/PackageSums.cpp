/*
 * Gets the MD5 sums that the package database records for files, and computes the sum of a file as
 * it is on disk. Md5SumsOf and ConffileSumsOf pick the recorded sums of the wanted paths out of
 * text already in memory, keyed by absolute path. ReadFileSum opens a file, notes its identity,
 * takes its size from a ReadBudget and then hashes it, while FileIdentityOf stops at the identity.
 * Failures in both come back as text in reason, with no sum.
 */
#include "PackageSums.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "FileDescriptor.h"
#include "Md5.h"
#include "SmallFile.h"

namespace kv {

namespace {

constexpr size_t kSumDigits = 32;

bool IsSum(std::string_view text) {
    return text.size() == kSumDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

std::string Lower(std::string_view sum) {
    std::string lower(sum);
    for (char& c : lower)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// One number for both parts of the time, so that 1 s and 5 ns become 1000000005 and two changes
// within one second still differ.
int64_t Nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

void TakeIdentity(const struct stat& st, FileSum& file) {
    file.dev = st.st_dev;
    file.ino = st.st_ino;
    file.size = st.st_size;
    file.mtimeNs = Nanoseconds(st.st_mtim);
    file.ctimeNs = Nanoseconds(st.st_ctim);
    file.regular = S_ISREG(st.st_mode);
    if (!file.regular) file.reason = "not a regular file";
}

// The MD5 sum of the size bytes of fd, or a reason; a file that is longer or shorter than size
// changed while it was read.
std::string SumDescriptor(int fd, int64_t size, std::string& reason) {
    Md5 digest;
    constexpr size_t kPiece = 256 * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
    // Counts down to exactly 0 for an unchanged file. With size 10, a file grown to 12 bytes
    // returns 11 on the first read and left becomes -1; one cut to 6 bytes ends with left at 4.
    // Both fail the check after the loop.
    int64_t left = size;
    for (;;) {
        // One byte past size, so that a file that grew is known.
        const size_t want = static_cast<size_t>(std::min<int64_t>(kPiece, left + 1));
        const ssize_t n = read(fd, buffer.get(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return {};
        }
        if (n == 0) break;
        left -= n;
        if (left < 0) break;
        digest.Add(buffer.get(), static_cast<size_t>(n));
    }
    if (left != 0) {
        reason = "the file changed while it was read";
        return {};
    }
    return digest.FinalHex();
}

}  // namespace

// One line of a md5sums file, the path without its first "/":
//   c7c774d91213e966a04b2e51c787be23  usr/lib/x86_64-linux-gnu/libz.so.1.2.13
PathSums Md5SumsOf(std::string_view text, const std::unordered_set<std::string>& wanted) {
    PathSums sums;
    std::string path;
    ForEachLine(text, [&](std::string_view line) {
        // A sum and a blank at index 32 must be there before the line is cut at that place;
        // shorter lines are skipped.
        if (line.size() < kSumDigits + 2 || line[kSumDigits] != ' ') return;
        std::string_view rest = line.substr(kSumDigits);
        // For a line of blanks alone find_first_not_of gives npos, and min turns that into
        // removing everything.
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        // md5sum puts "*" before the name of a file it read in binary mode; it is no part of the
        // path.
        if (rest.starts_with('*')) rest.remove_prefix(1);
        // Only the dot goes: "./usr/bin/x" becomes "/usr/bin/x", and the next step then adds no
        // second slash.
        if (rest.starts_with("./")) rest.remove_prefix(1);
        path.assign(rest.starts_with('/') ? "" : "/").append(rest);
        if (wanted.contains(path) && IsSum(line.substr(0, kSumDigits)))
            sums.emplace(path, Lower(line.substr(0, kSumDigits)));
    });
    return sums;
}

// A status stanza's conffiles, one a line after the field, each path with its sum and perhaps
// a word after it:
//   Conffiles:
//    /etc/ld.so.conf.d/x86_64-linux-gnu.conf d68bd49c7ed8a4a0dfc4e42b6ea6efd4
//    /etc/old.conf 5d41402abc4b2a76b9719d911017c592 obsolete
PathSums ConffileSumsOf(std::string_view statusText, std::string_view name,
                        std::string_view architecture,
                        const std::unordered_set<std::string>& wanted) {
    // The sums of a stanza wait in stanza until its end, because the fields that tell whose it is
    // may come in any order around Conffiles. An empty architecture matches every stanza of that
    // name.
    PathSums sums, stanza;
    bool isName = false, isArchitecture = architecture.empty(), inConffiles = false;
    auto finish = [&] {
        if (isName && isArchitecture) sums.merge(stanza);
        stanza.clear();
        isName = false;
        isArchitecture = architecture.empty();
    };
    ForEachLine(statusText, [&](std::string_view line) {
        // A blank line ends a stanza, and returning here also keeps front() off an empty line.
        if (line.empty()) return finish();
        if (line.front() != ' ') {
            // Every line that starts a field sets this anew, so the indented lines of other
            // fields, such as a description, are not taken for conffiles.
            inConffiles = line == "Conffiles:";
            if (line.starts_with("Package: ")) isName = line.substr(9) == name;
            if (line.starts_with("Architecture: "))
                isArchitecture |= line.substr(14) == architecture;
            return;
        }
        if (!inConffiles) return;
        const std::string_view entry = line.substr(1);
        const size_t space = entry.find(' ');
        if (space == std::string_view::npos) return;
        const std::string path(entry.substr(0, space));
        // At most 32 characters are taken, which cuts off a word such as "obsolete"; an entry with
        // something other than a sum here fails IsSum.
        const std::string_view sum = entry.substr(space + 1, kSumDigits);
        if (wanted.contains(path) && IsSum(sum)) stanza.emplace(path, Lower(sum));
    });
    // The text may end without a blank line, and the last stanza would be lost without this call.
    finish();
    return sums;
}

// Takes all the bytes or none, from several threads at once. With 10 left and two callers asking
// for 6, one gets them; the other's exchange fails and loads 4 into left, and the repeated check
// refuses it. A later, smaller request can still succeed.
bool ReadBudget::Take(uint64_t bytes) {
    uint64_t left = left_.load();
    do {
        if (bytes > left) return false;
    } while (!left_.compare_exchange_weak(left, left - bytes));
    return true;
}

FileSum FileIdentityOf(const std::string& path) {
    FileSum file;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        file.reason = std::strerror(errno);
        return file;
    }
    TakeIdentity(st, file);
    return file;
}

FileSum ReadFileSum(const std::string& path, ReadBudget& budget) {
    FileSum file;
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    // The identity comes from the open descriptor, not from the path, so it describes the very
    // file that is hashed even if another is renamed into place meanwhile.
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
        file.reason = std::strerror(errno);
        return file;
    }
    TakeIdentity(st, file);
    if (!file.regular) return file;
    // The whole size is taken before the first byte is read, and is not given back if reading
    // fails. Files that are not regular have returned by now and cost nothing.
    if (!budget.Take(static_cast<uint64_t>(std::max<int64_t>(file.size, 0)))) {
        file.reason =
            "past the " + std::to_string(budget.Total() >> 30) + " GiB that one check reads";
        return file;
    }
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    file.sum = SumDescriptor(fd.get(), file.size, file.reason);
    return file;
}

}  // namespace kv
