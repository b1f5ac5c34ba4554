// kvlist COMMAND [OPTIONS] [ARGS...]: Kelvane's views of the system's modules for scripts and
// terminals. A command joins by its Add function in kCommands.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Commands.h"
#include "PackageIndex.h"
#include "ReplacedCodeText.h"

namespace kv {
namespace {

const AddCommand kCommands[] = {AddVersionCommand, AddListCommand,  AddCompareCommand,
                                AddWhoCommand,     AddStaleCommand, AddInfoCommand,
                                AddMetricsCommand, AddVerifyCommand};

// --help and --version print to standard output and succeed; every other parse error is a usage
// error, said on standard error.
int ReportParseError(CLI::App& kvlist, const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
        return kvlist.exit(error);
    const std::vector<CLI::App*> given = kvlist.get_subcommands();
    if (!given.empty()) return UsageError(*given.front(), error.what());
    const std::vector<std::string> extra = kvlist.remaining();
    if (!extra.empty() && !extra.front().starts_with('-'))
        return UsageError(kvlist, "unknown command '" + extra.front() + "'");
    return UsageError(kvlist, error.what());
}

// Leaves once the command is done: its output written out and the package index's worker ended,
// but without the destructors of the program's statics (the walk's idle threads, the walk's
// library, Qt's globals), which take longer than the end of the process takes to free them all.
// Output that could not be written is a failure, whichever command wrote it, and so is help or
// a version that could not be written.
[[noreturn]] void Finish(int status) {
    FinishPackageIndex();
    // The stream's error stays set where an earlier flush lost output (a full buffer, or the
    // std::endl after the version), and errno is that write's.
    const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (lost && status == kExitOk) {
        std::fprintf(stderr, "kvlist: could not write the output: %s\n", std::strerror(errno));
        status = kExitFailed;
    }
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

std::string Shown(const std::string& text) {
    return CleanedString(text);
}

int UsageError(const CLI::App& command, const std::string& message) {
    const std::string name =
        command.get_parent() != nullptr ? "kvlist " + command.get_name() : std::string("kvlist");
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for its usage.\n", name.c_str(), message.c_str(),
                 name.c_str());
    return kExitUsage;
}

}  // namespace kv

int main(int argc, char** argv) {
    CLI::App kvlist(
        "Kelvane's lists of the modules loaded in the system, for scripts and "
        "terminals.",
        "kvlist");
    kvlist.set_version_flag("--version", "kvlist " KELVANE_VERSION);
    kvlist.require_subcommand(1);
    kvlist.footer(
        "Run 'kvlist COMMAND --help' for a command's options.\n"
        "Exit status: 0 success, 1 a file or list could not be read, built or written, 2 a usage "
        "error; kvlist stale: 3 when some process runs replaced code; kvlist verify: 4 when a "
        "module differs from its package's.");
    std::vector<kv::Command> commands;
    for (kv::AddCommand add : kv::kCommands) commands.push_back(add(kvlist));
    try {
        kvlist.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        kv::Finish(kv::ReportParseError(kvlist, error));
    }
    for (const kv::Command& command : commands) {
        if (command.app->parsed()) kv::Finish(command.run());
    }
    return kv::kExitUsage;
}
