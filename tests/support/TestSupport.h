#pragma once
// What every test executable may use: private temporary folders, files with chosen contents and
// dates, a moment in local time from its fields, and a command run as a process.
#include <ctime>
#include <string>

namespace kv::test {

// A private folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // A word that no other folder made this way has while this one exists (its random part), for
    // a file whose name must be its own among every process of the machine: the walk sees the
    // modules of other test runs too, and a module is looked up by its file name.
    std::string Tag() const { return path_.substr(path_.size() - 6); }

private:
    std::string path_;
};

// Writes text as the whole file, creating the folders above it.
void WriteFile(const std::string& path, const std::string& text);
void CopyFile(const std::string& from, const std::string& to);
void SetModificationTime(const std::string& path, time_t t);
// The whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// What a command run as a process did: its exit status (-1 when it did not exit) and what it
// wrote to standard output and to standard error.
struct CommandOutcome {
    int status;
    std::string out, err;
};

// Runs command through the shell, standard input from /dev/null, and catches its output and
// errors in files of a private folder.
CommandOutcome RunCommand(const std::string& command);

// The moment that shows as these fields in the local zone (month 1 to 12), daylight saving time
// as the zone has it on that day.
time_t LocalMoment(int year, int month, int day, int hour, int minute, int second);

}  // namespace kv::test
