#pragma once
// The frame: the program's main window. It holds the list windows as children, owns the toolbar
// (eight picture buttons and the type check boxes), the frame menu shown while no child is open,
// and routes every command into the active child as an action code (SendAction).
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "Frame.h"
#include "ToolbarCaptions.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QPushButton;

namespace kv {

class ContextHelp;
class ListForm;
class frmHelpCaption;

inline constexpr double kSplashSeconds = 2;

// The toolbar buttons in their order, the index of cmdtbb and cmdtbb_Click.
enum ToolbarButton : int {
    kSaveButton,
    kRestoreButton,
    kPrintButton,
    kRefreshButton,
    kCompareButton,
    kLoadButton,
    kDecrementButton,
    kUnloadButton,
    kToolbarButtons  // their number
};

// Loads libkelvaned.so and binds the calls of a list build, so that a missing library or export
// is reported once, in a message that names it, before any window appears. False when missing.
bool CheckModuleLibrary();

class DLLMDI : public QMainWindow, public Frame, private CaptionHost {
    Q_OBJECT
public:
    explicit DLLMDI(QWidget* parent = nullptr);
    ~DLLMDI() override;

    // Starts the frame: maximised with the current list window; with a command line (the
    // autoload start) minimised, the current list window then comes with the first restore.
    void MDIForm_Load(const QString& commandLine = {});
    void MDIForm_Resize();

    void SendAction(const QString& code);
    void cmdtbb_Click(int index);
    void chkShowMod_Click(int index);
    // The one-second click window ends: GridClicked is cleared. Tests call it to let the second
    // pass without waiting.
    void TimerClicked_Timer();

    // The toolbar's captions (ToolbarCaptions.h). A move counts only while no mouse button is
    // down; a move on any other part of the toolbar is a move on the panel. Tests call
    // tmrHelp_Timer for a tick of the caption timer.
    void cmdtbb_MouseMove(int index, Qt::MouseButtons buttons);
    void pnlTool_MouseMove();
    void cmdtbb_MouseDown(int index);
    void tmrHelp_Timer();
    const ToolbarCaptions& Captions() const { return *captions_; }
    // The caption window; null until the first caption was shown.
    frmHelpCaption* HelpCaption() const { return caption_; }
    ContextHelp& F1Help() const { return *help_; }

    ListForm* ActiveList() const override;
    QMdiArea* MdiArea() const override { return mdi_; }
    // The six type check boxes as booleans, in index order DLL .. Other.
    TypeBoxes CheckStates() const override;
    void SetCheckStates(const TypeBoxes& states);

    // What QuitProgram does after ending the help; the program quits the application, a test
    // may record instead.
    void SetQuitHandler(std::function<void()> handler);

    // Frame
    QMdiSubWindow* AddChild(QWidget* form) override;
    void SendToMain(const QString& code) override;
    // The filter-suppression switch txtcmmt: while it holds "DONTFILTER" the boxes filter nothing.
    void SetFilterSwitch(const QString& text);
    void ShowFilterOnToolbar(ModuleList& window) override;
    void FilterFromToolbar(ModuleList& window) override;
    void SetTypePanelVisible(bool visible) override;
    void SetLibraryButtonsVisible(bool visible) override;
    void SetDecrementEnabled(bool enabled) override;
    void SetCompareEnabled(bool enabled) override;
    void SetStatusText(const QString& text) override;
    void RepaintActiveChild() override;
    void StartClickTimer() override;
    QIcon CompareIcon() const override { return imgCompareIcon; }
    QIcon ListIcon() const override { return listIcon_; }
    void FillWindowMenu(QMenu* menu) override;
    void QuitProgram() override;
    void RunRestore() override;
    void RunCompare() override;
    void RunShowLists() override;

    void SetRestoreCommand(std::function<void()> command) override {
        restore_ = std::move(command);
    }
    void SetCompareCommand(std::function<void()> command) override {
        compare_ = std::move(command);
    }
    void SetShowListsCommand(std::function<void()> command) override {
        showLists_ = std::move(command);
    }

    // Controls, named as the form names them.
    QFrame* pnlTool;
    std::array<QPushButton*, kToolbarButtons> cmdtbb{};
    QFrame* pnlShowModules;
    QLabel* lblShow;
    std::array<QCheckBox*, kTypeCount> chkShowMod{};
    QLineEdit* txtcmmt;
    QLabel* lblStatus;  // the status bar's text
    QTimer* TimerClicked;
    QTimer* tmrHelp;
    QPixmap imgCompEnabled;
    QPixmap imgCompDisabled;
    QIcon imgCompareIcon;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // CaptionHost
    QPoint CursorPos() const override;
    ScreenRect WindowRect(const QObject* control) const override;
    void StartTimer(int intervalMs) override;
    void StopTimer() override;
    void ShowCaptionWindow(const QObject* control) override;
    void HideCaptionWindow() override;
    void WatchToolbarMouse(QWidget* control);
    // The toolbar's mouse moves and presses; true when the event goes no further.
    bool ToolbarMouseEvent(QObject* watched, QEvent* event);

    void BuildToolbar();
    void BuildTypePanel();
    void BuildMenus();
    void BuildCloseKeys();
    void BuildStatusBar();
    void ShowMenusOf(ListForm* child);
    void SubWindowActivated();
    void CreateMainList();
    void SetCommandsEnabled(bool enabled);
    QSize RestoredSize() const;
    void ShowSplash();
    void FocusHandOver();
    void FillWindowList(QMenu* menu);
    QList<QMdiSubWindow*> Children(bool minimised) const;
    void mnuCascade_Click();
    void mnuTile_Click();
    void mnuArrangeIcons_Click();

    QMdiArea* mdi_;
    bool loaded_ = false;
    bool mainCreated_ = false;
    QPointer<QMdiSubWindow> activeChild_;
    QList<QMenu*> frameMenus_;
    QIcon listIcon_;
    std::function<void()> quit_;
    std::function<void()> restore_;
    std::function<void()> compare_;
    std::function<void()> showLists_;
    std::unique_ptr<ToolbarCaptions> captions_;
    frmHelpCaption* caption_ = nullptr;
    ContextHelp* help_;
};

}  // namespace kv
