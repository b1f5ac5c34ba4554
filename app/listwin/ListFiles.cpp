#include "ListFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "CommonDialog.h"
#include "MessageBox.h"
#include "MousePointer.h"
#include "PathText.h"
#include "SavedListFile.h"

namespace kv {

namespace {

// The folder part of a path ("." for a bare name, "/" for a name in the root).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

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
    const std::string folder = FolderOf(BytesFromText(dialog.FileName));
    struct stat st {};
    int error = 0;
    if (stat(folder.c_str(), &st) != 0) {
        error = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        error = ENOTDIR;
    }
    if (error != 0) {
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
