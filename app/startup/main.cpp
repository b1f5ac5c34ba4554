// The program: the frame with the current list, over the real system.
#include <QApplication>

#include "DLLList.h"
#include "DLLMDI.h"
#include "KvBinding.h"
#include "MessageBox.h"

namespace {

// Loads libkelvaned.so and binds the calls the first build makes before any window appears,
// so that a missing library or export ends the program with one clear message.
bool ModuleLibraryPresent() {
    try {
        kv::KvBinding& kv = kv::KvBinding::Program();
        kv.ModulePath();
        kv.GridRow();
        kv.kvModuleNext();
        return true;
    } catch (const kv::KvBindingError& error) {
        kv::MsgBox(QString::fromLocal8Bit(error.what()), kv::MB_ICONEXCLAMATION);
        return false;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::kAppTitle);
    if (!ModuleLibraryPresent()) return 1;

    kv::InstallListWindowFactory();
    kv::DLLMDI frame;
    frame.MDIForm_Load();
    return QApplication::exec();
}
