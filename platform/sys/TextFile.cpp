#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace kv {

namespace {

constexpr int kFileNumbers = 255;

struct OpenTextFile {
    FILE* file = nullptr;
    FileMode mode = FileMode::Input;
};

std::mutex filesMutex;
OpenTextFile files[kFileNumbers + 1];  // index 0 unused

bool ValidNumber(int n) {
    return n >= 1 && n <= kFileNumbers;
}

int Fail(int number, RunTimeError* err) {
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

FILE* OpenStream(const std::string& path, FileMode mode, int* error) {
    int flags = O_CLOEXEC;
    const char* fmode = "r";
    switch (mode) {
        case FileMode::Input:
            flags |= O_RDONLY;
            break;
        case FileMode::Output:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            fmode = "w";
            break;
        case FileMode::Append:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            fmode = "a";
            break;
    }
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        *error = ErrorForErrno(errno, path);
        return nullptr;
    }
    // A folder opens for reading but is no text file.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        *error = kErrPathFileAccess;
        return nullptr;
    }
    FILE* f = fdopen(fd, fmode);
    if (f == nullptr) {
        *error = ErrorForErrno(errno, path);
        close(fd);
        return nullptr;
    }
    // Whole lists are read and written line by line: large blocks, few system calls.
    setvbuf(f, nullptr, _IOFBF, 64 * 1024);
    return f;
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
        if (files[n].file == nullptr) return n;
    }
    return 0;
}

int OpenFile(const std::string& path, FileMode mode, int fileNumber, RunTimeError* err) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber) || path.empty()) return Fail(kErrBadFileNumber, err);
    if (files[fileNumber].file != nullptr) return Fail(kErrFileAlreadyOpen, err);
    int error = 0;
    FILE* f = OpenStream(path, mode, &error);
    if (f == nullptr) return Fail(error, err);
    files[fileNumber] = OpenTextFile{f, mode};
    return Fail(0, err);
}

int LineInput(int fileNumber, std::string* line, RunTimeError* err) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber) || files[fileNumber].file == nullptr)
        return Fail(kErrBadFileNumber, err);
    if (files[fileNumber].mode != FileMode::Input) return Fail(kErrBadFileMode, err);
    FILE* f = files[fileNumber].file;
    line->clear();
    int c = getc_unlocked(f);
    if (c == EOF) return Fail(ferror(f) ? kErrDeviceIO : kErrInputPastEnd, err);
    // Gathered in blocks: appending a character at a time costs more than the reading.
    char block[512];
    size_t n = 0;
    size_t kept = 0;
    for (; c != EOF && c != '\n'; c = getc_unlocked(f)) {
        if (kept == kMaxLineLength) continue;
        block[n++] = static_cast<char>(c);
        ++kept;
        if (n == sizeof block) {
            line->append(block, n);
            n = 0;
        }
    }
    line->append(block, n);
    if (c == EOF && ferror(f)) return Fail(kErrDeviceIO, err);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return Fail(0, err);
}

int PrintLine(int fileNumber, const std::string& line, RunTimeError* err) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber) || files[fileNumber].file == nullptr)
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
    if (!ValidNumber(fileNumber) || files[fileNumber].file == nullptr) return true;
    if (files[fileNumber].mode != FileMode::Input) return true;
    FILE* f = files[fileNumber].file;
    int c = getc_unlocked(f);
    if (c == EOF) return true;
    ungetc(c, f);
    return false;
}

int CloseFile(int fileNumber, RunTimeError* err) {
    std::lock_guard lock(filesMutex);
    if (!ValidNumber(fileNumber)) return Fail(kErrBadFileNumber, err);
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
