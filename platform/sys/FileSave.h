#pragma once
// Saving a file where other users may have put things.
//
// The target is found by following its symbolic links as the protected-links rule allows
// (ProtectedPath.h). When it is absent, or a regular file with one name that the saving user
// owns, the new contents go to a new file in the target's folder, which takes the target's name
// only once every byte is written and on the disk; until then, and after any failure, the target
// is as it was and the new file is gone. Any other target is written in place, so that it keeps
// its names, owner, mode and kind: a file with several hard links, another user's file, a device.
// A FIFO that no process reads is refused at once. A link of the process file system
// (/dev/stdout, /proc/self/fd/N) is followed by the kernel and its file written in place.
//
// A new file is named ".<name>.kvsave-<pid>-<random>" and locked by its writer. A save ended by
// TERM, INT or HUP removes it; one left by a save that was killed outright is removed by the
// next save of the same target, once its writer is gone.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ProtectedPath.h"

namespace kv {

class FileSave {
public:
    explicit FileSave(std::string path);  // the target, as bytes
    ~FileSave();                          // removes the new file unless Commit succeeded
    FileSave(const FileSave&) = delete;
    FileSave& operator=(const FileSave&) = delete;

    // Finds the target and opens the file to write: a new one (with the target's permissions,
    // less set-user-ID and set-group-ID, when it exists) or the target itself.
    bool Open();
    // Buffered; a failure is remembered and reported by Write and Commit.
    bool Write(std::string_view bytes);
    // Writes what is buffered, syncs and closes; a new file is renamed over the target.
    bool Commit();

    // The text of the first failure ("Permission denied", "File too large" …).
    const std::string& ErrorText() const { return error_; }

private:
    bool Fail(int error);
    bool OpenNewFile(std::optional<mode_t> oldMode);
    bool OpenInPlace(mode_t oldMode);
    bool Flush();
    bool Close();
    void Discard();

    std::string path_;
    PathPlace place_;
    std::string temp_;  // the new file's name in the target's folder; empty when in place
    std::string buffer_;
    std::string error_;
    int fd_ = -1;
    size_t written_ = 0;  // bytes in the file
    bool failed_ = false;
};

}  // namespace kv
