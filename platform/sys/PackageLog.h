#pragma once
// The package manager's log (<folder>/dpkg.log and its rotated copies dpkg.log.1, dpkg.log.2.gz
// …): which version of a package was replaced by which, and when.
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kv {

struct PackageUpgrade {
    time_t when = 0;
    std::string from, to;
};

// What a package went through after a moment: the version it had then (the first upgrade's
// from), the version its last upgrade installed, and that upgrade's time.
struct PackageChange {
    std::string from, to;
    time_t when = 0;
};

class PackageLog {
public:
    // Bounds on what one read takes in: a log beyond them is read up to them, and a problem
    // names it.
    static constexpr size_t kMaxFileBytes = 64u << 20;  // one log, uncompressed
    static constexpr size_t kMaxFiles = 64;             // dpkg.log and its copies
    static constexpr size_t kMaxLine = 4096;            // longer lines are no log lines
    static constexpr size_t kMaxUpgrades = 1u << 20;    // kept, over all packages

    // Keeps the upgrades of these packages only ("libssl3:amd64" or "libssl3"); none: of all.
    explicit PackageLog(std::vector<std::string> packages = {});

    // Reads every log of the folder, compressed ones too.
    void ReadFolder(const std::string& folder);
    // The lines of one log's text (the fuzz target feeds these).
    void AddText(std::string_view text);

    // The package's upgrades after since; false when the log has none. package is "name:arch"
    // or "name"; a log line that names the package without its architecture matches too.
    bool ChangeSince(std::string_view package, time_t since, PackageChange* change) const;

    // What could not be read whole, one text each ("/var/log/dpkg.log.3.gz: …").
    const std::vector<std::string>& Problems() const { return problems_; }
    size_t Upgrades() const { return kept_; }

private:
    void AddLine(std::string_view line);
    void ReadFile(const std::string& path);
    template <typename Read>
    void ReadLines(const std::string& path, Read read);

    std::unordered_set<std::string> wanted_;
    std::unordered_map<std::string, std::vector<PackageUpgrade>> upgrades_;
    std::vector<std::string> problems_;
    size_t kept_ = 0;
    std::string partial_;  // a line cut by the end of the buffer
};

}  // namespace kv
