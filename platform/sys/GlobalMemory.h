#pragma once
// Movable global memory blocks, addressed by handle.
#include <cstdint>

namespace kv {

using HGLOBAL = uint32_t;
inline constexpr uint16_t GMEM_MOVEABLE = 2;

HGLOBAL GlobalAlloc(uint16_t flags, uint32_t size);  // 0 when memory is short
void* GlobalLock(HGLOBAL h);                         // nullptr for an unknown handle
bool GlobalUnlock(HGLOBAL h);
HGLOBAL GlobalFree(HGLOBAL h);  // 0 on success

// Tests make the next allocations fail to reach the out-of-memory paths.
void SetGlobalAllocFailures(int count);

}  // namespace kv
