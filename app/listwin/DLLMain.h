#pragma once
// The current list window: the one child of the frame that shows the modules loaded right now.
// It exists once for the whole run; closing it only minimises it.
#include <QRect>

#include <string>

#include "LibraryCommands.h"
#include "ListForm.h"
#include "ModuleCheck.h"

class QAction;

namespace kv {

class ModuleSource;

// Where the current list's modules come from; null (the default) walks through libkelvaned.so.
// Tests set a fixture.
void SetCurrentListSource(ModuleSource* source);
ModuleSource* CurrentListSource();

class DLLMain : public ListForm {
    Q_OBJECT
public:
    explicit DLLMain(QWidget* parent = nullptr);
    ~DLLMain() override;

    // Places the window and builds the current list (the window is in the frame already).
    void Form_Load();
    void Form_Activate() override;

    // Rebuilds the current list from the system; false (after its message) when it could not.
    // The frame's status bar then says whether the walk missed other users' processes. A list
    // built starts the check of its modules' sums, which marks the modified ones when it ends.
    bool BuildCurrentList();
    // The checks of the lists built, each overtaken by the next build.
    ModuleCheck& Checks() { return check_; }
    // kv::SelectModuleRow over this window's grid and the rows it shows.
    void SelectModuleRow(const QString& name, int topRow);
    // The title's module count becomes the number of base rows; its time stamp stays.
    void UpdateListTitle();
    // Version information of the selected module, asking for the file first or not.
    void ShowVersionInfo(bool askForFile) override;
    // The frame's client area changed size (as when the window manager maximises the frame
    // after the window opened): a window the user has not moved or sized fills it again.
    void FollowFrame();

    // The current list's own items, at the end of its Actions menu.
    QAction* mnuLoad;
    QAction* mnuDecrement;
    QAction* mnuUnload;
    QAction* mnuProcesses;
    QAction* mnuReplaced;  // Processes Running Replaced Code...

protected:
    // A click on a data row also offers Decrement and Unload; one on the header row takes them.
    void Grid1_Click() override;
    void PerformOwnAction(const QString& code) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void FillLargeFrame();

    QRect placed_;  // where the window placed itself; the user has not moved it since
    void Refresh();
    // The library commands: load a file the user chooses, lower the selected module's usage by
    // one, or undo every load of it; each rebuilds the list and selects the module's row again.
    void LoadCommand();
    // Decrement or unload of the selected module: the question (questionStart, the name, "?"),
    // then release on its file name part, the rebuild and the reselection.
    void ReleaseCommand(const QString& questionStart, ReleaseResult (*release)(const std::string&));
    void Released(const QString& name, int topRow, bool heldElsewhere);
    void SetLibraryItemsEnabled(bool enabled);
    void ShowProcessesUsing();

    // The verdicts of the latest build's check: the modified modules' rows marked, the grid
    // filled again once.
    void MarkModified(std::vector<ModuleVerdict> verdicts);

    bool firstActivation_ = false;
    ModuleCheck check_;
};

}  // namespace kv
