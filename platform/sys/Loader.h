#pragma once
// The library loader with Kelvane's own reference counting.
#include <sys/types.h>
#include <cstdint>
#include <string>

namespace kv {

// Error codes of LoadLibrary (a result of 32 or less).
inline constexpr uint16_t kLoadFileNotFound = 2;
inline constexpr uint16_t kLoadPathNotFound = 3;
inline constexpr uint16_t kLoadAccessDenied = 5;  // also: a program, not a library
inline constexpr uint16_t kLoadBadFormat = 11;
inline constexpr uint16_t kLoadOtherFailure = 20;

// A handle above 32 on success (one own reference more), else an error code above.
uint16_t LoadLibrary(const char* path);
// One own reference fewer; false (and nothing changes) when we hold none of that module.
bool FreeLibrary(uint16_t handle);
// The handle of a module with that file name (exact case): own loads first, else a fresh walk.
uint16_t GetModuleHandle(const char* name);
// Current usage as the walk counts it; 0 once no process maps it.
int GetModuleUsage(uint16_t handle);
// The dynamic loader's own text for the last failed LoadLibrary.
std::string LastLoaderError();

// What the walk needs of our own loads for a file identity.
struct OwnReferences {
    int loads = 0;           // LoadLibrary calls not yet undone
    bool premapped = false;  // we mapped it before our first own load
};
OwnReferences OwnReferencesOf(dev_t dev, ino_t ino);

}  // namespace kv
