#pragma once
// System figures.
#include <cstdint>
#include <string>

namespace kv {

inline constexpr uint32_t WF_STANDARD = 0x0010;
inline constexpr uint32_t WF_ENHANCED = 0x0020;

uint32_t GetWinFlags();                 // always WF_ENHANCED: paged virtual memory
uint64_t GetFreeSpace(int flags);       // MemAvailable of /proc/meminfo, in bytes; 0 if unknown
int GetFreeSystemResources(int flags);  // lower free percentage of file handles and pids

// Where the figures are read from (default "/proc"); tests point it at a fixture tree.
void SetSystemInfoRoot(const std::string& procRoot);

}  // namespace kv
