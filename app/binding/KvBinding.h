#pragma once
// The program's binding to libkelvaned.so. The library is loaded when it is first needed: from
// the program's own directory, or where the program's run path leads when it is not there
// (the installed lib/kelvane); and each export is bound by name when it is first called.
// A missing library or export throws KvBindingError with a message that names it; the caller
// shows that message.
//
// Buffers passed to the text calls must hold KV_PATH_BUFFER_SIZE (name, path),
// KV_DATE_BUFFER_SIZE, KV_TIME_BUFFER_SIZE or KV_ROW_BUFFER_SIZE characters (kelvaned.h).
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

#include "FileStamp.h"
#include "kelvaned.h"

namespace kv {

inline constexpr const char* kKvLibraryName = "libkelvaned.so";

// "Cannot load libkelvaned.so from <dir>: <loader text>" or
// "libkelvaned.so has no export kvGridRow".
class KvBindingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KvBinding {
public:
    // Binds to libkelvaned.so in directory; empty means the program's own (ProgramDirectory of
    // SharedObject.h) and then the program's run path.
    explicit KvBinding(std::string directory = {});
    ~KvBinding();
    KvBinding(const KvBinding&) = delete;
    KvBinding& operator=(const KvBinding&) = delete;

    // The binding the program uses. SetProgramDirectory (tests, before any use) points it at
    // another directory and drops what it had bound; references to the old one become invalid.
    static KvBinding& Program();
    static void SetProgramDirectory(const std::string& directory);

    const std::string& Directory() const { return directory_; }

    // Each forwards to the export of the same name (kelvaned.h).
    int16_t kvModuleFirst();
    int16_t kvModuleNext();
    int32_t kvModuleName(char* buffer);
    int32_t kvModulePath(char* buffer);
    int32_t kvModuleFilePath(char* buffer);
    int16_t kvModuleFileStamp(KvFileStamp* stamp);
    uint16_t kvModuleUsage();
    uint16_t kvModuleHandle();
    uint32_t kvModuleSize();
    int32_t kvModuleDateStr(char* buffer);
    int32_t kvModuleTimeStr(char* buffer, int16_t twelveHour);
    int32_t kvGridRow(char* buffer);
    int16_t kvModuleReplaced();
    uint32_t kvUnreadableProcesses();
    uintptr_t kvAddrOfVBString(const char* text);
    void* kvCopyByPointer(void* destination, const void* source, uint16_t count);

    // Conveniences over the calls above.
    std::string ModulePath();
    std::string ModuleFilePath();
    std::string GridRow();
    FileStamp ModuleFileStamp();  // not present when the file was not found

private:
    enum Export {
        kFirst,
        kNext,
        kName,
        kPath,
        kUsage,
        kHandle,
        kSize,
        kDateStr,
        kTimeStr,
        kGridRow,
        kUnreadable,
        kAddrOf,
        kCopy,
        kReplaced,
        kFilePath,
        kFileStamp,
        kExportCount
    };
    void* Bind(Export which);
    // The text of one of the path calls, from a buffer of KV_PATH_BUFFER_SIZE.
    std::string PathOf(int32_t (KvBinding::*call)(char*));
    template <typename Fn>
    Fn Get(Export which) {
        return reinterpret_cast<Fn>(Bind(which));
    }

    std::string directory_;
    bool runPath_;  // whether the run path is searched when directory_ has no library
    std::mutex mutex_;
    void* library_ = nullptr;
    void* exports_[kExportCount] = {};
};

}  // namespace kv
