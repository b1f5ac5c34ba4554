// libkelvaned.so: the system's module walk with its accessors, the grid row of the module the
// walk stands on, and two memory helpers, exported with C linkage.
//
// One walk state lives in the library's static data and is shared by every caller; a mutex
// keeps callers on several threads from tearing it. The file-entry cache holds the directory
// search result for the module the walk stands on: first and next clear it, and the first size,
// date or time question fills it, so a file is searched once per entry, found or not.
//
// The grid row shows the control characters of a path (TAB, newline, the other C0 characters,
// DEL) as "?", so that a row always has its fields; the path and name calls give it as it is.
//
// At load the library reads two settings from the environment, so that tests can point its walk
// at a fixture tree without further exports:
//   KELVANE_PROC_ROOT    the process file system to walk instead of /proc
//   KELVANE_MODULES_DEP  the modules.dep that names the kernel modules' files
// They are read with secure_getenv, so a privileged (set-id) caller ignores them.
#define KELVANED_BUILD 1
#include "kelvaned.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "FileFind.h"
#include "ModuleRow.h"
#include "ModuleWalk.h"

static_assert(KV_ROW_BUFFER_SIZE >= PATH_MAX + kv::kRowFixedSize);
static_assert(KV_DATE_BUFFER_SIZE >= kv::kDateTextSize && KV_TIME_BUFFER_SIZE >= kv::kTimeTextSize);

namespace {

struct WalkState {
    kv::MODULEENTRY entry;
    kv::DosFindData cache;
    kv::FileStamp stamp;  // of the file the cache describes; not present when none was found
    bool cacheFilled;     // the cache holds the search result of this entry, found or not
};

// Zero when the library is loaded.
WalkState state;
std::mutex stateMutex;

// The settings read at load. They are plain arrays, set before any C++ object of the library
// is constructed, and handed to the walk when the first walk starts (the walk's own settings
// are constructed after this function runs).
char procRootSetting[PATH_MAX];
char modulesDepSetting[PATH_MAX];
bool settingsApplied = false;

void CopySetting(const char* name, char* out) {
    const char* value = secure_getenv(name);
    if (value != nullptr && std::strlen(value) < PATH_MAX) std::strcpy(out, value);
}

__attribute__((constructor)) void ReadWalkSettings() {
    CopySetting("KELVANE_PROC_ROOT", procRootSetting);
    CopySetting("KELVANE_MODULES_DEP", modulesDepSetting);
}

void ApplyWalkSettings() {
    if (settingsApplied) return;
    settingsApplied = true;
    if (procRootSetting[0] == '\0' && modulesDepSetting[0] == '\0') return;
    kv::WalkSettings settings = kv::GetWalkSettings();
    if (procRootSetting[0] != '\0') settings.procRoot = procRootSetting;
    if (modulesDepSetting[0] != '\0') settings.modulesDep = modulesDepSetting;
    kv::SetWalkSettings(settings);
}

void ClearCache() {
    std::memset(&state.cache, 0, sizeof state.cache);
    state.stamp = kv::FileStamp();
    state.cacheFilled = false;
}

// The path held in the record, never reading past its field.
size_t PathLength() {
    return strnlen(state.entry.szExePath, sizeof state.entry.szExePath);
}

// Where the file-name part of the path starts.
size_t NameStart(size_t length) {
    return length - kv::FileNamePart(std::string_view(state.entry.szExePath, length)).size();
}

int32_t CopyOut(char* buffer, const char* text, size_t length) {
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int32_t>(length);
}

// Fills the file-entry cache once per entry; the find takes read-only files as well. A file
// that is not found leaves it zero for the rest of the entry.
void FillCache() {
    if (state.cacheFilled) return;
    state.cacheFilled = true;
    if (PathLength() == 0) return;
    std::string path = kv::ModuleFactsPath(state.entry);
    kv::FindFirstFile(path.c_str(), kv::kAttrNormal, &state.cache, &state.stamp);
}

int32_t NameText(char* buffer) {
    size_t length = PathLength();
    size_t start = NameStart(length);
    return CopyOut(buffer, state.entry.szExePath + start, length - start);
}

int32_t DateText(char* buffer) {
    FillCache();
    return static_cast<int32_t>(kv::DosDateText(state.cache.wrDate, buffer));
}

int32_t TimeText(char* buffer, bool twelveHour) {
    FillCache();
    return static_cast<int32_t>(kv::DosTimeText(state.cache.wrTime, twelveHour, buffer));
}

}  // namespace

extern "C" {

int16_t kvModuleFirst(void) {
    std::lock_guard lock(stateMutex);
    std::memset(&state.entry, 0, sizeof state.entry);
    state.entry.dwSize = kv::kModuleEntrySize;
    ClearCache();
    ApplyWalkSettings();
    return kv::ModuleFirst(&state.entry) ? 1 : 0;
}

int16_t kvModuleReplaced(void) {
    std::lock_guard lock(stateMutex);
    return kv::ModuleReplaced(state.entry) ? 1 : 0;
}

uint32_t kvUnreadableProcesses(void) {
    return kv::SnapshotUnreadable();
}

int16_t kvModuleNext(void) {
    std::lock_guard lock(stateMutex);
    ClearCache();
    return kv::ModuleNext(&state.entry) ? 1 : 0;
}

int32_t kvModuleName(char* buffer) {
    std::lock_guard lock(stateMutex);
    return NameText(buffer);
}

int32_t kvModulePath(char* buffer) {
    std::lock_guard lock(stateMutex);
    return CopyOut(buffer, state.entry.szExePath, PathLength());
}

int32_t kvModuleFilePath(char* buffer) {
    std::lock_guard lock(stateMutex);
    const std::string path = kv::ModuleFactsPath(state.entry);
    return CopyOut(buffer, path.c_str(), path.size() < KV_PATH_BUFFER_SIZE ? path.size() : 0);
}

uint16_t kvModuleUsage(void) {
    std::lock_guard lock(stateMutex);
    return state.entry.wcUsage;
}

uint16_t kvModuleHandle(void) {
    std::lock_guard lock(stateMutex);
    return state.entry.hModule;
}

uint32_t kvModuleSize(void) {
    std::lock_guard lock(stateMutex);
    FillCache();
    return state.cache.size;
}

int32_t kvModuleDateStr(char* buffer) {
    std::lock_guard lock(stateMutex);
    return DateText(buffer);
}

int32_t kvModuleTimeStr(char* buffer, int16_t twelveHour) {
    std::lock_guard lock(stateMutex);
    return TimeText(buffer, twelveHour != 0);
}

int16_t kvModuleFileStamp(KvFileStamp* stamp) {
    std::lock_guard lock(stateMutex);
    FillCache();
    if (!state.stamp.present) return 0;
    *stamp = {state.stamp.dev, state.stamp.ino, state.stamp.size, state.stamp.mtimeNs,
              state.stamp.ctimeNs};
    return 1;
}

int32_t kvGridRow(char* buffer) {
    std::lock_guard lock(stateMutex);
    FillCache();
    return static_cast<int32_t>(kv::ModuleRowText(
        std::string_view(state.entry.szExePath, PathLength()), state.entry.wcUsage,
        state.cache.size, state.cache.wrDate, state.cache.wrTime, buffer));
}

uintptr_t kvAddrOfVBString(const char* text) {
    return reinterpret_cast<uintptr_t>(text);
}

void* kvCopyByPointer(void* destination, const void* source, uint16_t count) {
    if (count == 0) return destination;
    return std::memmove(destination, source, count);
}

}  // extern "C"
