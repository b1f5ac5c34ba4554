// kvlist who [--json] FILE...: the processes that map each file, as the Processes Using window
// lists them: process id, user, the path through which the process maps the file, command line.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "JsonOutput.h"
#include "ModuleWalk.h"
#include "ProcessUsers.h"

namespace kv {
namespace {

struct WhoOptions {
    bool json = false;
    std::vector<std::string> paths;
};

// The users under "processes", those that map the file only as data apart under "data_only".
void PrintJson(const std::string& path, const std::vector<FileUser>& users,
               const std::string& problem) {
    nlohmann::ordered_json out;
    out["file"] = path;
    out["message"] = problem;
    out["processes"] = nlohmann::ordered_json::array();
    out["data_only"] = nlohmann::ordered_json::array();
    for (const FileUser& user : users) {
        out[user.dataOnly ? "data_only" : "processes"].push_back({{"pid", user.pid},
                                                                  {"uid", user.uid},
                                                                  {"user", user.user},
                                                                  {"path", user.path},
                                                                  {"command", user.commandLine}});
    }
    std::fputs(JsonLine(std::move(out)).c_str(), stdout);
}

// "1234<TAB>root<TAB>/usr/lib/x86_64-linux-gnu/libc.so.6<TAB>/usr/sbin/sshd -D", the users
// first, then under a heading line of their own those that map the file only as data.
void PrintPlain(const std::vector<FileUser>& users) {
    for (size_t i = 0; i < users.size(); ++i) {
        const FileUser& user = users[i];
        if (user.dataOnly && (i == 0 || !users[i - 1].dataOnly))
            std::printf("%s\n", kDataOnlyHeading);
        std::printf("%d\t%s\t%s\t%s\n", static_cast<int>(user.pid), Shown(user.user).c_str(),
                    Shown(user.path).c_str(), user.commandLine.c_str());
    }
}

// What a file that no process uses gets said of it; empty for a file that has users.
std::string NoUsersProblem(const std::vector<FileUser>& users) {
    if (UserCount(users) > 0) return {};
    if (users.empty()) return "no process maps this file";
    return "no process maps this file as code; " + std::to_string(users.size()) +
           (users.size() == 1 ? " maps it only as data" : " map it only as data");
}

int RunWho(const WhoOptions& options) {
    int exitStatus = kExitOk;
    const std::string procRoot = GetWalkSettings().procRoot;
    for (const std::string& path : options.paths) {
        std::vector<FileUser> users;
        std::string problem;
        if (FindFileUsers(path, procRoot, &users, &problem)) problem = NoUsersProblem(users);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s: %s\n", Shown(path).c_str(), problem.c_str());
            exitStatus = kExitFailed;
        }
        if (options.json) {
            PrintJson(path, users, problem);
        } else {
            PrintPlain(users);
        }
    }
    return exitStatus;
}

}  // namespace

Command AddWhoCommand(CLI::App& kvlist) {
    auto options = std::make_shared<WhoOptions>();
    CLI::App* command = kvlist.add_subcommand(
        "who",
        "Print the processes that map each FILE, one a line: process id, user, the path through "
        "which it maps the file, command line (TAB between). A file deleted since it was mapped "
        "is named as the lists show it, \"PATH (deleted)\". Processes that map the file only as "
        "data are not its users: they follow under the line \"" +
            std::string(kDataOnlyHeading) + "\".");
    command->add_flag(
        "--json", options->json,
        "One JSON object a file and line: file, message, its processes and those that map it "
        "only as data");
    command->add_option("FILE", options->paths, "A module file")->type_name("")->required();
    return {command, [options] { return RunWho(*options); }};
}

}  // namespace kv
