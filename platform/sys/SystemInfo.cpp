// System figures from the process file system. Every file is read up to a fixed size and
// parsed field by field, so a short, long or garbled file gives "unknown", never a crash.
#include "SystemInfo.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>

#include "SmallFile.h"

namespace kv {

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;

std::mutex rootMutex;
std::string root = "/proc";

std::string Root() {
    std::lock_guard lock(rootMutex);
    return root;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The unsigned number at the front of text after blanks; text moves past it.
std::optional<uint64_t> TakeNumber(std::string_view& text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{}) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

// "MemAvailable:    8123456 kB"
std::optional<uint64_t> MemAvailableBytes(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    size_t at = 0;
    while (at < meminfo.size()) {
        size_t end = meminfo.find('\n', at);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        auto kib = TakeNumber(line);
        if (!kib || *kib > UINT64_MAX / 1024) return std::nullopt;
        return *kib * 1024;
    }
    return std::nullopt;
}

// Percentage of max that is not used, 0 to 100.
std::optional<int> FreePercent(uint64_t used, uint64_t max) {
    if (max == 0) return std::nullopt;
    if (used >= max) return 0;
    return static_cast<int>(static_cast<long double>(max - used) * 100 / max);
}

// file-nr: "2144\t0\t9223372036854775807" (allocated, allocated but unused, maximum)
std::optional<int> FreeFileHandlePercent(const std::string& procRoot) {
    std::string text = ReadFileUpTo(procRoot + "/sys/fs/file-nr", kMaxFileBytes);
    std::string_view view = text;
    auto allocated = TakeNumber(view);
    auto unused = TakeNumber(view);
    auto max = TakeNumber(view);
    if (!allocated || !unused || !max) return std::nullopt;
    uint64_t used = *unused <= *allocated ? *allocated - *unused : 0;
    return FreePercent(used, *max);
}

// The number of process identifiers in use: every thread holds one. loadavg:
// "0.52 0.58 0.59 2/1287 401234" (the part after "/" counts the threads of the system).
std::optional<uint64_t> PidsInUse(const std::string& procRoot) {
    std::string text = ReadFileUpTo(procRoot + "/loadavg", kMaxFileBytes);
    size_t slash = text.find('/');
    if (slash != std::string::npos) {
        std::string_view view = std::string_view(text).substr(slash + 1);
        if (auto count = TakeNumber(view)) return count;
    }
    // No loadavg: count the processes.
    DIR* dir = opendir(procRoot.c_str());
    if (dir == nullptr) return std::nullopt;
    uint64_t count = 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] >= '1' && e->d_name[0] <= '9') ++count;
    }
    closedir(dir);
    return count;
}

std::optional<int> FreePidPercent(const std::string& procRoot) {
    std::string text = ReadFileUpTo(procRoot + "/sys/kernel/pid_max", kMaxFileBytes);
    std::string_view view = text;
    auto max = TakeNumber(view);
    if (!max) return std::nullopt;
    auto used = PidsInUse(procRoot);
    if (!used) return std::nullopt;
    return FreePercent(*used, *max);
}

}  // namespace

uint32_t GetWinFlags() {
    return WF_ENHANCED;
}

uint64_t GetFreeSpace(int /*flags*/) {
    return MemAvailableBytes(ReadFileUpTo(Root() + "/meminfo", kMaxFileBytes)).value_or(0);
}

// A figure that cannot be read does not count; with neither readable the answer is 100.
int GetFreeSystemResources(int /*flags*/) {
    std::string procRoot = Root();
    auto files = FreeFileHandlePercent(procRoot);
    auto pids = FreePidPercent(procRoot);
    if (files && pids) return std::min(*files, *pids);
    if (files) return *files;
    if (pids) return *pids;
    return 100;
}

void SetSystemInfoRoot(const std::string& procRoot) {
    std::lock_guard lock(rootMutex);
    root = procRoot.empty() ? "/proc" : procRoot;
}

}  // namespace kv
