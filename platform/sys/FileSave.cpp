#include "FileSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace kv {

namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr int kNameAttempts = 100;

// The file a path names once its symbolic links are followed; the path itself when it names
// no link, or a link that leads nowhere.
std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, 'x');
    for (char& c : suffix) c = kChars[random() % (sizeof kChars - 1)];
    return suffix;
}

}  // namespace

FileSave::FileSave(std::string path) : target_(ResolveTarget(path)) {}

FileSave::~FileSave() {
    Discard();
}

bool FileSave::Fail(int error) {
    if (!failed_) {
        failed_ = true;
        error_ = std::strerror(error);
    }
    return false;
}

void FileSave::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

bool FileSave::Open() {
    if (target_.empty()) return Fail(ENOENT);
    struct stat st {};
    const bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    // Hidden beside the target, so that the rename stays in one file system.
    const std::string stem = FolderOf(target_) + "." + NameOf(target_) + ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = stem + RandomSuffix();
        // 0666 less the umask, as a newly created file gets.
        fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = std::move(name);
            break;
        }
        if (errno != EEXIST) return Fail(errno);
    }
    if (fd_ < 0) return Fail(EEXIST);
    if (exists && fchmod(fd_, st.st_mode & 07777) != 0) {
        const int error = errno;
        Discard();
        return Fail(error);
    }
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

bool FileSave::Commit() {
    if (failed_) {
        Discard();
        return false;
    }
    if (fd_ < 0) return Fail(EBADF);
    if (!Flush() || fsync(fd_) != 0) {
        if (!failed_) Fail(errno);
        Discard();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    temp_.clear();
    return true;
}

}  // namespace kv
