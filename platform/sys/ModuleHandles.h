#pragma once
// Handles of modules: given to each distinct module file on first sight, stable for the run.
#include <sys/types.h>
#include <cstdint>
#include <string>

namespace kv {

// The handle of the file with this identity (kernel modules: ino 0 and their path as key).
uint16_t ModuleHandleFor(dev_t dev, ino_t ino, const std::string& keyPath);

}  // namespace kv
