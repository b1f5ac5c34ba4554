#include "ListFiles.h"

#include <cstring>

#include "CommonDialog.h"
#include "FileFind.h"
#include "MessageBox.h"
#include "MousePointer.h"
#include "PathText.h"
#include "SavedListFile.h"

namespace kv {

QString PromptFileName(int action, const QString& title, const QString& fileName,
                       const QString& initDir, const QString& filter) {
    CommonDialog dialog;
    dialog.DialogTitle = title;
    dialog.FileName = fileName;
    if (!initDir.isEmpty()) {
        QString dir = initDir;
        if (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\'))) dir.chop(1);
        dialog.InitDir = dir;
    }
    dialog.Filter = filter;
    if (!filter.isEmpty()) dialog.FilterIndex = 1;
    dialog.Flags = cdlOFNHideReadOnly;
    if (dialog.Show(action) == cdlCancel || dialog.FileName.isEmpty()) return {};
    // The name is looked up in its folder: a folder that is not there (or not a folder) is
    // reported now rather than as a failed read or write later.
    if (const int error = FolderError(BytesFromText(dialog.FileName)); error != 0) {
        MsgBox(QString::fromLocal8Bit(std::strerror(error)), MB_ICONEXCLAMATION);
        return {};
    }
    return dialog.FileName;
}

void RunSaveCommand(ModuleList& list) {
    const QString name = PromptFileName(cdlSave, QStringLiteral("Save As"), kDefaultListFileName,
                                        QString(), kListFileFilter);
    if (name.isEmpty()) return;
    SetMousePointer(vbHourglass);
    SaveListToFile(list, name);
    SetMousePointer(vbDefault);
}

}  // namespace kv
