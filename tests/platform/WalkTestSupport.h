#pragma once
// What the walk and loader tests share: child processes that map a library, and the built
// programs and libraries beside the tests.
#include <sys/types.h>

#include <string>
#include <vector>

#include "ModuleWalk.h"
#include "TestSupport.h"

namespace kv::test {

// Runs walk_mapper on the given libraries until Stop (or destruction) ends it. With a launcher,
// the launcher's command runs with walk_mapper's path and the libraries as its last arguments
// (unshare, sh -c, or a copy of walk_mapper elsewhere).
class MapperProcess {
public:
    explicit MapperProcess(const std::vector<std::string>& libraries,
                           const std::vector<std::string>& launcher = {});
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

// A walk_mapper in a mount namespace of its own (unshare -m, which needs root) that maps a copy of
// source as code at folder/name: there a tmpfs laid over folder holds the copy, and here folder
// stays as it was. ready() is false where no such namespace can be made.
class OtherNamespaceMapper : public MapperProcess {
public:
    OtherNamespaceMapper(const std::string& folder, const std::string& source,
                         const std::string& name);
};

// A package built with dpkg-deb --build from copies of the tests' library (libwalk_probe.so),
// installed by dpkg into a database of its own in dir ("db"); its files lie in dir's folder
// "files" under the names given, at their real paths, so that a process maps them as listed.
class FixturePackage {
public:
    FixturePackage(const TempDir& dir, const std::vector<std::string>& names);
    bool installed() const { return installed_; }
    const std::string& Database() const { return database_; }
    std::string File(const std::string& name) const { return files_ + "/" + name; }
    // The paths whose MD5 sum dpkg --verify finds changed.
    std::vector<std::string> DpkgChangedSums() const;

private:
    std::string database_, files_;
    bool installed_ = false;
};

// A fixture tree in place of /proc as the walk's setting while the object lives; the setting
// before it comes back when it goes.
class FixtureProcRoot {
public:
    FixtureProcRoot();
    ~FixtureProcRoot();
    FixtureProcRoot(const FixtureProcRoot&) = delete;
    FixtureProcRoot& operator=(const FixtureProcRoot&) = delete;
    const std::string& path() const { return dir_.path(); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    // A process of another mount namespace that maps source's copy as code under path, a path
    // that need not exist here: the copy lies at <tree>/<pid>/root<path>, and the process's maps
    // give its device and inode. Returns where the copy lies.
    std::string MapInOwnRoot(pid_t pid, const std::string& path, const std::string& source);

private:
    TempDir dir_;
    WalkSettings saved_;
};

std::string BinFile(const std::string& name);
const ModuleInfo* FindModule(const std::vector<ModuleInfo>& modules, const std::string& path);

}  // namespace kv::test
