#pragma once
// Helpers for the library's tests: temporary folders, a fixture process tree, file times, and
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

namespace kvtest {

namespace fs = std::filesystem;

// Times in these tests are UTC; the library formats local time, so both agree on the zone.
inline const bool kZoneSet = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "kelvane-modlib-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    fs::path path_;
};

inline void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file of the given size (sparse) stamped with the given UTC time.
inline void MakeFile(const fs::path& path, off_t size, int year, int month, int day, int hour,
                     int minute, int second = 0) {
    WriteFile(path, "");
    truncate(path.c_str(), size);
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    timespec times[2] = {{timegm(&t), 0}, {timegm(&t), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A /proc of processes whose maps each map some files as code.
class ProcTree {
public:
    ProcTree() : root_(dir_.path() / "proc") { fs::create_directories(root_); }
    std::string Root() const { return root_.string(); }

    // One more process mapping each of paths; the inode of a path is its own, so one path is
    // one module however many processes map it.
    void AddProcess(const std::vector<std::string>& paths) {
        std::string maps;
        for (const std::string& path : paths) {
            maps += "7f0000000000-7f0000001000 r-xp 00000000 fe:01 " +
                    std::to_string(InodeOf(path)) + "     " + path + "\n";
        }
        WriteFile(root_ / std::to_string(nextPid_++) / "maps", maps);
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
                      dir_.path() / kv::kKvLibraryName);
        binding_ = std::make_unique<kv::KvBinding>(dir_.str());
        setenv("KELVANE_PROC_ROOT", procRoot.c_str(), 1);
        setenv("KELVANE_MODULES_DEP", (dir_.path() / "modules.dep").c_str(), 1);
        binding_->kvModuleUsage();  // loads the library while the settings are in place
        unsetenv("KELVANE_PROC_ROOT");
        unsetenv("KELVANE_MODULES_DEP");
    }
    std::string Directory() const { return dir_.str(); }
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
