// kvlist metrics against the real engine: Debian's node_exporter reads the test's folder with its
// textfile collector, Prometheus scrapes it every second, each on a free loopback port with
// folders of its own, and PromQL over Prometheus's HTTP API answers what kvlist list says.
// kvlist runs in a process namespace of its own, beside a child that runs a deleted library, so
// that kvlist metrics and kvlist list see the same processes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "TestSupport.h"
#include "WalkTestSupport.h"

namespace {

constexpr const char* kPackages =
    "install Debian's prometheus and prometheus-node-exporter packages (scripts/deps.sh)";

// A loopback port that no one listens on now: the kernel's choice for a socket bound to port 0.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A server run for the test, its output in a log file, ended by its process id.
class Server {
public:
    Server(std::vector<std::string> args, const std::string& log) : log_(log) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Server() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    bool started() const { return pid_ > 0; }
    std::string Log() const { return kv::test::ReadWholeFile(log_); }

private:
    pid_t pid_ = -1;
    std::string log_;
};

std::string UrlEncoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The body of GET target from the loopback port; empty when no one answers.
std::string HttpGet(int port, const std::string& target) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string response;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) response.append(buffer, n);
        }
    }
    close(fd);
    const size_t body = response.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : response.substr(body + 4);
}

// The value of the one series the query gives, asked until Prometheus has it or the deadline
// (a bound on failure, not a timing) passes; nullopt then.
std::optional<double> QueryValue(int port, const std::string& promql) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string body = HttpGet(port, "/api/v1/query?query=" + UrlEncoded(promql));
        const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
        if (answer.is_object() && answer.value("status", "") == "success") {
            const nlohmann::json& result = answer["data"]["result"];
            if (result.size() == 1) return std::stod(result[0]["value"][1].get<std::string>());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

// kvlist metrics into the textfile folder and kvlist list as JSON, in a process namespace of
// their own beside the child's shell and a walk_mapper that runs library, deleted once it is
// mapped.
kv::test::CommandOutcome MeasureAlone(const kv::test::TempDir& dir, const std::string& library) {
    const std::string script =
        "mkfifo \"$4/ready\"; \"$1\" --sleep \"$2\" >\"$4/ready\" & read -r word <\"$4/ready\"; "
        "rm \"$2\"; \"$3\" metrics -o \"$4/textfile/kelvane.prom\" && "
        "\"$3\" list --format json >\"$4/list.json\"; status=$?; kill $!; exit $status";
    return kv::test::RunCommand("unshare --pid --fork --mount-proc sh -c '" + script + "' sh " +
                                kv::test::BinFile("walk_mapper") + " " + library + " " +
                                std::string(KELVANE_BIN_DIR) + "/kvlist " + dir.path());
}

// libc's whole path and usage in kvlist list's JSON.
std::pair<std::string, double> LibcOf(const nlohmann::json& list) {
    for (const nlohmann::json& row : list["rows"]) {
        if (row["name"] == "libc.so.6") return {row["path"], row["usage"]};
    }
    return {};
}

TEST(MetricsEndToEndTest, PrometheusAnswersWhatKvlistListSays) {
    for (const char* program : {"/usr/bin/prometheus", "/usr/bin/prometheus-node-exporter"})
        ASSERT_EQ(access(program, X_OK), 0) << program << " is missing: " << kPackages;
    const kv::test::TempDir dir;
    std::filesystem::create_directories(dir.File("textfile"));
    const int exporterPort = FreePort(), prometheusPort = FreePort();
    kv::test::WriteFile(dir.File("prometheus.yml"),
                        "global: {scrape_interval: 1s, evaluation_interval: 1s}\n"
                        "scrape_configs:\n"
                        "  - job_name: node\n"
                        "    static_configs: [{targets: ['127.0.0.1:" +
                            std::to_string(exporterPort) + "']}]\n");
    const Server exporter({"/usr/bin/prometheus-node-exporter",
                           "--web.listen-address=127.0.0.1:" + std::to_string(exporterPort),
                           "--collector.disable-defaults", "--collector.textfile",
                           "--collector.textfile.directory=" + dir.File("textfile")},
                          dir.File("exporter.log"));
    const Server prometheus({"/usr/bin/prometheus", "--config.file=" + dir.File("prometheus.yml"),
                             "--storage.tsdb.path=" + dir.File("data"),
                             "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort)},
                            dir.File("prometheus.log"));
    ASSERT_TRUE(exporter.started() && prometheus.started());

    const std::string library = dir.File("libreplaced.so");
    kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), library);
    const kv::test::CommandOutcome measured = MeasureAlone(dir, library);
    ASSERT_EQ(measured.status, 0) << measured.err;
    const auto [libc, usage] =
        LibcOf(nlohmann::json::parse(kv::test::ReadWholeFile(dir.File("list.json"))));
    ASSERT_FALSE(libc.empty());

    const std::optional<double> processes =
        QueryValue(prometheusPort, "kelvane_module_processes{path=\"" + libc + "\"}");
    ASSERT_TRUE(processes.has_value()) << "node_exporter:\n"
                                       << exporter.Log() << "\nPrometheus:\n"
                                       << prometheus.Log();
    EXPECT_EQ(*processes, usage);
    EXPECT_EQ(QueryValue(prometheusPort, "node_textfile_scrape_error"), 0);
    EXPECT_EQ(QueryValue(prometheusPort,
                         "kelvane_replaced_module_processes{path=\"" + library + " (deleted)\"}"),
              1);
}

}  // namespace
