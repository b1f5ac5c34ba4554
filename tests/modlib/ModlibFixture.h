#pragma once
// Helpers for the library's tests: files of a chosen size and time, a fixture process tree, and
// fresh loads of the built library whose walk reads a fixture tree.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KvBinding.h"
#include "TestSupport.h"

namespace kvtest {

namespace fs = std::filesystem;

// The tests run in UTC, so that every local time exists once.
inline const bool kZoneSet = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

using kv::test::TempDir;

// A file of the given size (sparse) stamped with the given time.
inline void MakeFile(const std::string& path, off_t size, int year, int month, int day, int hour,
                     int minute, int second = 0) {
    kv::test::WriteFile(path, "");
    if (truncate(path.c_str(), size) != 0) ADD_FAILURE() << "truncate " << path;
    kv::test::SetModificationTime(path,
                                  kv::test::LocalMoment(year, month, day, hour, minute, second));
}

// A /proc of processes whose maps each map some files as code.
class ProcTree {
public:
    ProcTree() : root_(fs::path(dir_.path()) / "proc") { fs::create_directories(root_); }
    std::string Root() const { return root_.string(); }

    // One more process mapping each of paths; the inode of a path is its own, so one path is
    // one module however many processes map it.
    void AddProcess(const std::vector<std::string>& paths) {
        std::string maps;
        for (const std::string& path : paths) {
            maps += "7f0000000000-7f0000001000 r-xp 00000000 fe:01 " +
                    std::to_string(InodeOf(path)) + "     " + path + "\n";
        }
        kv::test::WriteFile(root_ / std::to_string(nextPid_++) / "maps", maps);
    }

private:
    size_t InodeOf(const std::string& path) {
        for (size_t i = 0; i < paths_.size(); ++i) {
            if (paths_[i] == path) return 1000 + i;
        }
        paths_.push_back(path);
        return 1000 + paths_.size() - 1;
    }

    TempDir dir_;
    fs::path root_;
    int nextPid_ = 100;
    std::vector<std::string> paths_;
};

// A fresh load of the built library (a copy in a folder of its own, so that its load-time
// settings are read again) whose walk reads procRoot.
class FixtureLibrary {
public:
    explicit FixtureLibrary(const std::string& procRoot) {
        fs::copy_file(fs::path(KELVANE_BIN_DIR) / kv::kKvLibraryName,
                      dir_.File(kv::kKvLibraryName));
        binding_ = std::make_unique<kv::KvBinding>(dir_.path());
        setenv("KELVANE_PROC_ROOT", procRoot.c_str(), 1);
        setenv("KELVANE_MODULES_DEP", dir_.File("modules.dep").c_str(), 1);
        binding_->kvModuleUsage();  // loads the library while the settings are in place
        unsetenv("KELVANE_PROC_ROOT");
        unsetenv("KELVANE_MODULES_DEP");
    }
    std::string Directory() const { return dir_.path(); }
    kv::KvBinding& operator*() { return *binding_; }
    kv::KvBinding* operator->() { return binding_.get(); }

private:
    TempDir dir_;
    std::unique_ptr<kv::KvBinding> binding_;
};

inline std::string Text(int32_t (kv::KvBinding::*call)(char*), kv::KvBinding& kv) {
    char buffer[KV_ROW_BUFFER_SIZE];
    int32_t n = (kv.*call)(buffer);
    std::string text(buffer);
    EXPECT_EQ(n, static_cast<int32_t>(text.size())) << text;
    return text;
}

inline std::string TimeText(kv::KvBinding& kv, bool twelveHour) {
    char buffer[KV_TIME_BUFFER_SIZE];
    int32_t n = kv.kvModuleTimeStr(buffer, twelveHour ? 1 : 0);
    std::string text(buffer);
    EXPECT_EQ(n, static_cast<int32_t>(text.size())) << text;
    return text;
}

}  // namespace kvtest
