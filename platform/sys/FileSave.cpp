#include "FileSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>

namespace kv {

namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr int kNameAttempts = 100;
// The errno-like code of a FIFO that no process reads.
constexpr int kNoReader = -2;
// A new file is ".<name>.kvsave-<pid>-<random>": the target's name cut so that the whole stays
// within a name's 255 bytes.
constexpr std::string_view kNewFileMark = ".kvsave-";
constexpr size_t kNameKept = 200;

std::string NewFilePrefix(const std::string& name) {
    return "." + name.substr(0, kNameKept) + std::string(kNewFileMark);
}

std::string RandomSuffix() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, 'x');
    for (char& c : suffix) c = kChars[random() % (sizeof kChars - 1)];
    return suffix;
}

// The new file of the save in progress, for a signal that ends the program: its folder and name,
// in storage that a signal handler may read.
struct PendingNewFile {
    volatile sig_atomic_t armed = 0;
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
PendingNewFile pending;
constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGINT, SIGHUP};
std::array<bool, 3> handled = {};  // which of them this save handles
// Saves run on several threads at once (a list saved by the user while a check on a thread of
// its own writes the cache of sums): one of them at a time arms and disarms, so that the one
// armed is whole and the one that armed disarms.
std::mutex armMutex;

// Removes the new file, then ends the program as the signal would have.
void RemovePendingAndEnd(int signal) {
    if (pending.armed != 0) unlinkat(pending.folder, pending.name, 0);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Handles each ending signal that would end the program as it stands (one the program handles
// or ignores is left to it).
void Arm(int folder, const std::string& name) {
    const std::lock_guard lock(armMutex);
    if (pending.armed != 0 || name.size() > NAME_MAX) return;
    pending.folder = folder;
    std::memcpy(pending.name, name.c_str(), name.size() + 1);
    pending.armed = 1;
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction now {};
        sigaction(kEndingSignals[i], nullptr, &now);
        handled[i] = now.sa_handler == SIG_DFL;
        if (!handled[i]) continue;
        struct sigaction ours {};
        ours.sa_handler = RemovePendingAndEnd;
        sigemptyset(&ours.sa_mask);
        sigaction(kEndingSignals[i], &ours, nullptr);
    }
}

void Disarm(int folder) {
    const std::lock_guard lock(armMutex);
    if (pending.armed == 0 || pending.folder != folder) return;
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (handled[i]) ::signal(kEndingSignals[i], SIG_DFL);
    }
    pending.armed = 0;
}

// A writer that is gone: no process has its number, and nothing holds its file's lock.
bool WriterGone(int folder, const char* name, std::string_view pid) {
    const std::string digits(pid);
    char* end = nullptr;
    const long number = std::strtol(digits.c_str(), &end, 10);
    if (number <= 0 || number == getpid() || *end != 0) return false;
    if (kill(static_cast<pid_t>(number), 0) == 0 || errno != ESRCH) return false;
    // Only this user's regular files, and nothing else is even opened.
    struct stat st {};
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
        return false;
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool gone = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return gone;
}

// Removes the new files of earlier saves of this name whose writers are gone: one pass over
// the folder.
void RemoveStaleNewFiles(int folder, const std::string& name) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return;
    }
    const std::string prefix = NewFilePrefix(name);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view found(entry->d_name);
        if (!found.starts_with(prefix)) continue;
        const std::string_view rest = found.substr(prefix.size());
        const std::string_view pid = rest.substr(0, rest.find('-'));
        if (WriterGone(folder, entry->d_name, pid)) unlinkat(folder, entry->d_name, 0);
    }
    closedir(dir);
}

// A file that saving may replace with a new one: a regular file with one name, of this user.
bool Replaceable(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid();
}

}  // namespace

FileSave::FileSave(std::string path) : path_(std::move(path)) {}

FileSave::~FileSave() {
    Discard();
}

bool FileSave::Fail(int error) {
    if (!failed_) {
        failed_ = true;
        switch (error) {
            case kLinkNotFollowed:
                error_ = std::string(std::strerror(EACCES)) +
                         " (a symbolic link of another user, in a folder that others may write)";
                break;
            case kNoReader:
                error_ = "No process is reading from this FIFO";
                break;
            default:
                error_ = std::strerror(error);
        }
    }
    return false;
}

void FileSave::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlinkat(place_.Folder(), temp_.c_str(), 0);
        Disarm(place_.Folder());
        temp_.clear();
    }
}

bool FileSave::Open() {
    const int walked = place_.Walk(path_);
    if (walked != 0) return Fail(walked);
    // A link of the process file system names an open file of a process (standard output, say):
    // that file is written where it is, whatever it is.
    const bool throughLink = place_.ThroughProcLink();
    struct stat st {};
    const bool exists = fstatat(place_.Folder(), place_.Name().c_str(), &st,
                                throughLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    if (throughLink && !exists) return Fail(errno);
    if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (throughLink || (exists && !Replaceable(st))) return OpenInPlace(st.st_mode);
    RemoveStaleNewFiles(place_.Folder(), place_.Name());
    return OpenNewFile(exists ? std::optional<mode_t>(st.st_mode) : std::nullopt);
}

bool FileSave::OpenNewFile(std::optional<mode_t> oldMode) {
    const std::string stem = NewFilePrefix(place_.Name()) + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        std::string name = stem + RandomSuffix();
        // 0666 less the umask, as a newly created file gets.
        fd_ = openat(place_.Folder(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = std::move(name);
        } else if (errno != EEXIST) {
            return Fail(errno);
        }
    }
    if (fd_ < 0) return Fail(EEXIST);
    Arm(place_.Folder(), temp_);
    // The lock tells a later save that this writer is still at work.
    flock(fd_, LOCK_EX | LOCK_NB);
    if (oldMode && fchmod(fd_, *oldMode & 0777) != 0) {
        const int error = errno;
        Discard();
        return Fail(error);
    }
    buffer_.reserve(kBufferSize);
    return true;
}

bool FileSave::OpenInPlace(mode_t oldMode) {
    // Without waiting: a FIFO without a reader gives ENXIO at once.
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | (S_ISREG(oldMode) ? O_TRUNC : 0) |
                      (place_.ThroughProcLink() ? 0 : O_NOFOLLOW);
    fd_ = openat(place_.Folder(), place_.Name().c_str(), flags);
    if (fd_ < 0) return Fail(errno == ENXIO && S_ISFIFO(oldMode) ? kNoReader : errno);
    // Once open, a reader is there: the list is handed to it as fast as it takes it.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    buffer_.reserve(kBufferSize);
    return true;
}

bool FileSave::Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            buffer_.clear();
            return Fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    // The disk starts on these bytes now, while the rest is made, so that the sync on commit
    // waits only for the last of them. A hint: the sync reports any failure.
    sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(done),
                    SYNC_FILE_RANGE_WRITE);
    written_ += done;
    buffer_.clear();
    return true;
}

bool FileSave::Write(std::string_view bytes) {
    if (failed_) return false;
    if (fd_ < 0) return Fail(EBADF);
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) return Flush();
    return true;
}

// Syncs and closes the file; a device or a FIFO has nothing to sync.
bool FileSave::Close() {
    const bool synced = fsync(fd_) == 0 || errno == EINVAL || errno == EROFS;
    const int error = errno;
    const int fd = std::exchange(fd_, -1);
    if (!synced) {
        close(fd);
        return Fail(error);
    }
    return close(fd) == 0 || Fail(errno);
}

bool FileSave::Commit() {
    if (!failed_ && fd_ < 0) return Fail(EBADF);
    const bool saved =
        !failed_ && Flush() && Close() &&
        (temp_.empty() ||
         renameat(place_.Folder(), temp_.c_str(), place_.Folder(), place_.Name().c_str()) == 0 ||
         Fail(errno));
    if (saved && !temp_.empty()) {
        Disarm(place_.Folder());
        temp_.clear();
    }
    if (!saved) Discard();
    return saved;
}

}  // namespace kv
