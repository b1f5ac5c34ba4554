#pragma once
// What a list window needs of the frame. The list windows (the current list window DLLMain and
// the saved list windows DLLList, kelvane_listwin) reach the frame (DLLMDI, kelvane_frame) only
// through this interface, so kelvane_frame depends on kelvane_listwin, never the reverse. The
// frame creates the current list window and names only it and the windows' base ListForm: a
// refresh archives into a list window through the list-window factory of the list registry,
// which the program (and a test) installs.
#include <QIcon>
#include <QString>
#include <array>
#include <functional>

#include "ModuleTypes.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;

namespace kv {

class ListForm;
class ModuleList;

// The frame's designed outer size, in twips.
inline constexpr int kFrameWidth = 9375;
inline constexpr int kFrameHeight = 5625;

class Frame {
public:
    virtual ~Frame() = default;

    // Puts a form into the frame's document area as a child window.
    virtual QMdiSubWindow* AddChild(QWidget* form) = 0;
    // The document area with the child windows, and the list window the frame's commands go to:
    // the current child (null with none).
    virtual QMdiArea* MdiArea() const = 0;
    virtual ListForm* ActiveList() const = 0;
    // Writes an action code into the current list window's lblMsg (a refresh from a list window).
    virtual void SendToMain(const QString& code) = 0;

    // Carry a window's filter to and from the six type check boxes. Showing it filters nothing:
    // the boxes are set under the filter-suppression switch.
    virtual void ShowFilterOnToolbar(ModuleList& window) = 0;
    virtual void FilterFromToolbar(ModuleList& window) = 0;
    virtual void SetTypePanelVisible(bool visible) = 0;  // pnlShowModules
    // The type check boxes as they are ticked, DLL .. Other.
    virtual TypeBoxes CheckStates() const = 0;
    // Toolbar buttons 5-7 (load, decrement, unload) apply to the current list only.
    virtual void SetLibraryButtonsVisible(bool visible) = 0;
    virtual void SetDecrementEnabled(bool enabled) = 0;  // cmdtbb(6)
    virtual void SetCompareEnabled(bool enabled) = 0;

    // The status bar below the document area: the text, or no bar when the text is empty.
    virtual void SetStatusText(const QString& text) = 0;

    // Repaints the active child window at once.
    virtual void RepaintActiveChild() = 0;

    // Sets GridClicked and starts the one-second click window.
    virtual void StartClickTimer() = 0;

    virtual QIcon CompareIcon() const = 0;  // imgCompareIcon
    virtual QIcon ListIcon() const = 0;

    // Fills a child's Window menu: Cascade, Tile, Arrange Icons and the open windows.
    virtual void FillWindowMenu(QMenu* menu) = 0;
    // Ends the program at once, asking nothing.
    virtual void QuitProgram() = 0;
    // Runs the restore command and the compare command (the toolbar calls them directly).
    virtual void RunRestore() = 0;
    virtual void RunCompare() = 0;
    // Runs the show-lists command (mnuShow of every list window).
    virtual void RunShowLists() = 0;
    // The restore, compare and show-lists commands; with none set, their buttons and items do
    // nothing.
    virtual void SetRestoreCommand(std::function<void()> command) = 0;
    virtual void SetCompareCommand(std::function<void()> command) = 0;
    virtual void SetShowListsCommand(std::function<void()> command) = 0;
};

// The program's one frame; null until DLLMDI is created.
Frame* TheFrame();
void SetTheFrame(Frame* frame);

}  // namespace kv
