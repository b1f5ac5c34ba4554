#pragma once
// What the walk and loader tests share: private temporary folders, files with chosen dates, and
// child processes that map a library.
#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

#include "ModuleWalk.h"

namespace kv::test {

// A private folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void CopyFile(const std::string& from, const std::string& to);
void WriteFile(const std::string& path, const std::string& text);
void SetModificationTime(const std::string& path, time_t t);

// Runs walk_mapper on the given libraries until Stop (or destruction) ends it.
class MapperProcess {
public:
    explicit MapperProcess(const std::vector<std::string>& libraries);
    ~MapperProcess();
    MapperProcess(const MapperProcess&) = delete;
    MapperProcess& operator=(const MapperProcess&) = delete;
    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    void Stop();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    bool ready_ = false;
};

std::string BinFile(const std::string& name);
const ModuleInfo* FindModule(const std::vector<ModuleInfo>& modules, const std::string& path);

}  // namespace kv::test
