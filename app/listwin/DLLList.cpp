#include "DLLList.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPalette>

#include "CompareLists.h"
#include "ContextHelp.h"
#include "DLLVER.h"
#include "FormUtil.h"
#include "Frame.h"
#include "GridView.h"
#include "HandOff.h"
#include "ListFiles.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "MessageBox.h"
#include "SavedListFile.h"
#include "Twips.h"

namespace kv {
namespace {

constexpr int kCascadeStep = 375;
constexpr int kCascadeWrap = 750;

}  // namespace

void AdvanceCascade(QSize screenTwips) {
    NextTop += kCascadeStep;
    NextLeft += kCascadeStep;
    if (NextTop > screenTwips.height() - kCascadeWrap) NextTop = kCascadeWrap;
    if (NextLeft > screenTwips.width() - kCascadeWrap) NextLeft = kCascadeWrap;
}

DLLList* CreateListWindow(const QString& kind) {
    Frame* frame = TheFrame();
    if (!frame) return nullptr;
    auto* window = new DLLList;
    frame->AddChild(window);
    window->Form_Load(kind);
    return window;
}

void InstallListWindowFactory() {
    SetListWindowFactory([]() -> ModuleList* { return CreateListWindow(); });
}

DLLList::DLLList(QWidget* parent) : ListForm(parent) {
    setObjectName(QStringLiteral("DLLList"));
    SetHelpContext(this, kHelpListWindow);
    if (Frame* frame = TheFrame()) setWindowIcon(frame->ListIcon());
    // A list window's grid is light grey, so that it reads apart from the current list.
    QPalette gridPalette = Grid1->palette();
    gridPalette.setColor(QPalette::Base, kFormGrey);
    Grid1->setPalette(gridPalette);
    BuildMenus();
}

// A list window that goes away for any reason (also when the program ends) leaves the registry.
DLLList::~DLLList() {
    UnregisterList(this);
}

void DLLList::BuildMenus() {
    BuildListMenus();
    // The current list is rebuilt, not this one.
    connect(mnuRefresh, &QAction::triggered, this, [] {
        if (Frame* frame = TheFrame()) frame->SendToMain(kActionRefresh);
    });
}

void DLLList::Form_Load(const QString& kind) {
    if (kind == kKindCompare) {
        SetTag(kKindCompare);
        if (Frame* frame = TheFrame()) setWindowIcon(frame->CompareIcon());
        mnuPrint->setText(QStringLiteral("Print List"));
        lblDisplayCnt->hide();
    } else {
        SetTag(kKindList);
    }
    if (QMdiSubWindow* sub = SubWindow()) sub->setWindowIcon(windowIcon());
    layoutSuppressed_ = true;
    SetWindowSizeTwips(kListWindowWidth, kListWindowHeight);
    layoutSuppressed_ = false;
    margin_ = 120;
    SetupListGrid(grid_, *this, Tag());
    AdvanceCascade(ScreenTwips());
    MoveTwips(HostWindow(), static_cast<int>(NextLeft), static_cast<int>(NextTop));
    // Not shown yet, nor minimised (the document area would activate it for either): waiting for
    // its rows, the window takes nothing from the one the user works in, which stays active
    // (maximised, if it was) with its filter on the Show boxes. A window whose rows never come
    // closes unseen.
}

void DLLList::RestoreWindow() {
    HostWindow()->showNormal();
    if (QMdiSubWindow* sub = SubWindow()) sub->mdiArea()->setActiveSubWindow(sub);
    Form_Resize();
}

void DLLList::Form_Activate() {
    const bool emptyFilterRow = grid_.Rows() == 2 && grid_.TextMatrix(1, 0).trimmed().isEmpty();
    grid_.SetEnabled(!emptyFilterRow);
    ShowOnFrame();
}

void DLLList::closeEvent(QCloseEvent* event) {
    if (Form_Unload()) {
        event->accept();
    } else {
        event->ignore();
    }
}

bool DLLList::Form_Unload() {
    if (Msg() == kUnloadRegardless || loadFailed_) return true;
    if (MsgBox(CloseQuestion(Tag(), Title()), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    UnregisterList(this);
    return true;
}

void DLLList::PerformOwnAction(const QString& code) {
    if (code == kActionRefresh) {
        // The current list is rebuilt, not this one.
        if (Frame* frame = TheFrame()) frame->SendToMain(code);
    } else if (code == kActionRestore) {
        if (Frame* frame = TheFrame()) frame->RunRestore();
    } else if (code == kLoadSavedList) {
        LoadSucceeded = ReadSavedList(*this, PendingPath);
        // A window that could not load closes without a question.
        loadFailed_ = !LoadSucceeded;
    }
}

void DLLList::ShowVersionInfo(bool askForFile) {
    SelectedItem selected = SelectedModule(grid_);
    if (selected.name.isEmpty()) {
        MsgBox(QStringLiteral("Please select a file item to show version info for."));
        return;
    }
    selected.name = UnmarkedName(selected.name);
    const std::optional<QString> target = ChooseVersionFile(selected, askForFile);
    if (target && !target->isEmpty()) ShowVersionWindow(*target, this);
}

}  // namespace kv
