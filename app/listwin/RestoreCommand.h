#pragma once
// The restore command: a saved list file read back into a new list window.
namespace kv {

class Frame;

// "RESTORE": asks for a list file, creates a list window that loads it ("LOADSAVEDLIST"), and
// registers and shows the window when it loaded (a comparison is shown, not registered); a
// window that failed to load closes without a question.
void RunRestoreCommand();

// Gives the frame the restore, compare and show-lists commands, and the saved-list reader the
// open windows' captions (a restored comparison whose title an open window bears is already
// loaded).
void InstallListCommands(Frame& frame);

}  // namespace kv
