#pragma once
// Replacing a file whole or not at all. The new contents go to a temporary file in the target's
// folder, which takes the target's name only once every byte is written and on the disk; until
// then, and after any failure, the target is as it was and the temporary file is gone.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

class FileSave {
public:
    // path: the target, as bytes. A symbolic link is followed, so that the file it names is
    // replaced and the link stays.
    explicit FileSave(std::string path);
    ~FileSave();  // removes the temporary file unless Commit succeeded
    FileSave(const FileSave&) = delete;
    FileSave& operator=(const FileSave&) = delete;

    // Creates the temporary file (with the target's permissions when it exists).
    bool Open();
    // Buffered; a failure is remembered and reported by Write and Commit.
    bool Write(std::string_view bytes);
    // Writes what is buffered, syncs, closes and renames over the target.
    bool Commit();

    // The system's text for the first failure ("Permission denied", "File too large" …).
    const std::string& ErrorText() const { return error_; }

private:
    bool Fail(int error);
    bool Flush();
    void Discard();

    std::string target_;
    std::string temp_;
    std::string buffer_;
    std::string error_;
    int fd_ = -1;
    size_t written_ = 0;  // bytes in the temporary file
    bool failed_ = false;
};

}  // namespace kv
