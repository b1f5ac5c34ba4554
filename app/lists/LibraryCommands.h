#pragma once
// Lowering and ending a module's usage from the current list, through the loader. Kelvane can
// release only the loads it made itself: what other processes map stays as it is.
#include <QString>
#include <cstdint>
#include <string>

namespace kv {

// What a release did.
enum class ReleaseResult {
    NotLoaded,     // no module of that name is loaded: nothing was called
    Released,      // at least one of Kelvane's own loads was undone
    HeldElsewhere  // the module is loaded, but not by Kelvane's own loads: nothing changed
};

// One FreeLibrary on the module with that file name (exact case, as bytes).
ReleaseResult DecrementModule(const std::string& name);
// FreeLibrary on the module until it no longer lowers the usage: every own load undone.
ReleaseResult UnloadModule(const std::string& name);

// What a failed load of the file (its name as shown) says:
// "Could not load <name> (LoadLibrary call returned error code 2)" and the loader's line.
QString LoadFailureText(const QString& shownName, uint16_t handle);

// "<name> is held by other processes; Kelvane can release only what it loaded itself."
QString HeldElsewhereText(const QString& name);

}  // namespace kv
