/*
 * Runs the restore command and hands the frame its list commands. The chosen path reaches the new
 * window through the shared PendingPath, so it is set before the window is created. LoadSucceeded,
 * read straight after the load message, decides between showing and closing.
 */
#include "RestoreCommand.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "CommonDialog.h"
#include "DLLList.h"
#include "DllLDlg.h"
#include "Frame.h"
#include "GridView.h"
#include "HandOff.h"
#include "ListFiles.h"
#include "ListRegistry.h"
#include "MousePointer.h"
#include "SavedListFile.h"

namespace kv {

void RunRestoreCommand() {
    const QString name = PromptFileName(cdlOpen, QStringLiteral("Restore List"), QString(),
                                        QString(), kListFileFilter);
    // Returning here leaves the pointer and PendingPath untouched, so there is nothing to undo.
    if (name.isEmpty()) return;
    SetMousePointer(vbHourglass);
    PendingPath = name;
    DLLList* window = CreateListWindow();
    if (window != nullptr) {
        window->SendMsg(kLoadSavedList);
        if (LoadSucceeded) {
            if (window->Tag() != kKindCompare) RegisterList(window);
            window->RestoreWindow();
            window->Grid1->setFocus();
        } else {
            window->CloseWindow();
        }
    }
    // Reached on success, failed load or null window alike, so no stale path stays behind.
    PendingPath.clear();
    SetMousePointer(vbDefault);
}

void InstallListCommands(Frame& frame) {
    frame.SetRestoreCommand(RunRestoreCommand);
    frame.SetCompareCommand(RunCompareCommand);
    frame.SetShowListsCommand(RunShowListsCommand);
    // The frame may go before the reader does (tests make one frame each).
    SetOpenCaptionLookup([area = QPointer<QMdiArea>(frame.MdiArea())](const QString& caption) {
        // QPointer turns null once the area is destroyed; no caption then counts as open.
        if (area.isNull()) return false;
        for (QMdiSubWindow* sub : area->subWindowList()) {
            if (sub->widget() != nullptr && sub->widget()->windowTitle() == caption) return true;
        }
        return false;
    });
}

}  // namespace kv
