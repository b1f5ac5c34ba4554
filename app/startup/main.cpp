// The program: the frame with the current list, over the real system.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "DLLList.h"
#include "DLLMDI.h"
#include "MessageBox.h"
#include "PackageIndex.h"
#include "RestoreCommand.h"
#include "Startup.h"

static bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt aborts with a core dump when no platform plugin can start, so the program looks for an X11
// or Wayland display itself first. A QT_QPA_PLATFORM the user chose (offscreen, vnc, ...) needs
// neither and is left for Qt to judge.
static bool CanReachDisplay() {
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

int main(int argc, char* argv[]) {
    // The package versions of the Version column: read while the program starts.
    kv::StartPackageIndex();
    if (!CanReachDisplay()) {
        std::fputs(
            "kelvane: no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set). "
            "kvlist gives the same lists in a terminal: kvlist --help\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::kAppTitle);
    if (!kv::CheckModuleLibrary()) return 1;

    kv::InstallListWindowFactory();
    const std::unique_ptr<kv::DLLMDI> frame =
        kv::Main(kv::CommandLineText(argc, argv), &kv::InstallListCommands);
    return QApplication::exec();
}
