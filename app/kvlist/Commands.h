#pragma once
// The commands of kvlist. Each takes the arguments after its name and returns the exit status:
// 0 success, 1 some input failed, 2 a usage error.
#include <string>
#include <vector>

namespace kv {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
    const char* name;
    const char* usage;  // the arguments, as the usage text shows them
    int (*run)(const std::vector<std::string>& args);
};

int RunVersionCommand(const std::vector<std::string>& args);
int RunListCommand(const std::vector<std::string>& args);
int RunCompareCommand(const std::vector<std::string>& args);

}  // namespace kv
