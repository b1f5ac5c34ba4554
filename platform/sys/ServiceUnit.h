#pragma once
// A process's systemd unit, from /proc/<pid>/cgroup, and the command that restarts it.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace kv {

struct ServiceUnit {
    std::string name;       // "ssh.service", "user@1000.service", "session-3.scope"; empty: none
    bool userUnit = false;  // a unit of a user's own manager, under user@<uid>.service
    uid_t manager = 0;      // for a user unit, the uid whose manager runs it
};

// The unit that the systemd hierarchy of a cgroup file names. Its lines are
// "hierarchy:controllers:path", the systemd one "1:name=systemd:/system.slice/ssh.service" (a
// legacy or hybrid system, preferred) or "0::/user.slice/user-1000.slice/session-3.scope" (the
// unified hierarchy). The unit is the first service or scope of the path below the slices; under
// a user's manager (user@1000.service) its own first service or scope is a user unit, except
// init.scope, where the manager itself runs. A name with a character that systemd does not allow
// in unit names is no unit: a user may name cgroups of their own, and the name goes into a
// command line. At most kMaxCgroupBytes are looked at.
inline constexpr size_t kMaxCgroupBytes = 64 * 1024;
ServiceUnit UnitOfCgroup(std::string_view text);

// The command that restarts the unit: "systemctl restart ssh.service", "systemctl --user -M
// alice@ restart pipewire.service" for a user unit (managerName: the name of its user),
// "systemctl daemon-reexec" for the system manager itself; empty for a scope (a session, a
// container) or no unit, whose processes are restarted by hand.
std::string RestartCommand(const ServiceUnit& unit, const std::string& managerName);

}  // namespace kv
