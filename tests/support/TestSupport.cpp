/*
 * Setup steps here throw when they fail, while reading a file or running a command shows failure
 * in its result. RunCommand builds on the others: it sends output to files in a TempDir and reads
 * them before that folder goes.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kv::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kelvane-test-XXXXXX").string();
    // mkdtemp fills in the six X in place, and Tag() relies on them ending the path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // The path without symbolic links (TMPDIR may name one): the walk gives the paths that
    // processes' maps show, and those are the files' own.
    path_ = fs::canonical(pattern).string();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Without the error code, a failed removal would throw from the destructor and end the
    // program.
    fs::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& text) {
    std::error_code ignored;
    // The error can be ignored: a folder still missing makes the open below fail, which throws.
    fs::create_directories(fs::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

void CopyFile(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

CommandOutcome RunCommand(const std::string& command) {
    const TempDir dir;
    const std::string out = dir.File("out"), err = dir.File("err");
    // In "a; b" the redirections would bind to b alone, so command must be a single one.
    const std::string line = command + " >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out), ReadWholeFile(err)};
}

void SetModificationTime(const std::string& path, time_t t) {
    timespec times[2] = {{t, 0}, {t, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("utimensat " + path);
}

time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // March 2024 becomes 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // With 0, summer moments would come out shifted.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace kv::test
