/*
 * Forwards calls to the exports of a shared library that is opened on first use, so making a
 * binding loads nothing. Every forwarder goes through Get to Bind, which opens the library if need
 * be, looks the export up and keeps its address for later calls. The path, row and stamp helpers
 * sit on top of the forwarders and turn raw buffers and out-parameters into values. Program hands
 * out one shared instance, which is dropped when the program directory is set.
 */
#include "KvBinding.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "SharedObject.h"

namespace kv {

namespace {

// Indexed by the Export enum, so both lists must keep the same order: kGridRow is 9 and picks
// "kvGridRow". A name out of place would be cast to another function's type with nothing here to
// notice it.
const char* const kExportNames[] = {
    "kvModuleFirst",   "kvModuleNext",     "kvModuleName",          "kvModulePath",
    "kvModuleUsage",   "kvModuleHandle",   "kvModuleSize",          "kvModuleDateStr",
    "kvModuleTimeStr", "kvGridRow",        "kvUnreadableProcesses", "kvAddrOfVBString",
    "kvCopyByPointer", "kvModuleReplaced", "kvModuleFilePath",      "kvModuleFileStamp",
};

// A returned length, kept inside the buffer it measures.
size_t ClampLength(int32_t n, size_t bufferSize) {
    // Tested before the cast, because -1 as a size_t would be huge and come out as a full buffer.
    // With a buffer of 10, -1 gives 0, 4 gives 4 and 12 gives 9, which leaves room for the NUL.
    if (n <= 0) return 0;
    return std::min(static_cast<size_t>(n), bufferSize - 1);
}

std::mutex programMutex;
std::unique_ptr<KvBinding> programBinding;
std::string programDirectory;

}  // namespace

// runPath_ looks at the argument, not at directory_, which by then holds the default and no longer
// shows that no directory was given.
KvBinding::KvBinding(std::string directory)
    : directory_(directory.empty() ? ProgramDirectory() : directory), runPath_(directory.empty()) {}

KvBinding::~KvBinding() {
    CloseSharedObject(library_);
}

KvBinding& KvBinding::Program() {
    std::lock_guard lock(programMutex);
    if (!programBinding) programBinding = std::make_unique<KvBinding>(programDirectory);
    return *programBinding;
}

void KvBinding::SetProgramDirectory(const std::string& directory) {
    std::lock_guard lock(programMutex);
    programDirectory = directory;
    programBinding.reset();
}

void* KvBinding::Bind(Export which) {
    // Held through loading and lookup, so that threads racing for the first call open the library
    // once. The export itself runs after the lock is released.
    std::lock_guard lock(mutex_);
    if (exports_[which] != nullptr) return exports_[which];
    if (library_ == nullptr) {
        std::string text;
        library_ = runPath_ ? OpenProgramLibrary(directory_, kKvLibraryName, &text)
                            : OpenSharedObject(directory_ + "/" + kKvLibraryName, &text);
        // A failed load leaves library_ null, so the next call tries again.
        if (library_ == nullptr) {
            throw KvBindingError(std::string("Cannot load ") + kKvLibraryName + " from " +
                                 directory_ + ": " + text);
        }
    }
    void* address = SharedObjectSymbol(library_, kExportNames[which]);
    if (address == nullptr) {
        throw KvBindingError(std::string(kKvLibraryName) + " has no export " + kExportNames[which]);
    }
    exports_[which] = address;
    return address;
}

int16_t KvBinding::kvModuleFirst() {
    // decltype takes just the type of the kelvaned.h declaration and leaves the linker nothing to
    // resolve. The leading :: is needed because the member has the same name. Type and enum value
    // must name the same export, here and in the forwarders below.
    return Get<decltype(&::kvModuleFirst)>(kFirst)();
}
int16_t KvBinding::kvModuleNext() {
    return Get<decltype(&::kvModuleNext)>(kNext)();
}
int32_t KvBinding::kvModuleName(char* buffer) {
    return Get<decltype(&::kvModuleName)>(kName)(buffer);
}
int32_t KvBinding::kvModulePath(char* buffer) {
    return Get<decltype(&::kvModulePath)>(kPath)(buffer);
}
int32_t KvBinding::kvModuleFilePath(char* buffer) {
    return Get<decltype(&::kvModuleFilePath)>(kFilePath)(buffer);
}
int16_t KvBinding::kvModuleFileStamp(KvFileStamp* stamp) {
    return Get<decltype(&::kvModuleFileStamp)>(kFileStamp)(stamp);
}
uint16_t KvBinding::kvModuleUsage() {
    return Get<decltype(&::kvModuleUsage)>(kUsage)();
}
uint16_t KvBinding::kvModuleHandle() {
    return Get<decltype(&::kvModuleHandle)>(kHandle)();
}
uint32_t KvBinding::kvModuleSize() {
    return Get<decltype(&::kvModuleSize)>(kSize)();
}
int32_t KvBinding::kvModuleDateStr(char* buffer) {
    return Get<decltype(&::kvModuleDateStr)>(kDateStr)(buffer);
}
int32_t KvBinding::kvModuleTimeStr(char* buffer, int16_t twelveHour) {
    return Get<decltype(&::kvModuleTimeStr)>(kTimeStr)(buffer, twelveHour);
}
int32_t KvBinding::kvGridRow(char* buffer) {
    return Get<decltype(&::kvGridRow)>(kGridRow)(buffer);
}
int16_t KvBinding::kvModuleReplaced() {
    return Get<decltype(&::kvModuleReplaced)>(kReplaced)();
}
uint32_t KvBinding::kvUnreadableProcesses() {
    return Get<decltype(&::kvUnreadableProcesses)>(kUnreadable)();
}
uintptr_t KvBinding::kvAddrOfVBString(const char* text) {
    return Get<decltype(&::kvAddrOfVBString)>(kAddrOf)(text);
}
void* KvBinding::kvCopyByPointer(void* destination, const void* source, uint16_t count) {
    return Get<decltype(&::kvCopyByPointer)>(kCopy)(destination, source, count);
}

// The library NUL-terminates what it writes, so each thread's buffer is made once, not cleared
// for every module of a walk.
std::string KvBinding::PathOf(int32_t (KvBinding::*call)(char*)) {
    thread_local std::vector<char> buffer(KV_PATH_BUFFER_SIZE, '\0');
    const int32_t n = (this->*call)(buffer.data());
    // Built from pointer and length, so the tail of a longer, earlier path is not picked up.
    return std::string(buffer.data(), ClampLength(n, buffer.size()));
}

std::string KvBinding::ModulePath() {
    return PathOf(&KvBinding::kvModulePath);
}

std::string KvBinding::ModuleFilePath() {
    return PathOf(&KvBinding::kvModuleFilePath);
}

std::string KvBinding::GridRow() {
    thread_local std::vector<char> buffer(KV_ROW_BUFFER_SIZE, '\0');
    int32_t n = kvGridRow(buffer.data());
    return std::string(buffer.data(), ClampLength(n, buffer.size()));
}

FileStamp KvBinding::ModuleFileStamp() {
    // Holds no values until the call fills it, so it is read only after a non-zero result.
    KvFileStamp found;
    if (kvModuleFileStamp(&found) == 0) return FileStamp();
    return {found.device, found.inode, found.size, found.modifiedNs, found.changedNs, true};
}

}  // namespace kv
