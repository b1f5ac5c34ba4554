#include "GlobalMemory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace kv {

namespace {

// A block stays where it was allocated; the lock count is kept so that GlobalUnlock can say
// whether the block is still locked.
struct Block {
    void* data = nullptr;
    int locks = 0;
};

std::mutex tableMutex;
std::unordered_map<HGLOBAL, Block> table;
HGLOBAL nextHandle = 1;
int failuresPending = 0;

// The next free handle, never 0 and never one in use.
HGLOBAL NewHandle() {
    while (nextHandle == 0 || table.count(nextHandle) != 0) ++nextHandle;
    return nextHandle++;
}

}  // namespace

HGLOBAL GlobalAlloc(uint16_t /*flags*/, uint32_t size) {
    std::lock_guard lock(tableMutex);
    if (failuresPending > 0) {
        --failuresPending;
        return 0;
    }
    // Blocks start zeroed, and a zero-byte block is still a block.
    void* data = std::calloc(size == 0 ? 1 : size, 1);
    if (data == nullptr) return 0;
    HGLOBAL h = NewHandle();
    table[h] = Block{data, 0};
    return h;
}

void* GlobalLock(HGLOBAL h) {
    std::lock_guard lock(tableMutex);
    auto it = table.find(h);
    if (it == table.end()) return nullptr;
    ++it->second.locks;
    return it->second.data;
}

bool GlobalUnlock(HGLOBAL h) {
    std::lock_guard lock(tableMutex);
    auto it = table.find(h);
    if (it == table.end() || it->second.locks == 0) return false;
    return --it->second.locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
    std::lock_guard lock(tableMutex);
    auto it = table.find(h);
    if (it == table.end()) return h;
    std::free(it->second.data);
    table.erase(it);
    return 0;
}

void SetGlobalAllocFailures(int count) {
    std::lock_guard lock(tableMutex);
    failuresPending = count > 0 ? count : 0;
}

}  // namespace kv
