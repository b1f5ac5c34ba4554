// kvlist COMMAND [ARGS...]: Kelvane's views of the system's modules for scripts and terminals.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Commands.h"

namespace {

const kv::Command kCommands[] = {
    {"version", "[--json] FILE...", kv::RunVersionCommand},
    {"list", "[-o FILE]", kv::RunListCommand},
    {"compare", "OLD [NEW] [-o FILE]", kv::RunCompareCommand},
};

void PrintUsage(FILE* out) {
    std::fprintf(out, "usage:\n");
    for (const kv::Command& command : kCommands) {
        std::fprintf(out, "  kvlist %s %s\n", command.name, command.usage);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return kv::kExitUsage;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(stdout);
        return kv::kExitOk;
    }
    for (const kv::Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) == 0) {
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "kvlist: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return kv::kExitUsage;
}
