// The cgroup reader over arbitrary bytes, as /proc/<pid>/cgroup of any process gives them, and
// the restart command of the unit it finds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ServiceUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kv::ServiceUnit unit = kv::UnitOfCgroup(text);
    kv::RestartCommand(unit, "alice");
    return 0;
}
