#pragma once
// The commands of kvlist. Each adds its subcommand with its options to the command line and
// gives back what runs it once the line is parsed; a run reports its own errors on standard error
// and returns the exit status: 0 success, 1 some input failed, 2 a usage error.
#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace kv {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStale = 3;     // kvlist stale: some process runs replaced code
inline constexpr int kExitModified = 4;  // kvlist verify: a module differs from its package's

struct Command {
    CLI::App* app;  // the subcommand, owned by kvlist's command line
    std::function<int()> run;
};
using AddCommand = Command (*)(CLI::App& kvlist);

Command AddVersionCommand(CLI::App& kvlist);
Command AddListCommand(CLI::App& kvlist);
Command AddCompareCommand(CLI::App& kvlist);
Command AddWhoCommand(CLI::App& kvlist);
Command AddStaleCommand(CLI::App& kvlist);
Command AddInfoCommand(CLI::App& kvlist);
Command AddMetricsCommand(CLI::App& kvlist);
Command AddVerifyCommand(CLI::App& kvlist);

// A usage error that the options' parser cannot see (a wrong count of files), said as the
// parser's own are: "kvlist COMMAND: message" and where the usage is.
int UsageError(const CLI::App& command, const std::string& message);

// A text as the lists show it: its control characters as "?", so that it stays on its line.
std::string Shown(const std::string& text);

}  // namespace kv
