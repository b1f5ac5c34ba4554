// A saved list file restored in the running frame, as the user restores it: the frame over a
// walk of one module, the Restore button, the file dialog answered with the file, the new list
// window shown offscreen with its rows fitted and filtered. The program that bench_saved_lists
// runs under /usr/bin/time for the window's peak memory; without a file it only opens the frame,
// for the memory that any run has. With "filter" after the file, the type filter is changed and
// changed back in the restored window.
#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Clock.h"
#include "DLLList.h"
#include "DLLMDI.h"
#include "DLLMain.h"
#include "HandOff.h"
#include "MessageBox.h"
#include "ModuleSource.h"
#include "ModuleTypes.h"
#include "RestoreCommand.h"
#include "ScriptedDialogs.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    kv::FixtureModuleSource walk(std::vector<kv::FixtureModuleSource::Module>{
        {"/usr/bin/bash", "bash\t/usr/bin/\t 0001\t0012345\t05/31/1994\t03:10p"}});
    kv::SetCurrentListSource(&walk);
    kv::InstallListWindowFactory();
    // The splash's two seconds pass at once.
    double timer = 0;
    kv::SetTimerSource([&timer] { return timer += 1; });
    kv::ScriptedDialogs dialogs;
    kv::DLLMDI frame;
    kv::InstallListCommands(frame);
    frame.MDIForm_Load();
    QApplication::processEvents();
    if (argc < 2) return 0;
    dialogs.Choose(QString::fromLocal8Bit(argv[1])).Answer(kv::IDOK);
    frame.cmdtbb_Click(kv::kRestoreButton);
    QApplication::processEvents();
    // "filter": the DLL box cleared and ticked again, the grid refilled twice.
    if (argc > 2 && std::string_view(argv[2]) == "filter") {
        for (int i = 0; i < 2; ++i) {
            frame.chkShowMod[kv::kDLL]->click();
            QApplication::processEvents();
        }
    }
    const kv::ListForm* shown = frame.ActiveList();
    std::fprintf(stderr, "%s\n", qPrintable(shown->CountText()));
    for (const QString& text : dialogs.MessageTexts())
        std::fprintf(stderr, "%s\n", qPrintable(text));
    return dialogs.Messages().empty() ? 0 : 1;
}
