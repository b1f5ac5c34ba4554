/*
 * Logs help requests in call order, resolving each to its anchor on arrival, so the latest topic
 * can be found by searching backwards.
 */
#include "ScriptedHelp.h"

namespace kv {

ScriptedHelp::ScriptedHelp() : previous_(InstallHelpService(this)) {}

ScriptedHelp::~ScriptedHelp() {
    InstallHelpService(previous_);
}

QString ScriptedHelp::LastAnchor() const {
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        // Requests without an anchor are passed over, not reported as empty.
        if (!it->anchor.isEmpty()) return it->anchor;
    }
    return {};
}

bool ScriptedHelp::WinHelp(QWidget*, const QString& file, int command, int data) {
    requests_.push_back({file, command, data, HelpAnchor(command, data)});
    return true;
}

}  // namespace kv
