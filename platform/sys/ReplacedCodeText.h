#pragma once
// The texts that say who runs replaced code, one way for kvlist stale and the program's window:
// a unit's heading with the command that restarts it, a process's line, a replaced file's
// package line, the kernel's line and the count. Control characters of outside text (paths,
// user names) show as "?"; other bytes are kept as they are.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "ReplacedCode.h"

namespace kv {

// text with each control character as "?".
std::string CleanedString(std::string_view text);

// "2025-06-24 14:36:25", the package log's form, in local time; empty for 0.
std::string LogTimeText(time_t t);

// The command that restarts the process's unit; empty where it is restarted by hand.
std::string RestartCommandOf(const StaleProcess& process);
// "ssh.service: systemctl restart ssh.service", "pipewire.service (user ann): systemctl --user
// -M ann@ restart pipewire.service", "session-3.scope: a scope, restart its processes by hand",
// "(no unit): restart each process by hand".
std::string UnitHeading(const StaleProcess& process);
// "1234 ann [container] /usr/sbin/sshd -D"
std::string ProcessLine(const StaleProcess& process);
// "libssl3:amd64 3.0.15-1~deb12u1 → 3.0.16-1~deb12u1 (upgraded 2025-06-24 14:36:25)", or
// "libssl3:amd64 3.0.16-1~deb12u1 installed now" when the package log does not say, or
// "no package".
std::string PackageText(const StaleModule& module);
// "Kernel: running 6.1.0-18-amd64, newest installed linux-image-6.1.0-20-amd64 6.1.85-1: reboot
// needed"; empty where the package database has no kernel packages.
std::string KernelText(const KernelState& kernel);
// "No process runs replaced code.", "1 process runs replaced code.", "3 processes run ...".
std::string StaleCountText(size_t processes);

// The report's processes in the order of "unit" (by unit name, processes of no unit last),
// "module" (by the first of their replaced files' paths) or "process" (by id).
std::vector<const StaleProcess*> OrderedProcesses(const StaleReport& report, std::string_view by);

}  // namespace kv
