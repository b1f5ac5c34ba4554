#pragma once
// The file side of the list windows: the common dialog that chooses a list file, and the save
// command that every list window runs for "SAVE".
#include <QString>

namespace kv {

class ModuleList;

// Runs the frame's common dialog to open (cdlOpen) or save (cdlSave) a file: title, proposed
// name, initial folder (one trailing separator dropped), filter with the first entry selected,
// no read-only box. Returns the chosen path, or empty when the user cancelled or the chosen
// name's folder cannot be looked up (after showing the system's reason with an exclamation).
QString PromptFileName(int action, const QString& title, const QString& fileName,
                       const QString& initDir, const QString& filter);

// "SAVE": asks for a file ("dlllist.txt" proposed) and writes the list into it, replacing the
// file only once the whole list is written; a failure is shown and leaves the file as it was.
void RunSaveCommand(ModuleList& list);

}  // namespace kv
