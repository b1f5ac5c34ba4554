#include "WalkTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace kv::test {

MapperProcess::MapperProcess(const std::vector<std::string>& libraries,
                             const std::vector<std::string>& launcher) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::vector<std::string> args(launcher);
    args.push_back(BinFile("walk_mapper"));
    args.insert(args.end(), libraries.begin(), libraries.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    char word[6] = {};
    ready_ = pid_ > 0 && read(fromChild[0], word, sizeof word) == sizeof word &&
             std::string(word, 6) == "ready\n";
    close(fromChild[0]);
}

MapperProcess::~MapperProcess() {
    Stop();
}

void MapperProcess::Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Without symbolic links (the build folder's path may hold one): the walk names each file as the
// processes' maps show it.
std::string BinFile(const std::string& name) {
    std::error_code ignored;
    const std::filesystem::path dir = std::filesystem::canonical(KELVANE_BIN_DIR, ignored);
    return (dir.empty() ? std::string(KELVANE_BIN_DIR) : dir.string()) + "/" + name;
}

const ModuleInfo* FindModule(const std::vector<ModuleInfo>& modules, const std::string& path) {
    for (const ModuleInfo& m : modules) {
        if (m.path == path) return &m;
    }
    return nullptr;
}

}  // namespace kv::test
