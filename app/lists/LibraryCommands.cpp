#include "LibraryCommands.h"

#include "AutoLoad.h"
#include "Loader.h"

namespace kv {

ReleaseResult DecrementModule(const std::string& name) {
    const uint16_t handle = GetModuleHandle(name.c_str());
    if (handle == 0) return ReleaseResult::NotLoaded;
    return FreeLibrary(handle) ? ReleaseResult::Released : ReleaseResult::HeldElsewhere;
}

// FreeLibrary fails exactly when Kelvane holds no load of the module any more, so the loop ends
// without a walk of the system per round, also while other processes keep the usage above 0.
ReleaseResult UnloadModule(const std::string& name) {
    const uint16_t handle = GetModuleHandle(name.c_str());
    if (handle == 0) return ReleaseResult::NotLoaded;
    int freed = 0;
    while (FreeLibrary(handle)) ++freed;
    return freed > 0 ? ReleaseResult::Released : ReleaseResult::HeldElsewhere;
}

QString HeldElsewhereText(const QString& name) {
    return name + QStringLiteral(
                      " is held by other processes; Kelvane can release only what it loaded "
                      "itself.");
}

QString LoadFailureText(const QString& shownName, uint16_t handle) {
    return WithLoaderText(QStringLiteral("Could not load ") + shownName +
                          QStringLiteral(" (LoadLibrary call returned error code %1)").arg(handle));
}

}  // namespace kv
