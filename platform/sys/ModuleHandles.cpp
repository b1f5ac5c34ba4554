#include "ModuleHandles.h"

#include <map>
#include <mutex>
#include <tuple>

namespace kv {

namespace {

// Handles 1 to 32 are the loader's error codes.
constexpr uint16_t kFirstHandle = 33;

struct HandleKey {
    dev_t dev;
    ino_t ino;
    std::string path;  // only for files without an identity (kernel modules)
    bool operator<(const HandleKey& o) const {
        return std::tie(dev, ino, path) < std::tie(o.dev, o.ino, o.path);
    }
};

std::mutex gMutex;
std::map<HandleKey, uint16_t> gHandles;
uint16_t gNext = kFirstHandle;

}  // namespace

uint16_t ModuleHandleFor(dev_t dev, ino_t ino, const std::string& keyPath) {
    HandleKey key{dev, ino, ino == 0 ? keyPath : std::string()};
    std::lock_guard lock(gMutex);
    auto [it, inserted] = gHandles.try_emplace(std::move(key), gNext);
    if (inserted) {
        // After 65,503 distinct modules in one run the numbers start over above 32.
        gNext = gNext == UINT16_MAX ? kFirstHandle : static_cast<uint16_t>(gNext + 1);
    }
    return it->second;
}

}  // namespace kv
