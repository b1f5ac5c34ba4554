#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace kv {

namespace {

constexpr int kFileNumbers = 255;
// The run-time error number of an input that is no regular file, and its text.
constexpr int kNotRegular = -1;
const char kNotRegularText[] = "Path/File access error (not a regular file)";

// A file open for reading: its descriptor and a block of it, which lines are cut from whole.
struct InputFile {
    static constexpr size_t kBlock = 64 * 1024;

    explicit InputFile(int descriptor) : fd(descriptor), data(new char[kBlock]) {}
    ~InputFile() { close(fd); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Makes bytes available when none are left: false at the end of the file or on a read
    // error. A failed read is tried again next time, but failed stays set, as a stream's error
    // indicator does: the end of the file is then reported as the error.
    bool Fill() {
        if (pos < end) return true;
        if (atEnd) return false;
        pos = end = 0;
        for (;;) {
            const ssize_t n = read(fd, data.get(), kBlock);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed = true;
                return false;
            }
            if (n == 0) {
                atEnd = true;
                return false;
            }
            end = static_cast<size_t>(n);
            total += static_cast<long long>(n);
            return true;
        }
    }

    int fd;
    std::unique_ptr<char[]> data;
    size_t pos = 0;
    size_t end = 0;
    long long total = 0;  // bytes read from the file so far
    bool atEnd = false;
    bool failed = false;
};

struct OpenTextFile {
    FILE* file = nullptr;              // writing
    std::unique_ptr<InputFile> input;  // reading
    FileMode mode = FileMode::Input;

    bool IsOpen() const { return file != nullptr || input != nullptr; }
};

std::mutex filesMutex;
OpenTextFile files[kFileNumbers + 1];  // index 0 unused

bool ValidNumber(int n) {
    return n >= 1 && n <= kFileNumbers;
}

int Fail(int number, RunTimeError* err) {
    if (number == kNotRegular) {
        if (err != nullptr) *err = {kErrPathFileAccess, kNotRegularText};
        return kErrPathFileAccess;
    }
    if (err != nullptr) {
        err->number = number;
        err->text = number == 0 ? std::string() : ErrorText(number);
    }
    return number;
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "File not found" when the folder is there but the file is not; "Path not found" otherwise.
int NotFound(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return kErrFileNotFound;
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    return DirectoryExists(folder) ? kErrFileNotFound : kErrPathNotFound;
}

int ErrorForErrno(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
            return NotFound(path);
        case ENOTDIR:
            return kErrPathNotFound;
        case EACCES:
        case EPERM:
            return kErrPermissionDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kErrDiskFull;
        case EIO:
            return kErrDeviceIO;
        case EMFILE:
        case ENFILE:
            return kErrTooManyFiles;
        case ENAMETOOLONG:
            return kErrBadFileNumber;
        default:  // EISDIR, EROFS, ELOOP, ETXTBSY …
            return kErrPathFileAccess;
    }
}

// 0 when a file of this kind may be opened so: never a folder, which opens for reading but is no
// text file; for input only a regular file, since a FIFO or a device could make a read wait for
// good or never end.
int KindError(const struct stat& st, FileMode mode) {
    if (S_ISDIR(st.st_mode)) return kErrPathFileAccess;
    if (mode == FileMode::Input && !S_ISREG(st.st_mode)) return kNotRegular;
    return 0;
}

int OpenFlags(FileMode mode) {
    switch (mode) {
        case FileMode::Input:
            // Without waiting: a FIFO put there since the check opens at once, and is refused.
            return O_RDONLY | O_NONBLOCK | O_CLOEXEC;
        case FileMode::Output:
            return O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        case FileMode::Append:
            break;
    }
    return O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
}

// The opened file, or a run-time error number (kNotRegular for input that is no regular file).
int Open(const std::string& path, FileMode mode, OpenTextFile* opened) {
    // Input that is no regular file is not even opened: opening some devices does something.
    struct stat st {};
    if (mode == FileMode::Input && stat(path.c_str(), &st) == 0 && KindError(st, mode) != 0)
        return KindError(st, mode);
    const int fd = open(path.c_str(), OpenFlags(mode), 0666);
    if (fd < 0) return ErrorForErrno(errno, path);
    const int kind = fstat(fd, &st) == 0 ? KindError(st, mode) : ErrorForErrno(errno, path);
    if (kind != 0) {
        close(fd);
        return kind;
    }
    opened->mode = mode;
    if (mode == FileMode::Input) {
        opened->input = std::make_unique<InputFile>(fd);
        return 0;
    }
    FILE* f = fdopen(fd, mode == FileMode::Output ? "w" : "a");
    if (f == nullptr) {
        const int error = ErrorForErrno(errno, path);
        close(fd);
        return error;
    }
    // Whole lists are written line by line: large blocks, few system calls.
    setvbuf(f, nullptr, _IOFBF, 64 * 1024);
    opened->file = f;
    return 0;
}

// The error of a failed read or write on an open file.
int StreamError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kErrDiskFull;
        default:
            return kErrDeviceIO;
    }
}

}  // namespace

std::string ErrorText(int number) {
    switch (number) {
        case kErrBadFileNumber:
            return "Bad file name or number";
        case kErrFileNotFound:
            return "File not found";
        case kErrBadFileMode:
            return "Bad file mode";
        case kErrFileAlreadyOpen:
            return "File already open";
        case kErrDeviceIO:
            return "Device I/O error";
        case kErrDiskFull:
            return "Disk full";
        case kErrInputPastEnd:
            return "Input past end of file";
        case kErrTooManyFiles:
            return "Too many files";
        case kErrPermissionDenied:
            return "Permission denied";
        case kErrPathFileAccess:
            return "Path/File access error";
        case kErrPathNotFound:
            return "Path not found";
        default:
            return "Application-defined or object-defined error";
    }
}

int FreeFile() {
    std::lock_guard lock(filesMutex);
    for (int n = 1; n <= kFileNumbers; ++n) {
        if (!files[n].IsOpen()) return n;
    }
    return 0;
}

int OpenFile(const std::string& path, FileMode mode, int fileNumber, RunTimeError* err) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber) || path.empty()) return Fail(kErrBadFileNumber, err);
    if (files[fileNumber].IsOpen()) return Fail(kErrFileAlreadyOpen, err);
    return Fail(Open(path, mode, &files[fileNumber]), err);
}

int LineInput(int fileNumber, std::string* line, RunTimeError* err) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber) || !files[fileNumber].IsOpen())
        return Fail(kErrBadFileNumber, err);
    if (files[fileNumber].mode != FileMode::Input) return Fail(kErrBadFileMode, err);
    InputFile& in = *files[fileNumber].input;
    line->clear();
    if (!in.Fill()) return Fail(in.failed ? kErrDeviceIO : kErrInputPastEnd, err);
    // The line is taken a block at a time up to its LF; what lies beyond the limit is passed
    // over, still a block at a time.
    for (;;) {
        const char* from = in.data.get() + in.pos;
        const size_t left = in.end - in.pos;
        const void* lf = std::memchr(from, '\n', left);
        const size_t length = lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : left;
        line->append(from, std::min(length, kMaxLineLength - line->size()));
        if (lf != nullptr) {
            in.pos += length + 1;
            break;
        }
        in.pos = in.end;
        if (!in.Fill()) {
            if (in.failed) return Fail(kErrDeviceIO, err);
            break;
        }
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return Fail(0, err);
}

int PrintLine(int fileNumber, const std::string& line, RunTimeError* err) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber) || !files[fileNumber].IsOpen())
        return Fail(kErrBadFileNumber, err);
    if (files[fileNumber].mode == FileMode::Input) return Fail(kErrBadFileMode, err);
    FILE* f = files[fileNumber].file;
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size() ||
        std::fwrite("\r\n", 1, 2, f) != 2) {
        return Fail(StreamError(errno), err);
    }
    return Fail(0, err);
}

bool AtEof(int fileNumber) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber) || !files[fileNumber].IsOpen()) return true;
    if (files[fileNumber].mode != FileMode::Input) return true;
    return !files[fileNumber].input->Fill();
}

long long FileLength(int fileNumber) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber) || !files[fileNumber].IsOpen()) return -1;
    const OpenTextFile& open = files[fileNumber];
    int fd = -1;
    if (open.input != nullptr) {
        fd = open.input->fd;
    } else {
        if (std::fflush(open.file) != 0) return -1;
        fd = fileno(open.file);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

long long BytesRead(int fileNumber) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber) || files[fileNumber].input == nullptr) return -1;
    return files[fileNumber].input->total;
}

int CloseFile(int fileNumber, RunTimeError* err) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber)) return Fail(kErrBadFileNumber, err);
    if (files[fileNumber].input != nullptr) {
        const bool failed = files[fileNumber].input->failed;
        files[fileNumber] = OpenTextFile{};
        return Fail(failed ? kErrDeviceIO : 0, err);
    }
    FILE* f = files[fileNumber].file;
    if (f == nullptr) return Fail(0, err);
    files[fileNumber] = OpenTextFile{};
    errno = 0;
    bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0) failed = true;
    return Fail(failed ? StreamError(errno) : 0, err);
}

void CloseAllFiles() {
    for (int n = 1; n <= kFileNumbers; ++n) CloseFile(n);
}

}  // namespace kv
