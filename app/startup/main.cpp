// The program: the frame with the current list, over the real system.
#include <QApplication>

#include "DLLList.h"
#include "DLLMDI.h"
#include "MessageBox.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::kAppTitle);
    if (!kv::CheckModuleLibrary()) return 1;

    kv::InstallListWindowFactory();
    kv::DLLMDI frame;
    frame.MDIForm_Load();
    return QApplication::exec();
}
