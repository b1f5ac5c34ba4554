#pragma once
// The exports of libkelvaned.so: the system's module walk with its accessors, the tab-separated
// grid row of the module the walk stands on, and two memory helpers.
//
// One walk state is shared by every caller. Text goes into caller-owned buffers, which must be
// at least as large as the constants below; each text call returns the length it wrote, without
// the terminating NUL.
//
// Two settings in the environment of the process that loads the library point its walk
// elsewhere (tests use them with a fixture tree): KELVANE_PROC_ROOT, the process file system to
// walk instead of /proc, and KELVANE_MODULES_DEP, the modules.dep naming the kernel modules'
// files. They are read once, when the library is loaded, and ignored in set-id programs.
#include <limits.h>
#include <stdint.h>

#if defined(KELVANED_BUILD)
#define KV_EXPORT __attribute__((visibility("default")))
#else
#define KV_EXPORT
#endif

// A path, or the file-name part of one, with its NUL.
#define KV_PATH_BUFFER_SIZE PATH_MAX
// mm/dd/yyyy, hh:mma or hh:mm:ss, with the NUL.
#define KV_DATE_BUFFER_SIZE 12
#define KV_TIME_BUFFER_SIZE 12
// The longest grid row: name and directory together are the path, plus 5 tabs, usage, size,
// date and time (at most 40 characters) and the NUL.
#define KV_ROW_BUFFER_SIZE (2 * PATH_MAX + 64)

#ifdef __cplusplus
extern "C" {
#endif

// Walk: 1 when the walk stands on a module, 0 at the end.
KV_EXPORT int16_t kvModuleFirst(void);
KV_EXPORT int16_t kvModuleNext(void);

// The module the walk stands on.
KV_EXPORT int32_t kvModuleName(char* buffer);  // file-name part of the path
KV_EXPORT int32_t kvModulePath(char* buffer);  // the whole path
KV_EXPORT uint16_t kvModuleUsage(void);
KV_EXPORT uint16_t kvModuleHandle(void);

// Facts of the module's file on disk; 0, 00/00/1980 and 00:00a when it is not found.
KV_EXPORT uint32_t kvModuleSize(void);
KV_EXPORT int32_t kvModuleDateStr(char* buffer);  // mm/dd/yyyy
// twelveHour non-zero: hh:mm and "a" or "p"; zero: hh:mm:ss.
KV_EXPORT int32_t kvModuleTimeStr(char* buffer, int16_t twelveHour);

// name TAB directory TAB " 0000" TAB 0000000 TAB mm/dd/yyyy TAB hh:mma; control characters of
// the name and directory show as "?".
KV_EXPORT int32_t kvGridRow(char* buffer);

// The path its file was found through, the one its size, date and time are read from: the path
// itself when it names the module's file here; through /proc/<pid>/root for a file that only a
// process of another mount namespace (a container) maps; through /proc/<pid>/map_files or exe
// for the copy a replaced module's processes still map. Empty when that path is too long for the
// buffer, as it then is for any file call.
KV_EXPORT int32_t kvModuleFilePath(char* buffer);

// 1 when the module was deleted or replaced since some process mapped it (the processes that map
// it run replaced code; its size, date and time are those of the copy they still map), else 0.
KV_EXPORT int16_t kvModuleReplaced(void);

// What tells one content of the module's file from another, as its size, date and time were read
// (through kvModuleFilePath): its device and inode, its size, and its modification and change
// times in nanoseconds since 1970. A caller may keep what it read from the file while a later
// walk gives the same stamp, since any write changes the change time and a file put in its place
// has another inode; but not what it read within a tick of the file system's clock after the
// change time, when a second write could leave the stamp as it was.
typedef struct {
    uint64_t device;
    uint64_t inode;
    int64_t size;
    int64_t modifiedNs;
    int64_t changedNs;
} KvFileStamp;
// 1 and the stamp into stamp when the file was found; else 0 and stamp is left as it was.
KV_EXPORT int16_t kvModuleFileStamp(KvFileStamp* stamp);

// The processes of other users that the last kvModuleFirst could not read for want of
// permission, whose modules the walk therefore does not hold: 0 for root.
KV_EXPORT uint32_t kvUnreadableProcesses(void);

// The address of a string's characters.
KV_EXPORT uintptr_t kvAddrOfVBString(const char* text);
// Copies count bytes from source to destination; returns destination.
KV_EXPORT void* kvCopyByPointer(void* destination, const void* source, uint16_t count);

#ifdef __cplusplus
}
#endif
