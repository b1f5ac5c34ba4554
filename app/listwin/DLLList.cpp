#include "DLLList.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPalette>

#include "DLLVER.h"
#include "Frame.h"
#include "GridView.h"
#include "HandOff.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "MessageBox.h"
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

DLLList* CreateListWindow() {
    Frame* frame = TheFrame();
    if (!frame) return nullptr;
    auto* window = new DLLList;
    frame->AddChild(window);
    window->Form_Load();
    return window;
}

void InstallListWindowFactory() {
    SetListWindowFactory([]() -> ModuleList* { return CreateListWindow(); });
}

DLLList::DLLList(QWidget* parent) : ListForm(parent) {
    setObjectName(QStringLiteral("DLLList"));
    SetHelpContext(this, 15);
    if (Frame* frame = TheFrame()) setWindowIcon(frame->ListIcon());
    // A list window's grid is light grey, so that it reads apart from the current list.
    QPalette gridPalette = Grid1->palette();
    gridPalette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    Grid1->setPalette(gridPalette);
    BuildMenus();
    connect(Grid1, &GridView::Click, this, &DLLList::Grid1_Click);
    connect(Grid1, &GridView::DblClick, this, &DLLList::Grid1_DblClick);
}

// A list window that goes away for any reason (also when the program ends) leaves the registry.
DLLList::~DLLList() {
    UnregisterList(this);
}

void DLLList::BuildMenus() {
    BuildListMenus(QStringLiteral("Actions"));
    // The current list is rebuilt, not this one.
    connect(mnuRefresh, &QAction::triggered, this, [] {
        if (Frame* frame = TheFrame()) frame->SendToMain(QStringLiteral("REFRESH"));
    });
}

void DLLList::Form_Load() {
    if (PendingPath == kKindCompare) {
        PendingPath.clear();
        SetTag(kKindCompare);
        if (Frame* frame = TheFrame()) setWindowIcon(frame->CompareIcon());
        mnuPrint->setText(QStringLiteral("Print List"));
        lblDisplayCnt->hide();
    } else {
        SetTag(kKindList);
    }
    if (QMdiSubWindow* sub = SubWindow()) sub->setWindowIcon(windowIcon());
    layoutSuppressed_ = true;
    SetWindowSizeTwips(8830, 5470);
    layoutSuppressed_ = false;
    margin_ = 120;
    SetupListGrid(grid_, *this, Tag());
    AdvanceCascade(ScreenTwips());
    QWidget* window = SubWindow() ? static_cast<QWidget*>(SubWindow()) : this;
    MoveTwips(window, static_cast<int>(NextLeft), static_cast<int>(NextTop));
    window->showMinimized();
}

void DLLList::RestoreWindow() {
    QWidget* window = SubWindow() ? static_cast<QWidget*>(SubWindow()) : this;
    window->showNormal();
    Form_Resize();
}

void DLLList::Form_Activate() {
    Frame* frame = TheFrame();
    const bool emptyFilterRow = grid_.Rows() == 2 && grid_.TextMatrix(1, 0).trimmed().isEmpty();
    grid_.SetEnabled(!emptyFilterRow);
    const bool twoLists = OpenListCount() > 1;
    mnuCompare->setEnabled(twoLists);
    frame->SetCompareEnabled(twoLists);
    frame->SetLibraryButtonsVisible(false);
    if (Tag() == kKindCompare) {
        frame->SetTypePanelVisible(false);
    } else {
        frame->SetFilterSwitch(QStringLiteral("DONTFILTER"));
        frame->ShowFilterOnToolbar(*this);
        frame->SetFilterSwitch(QString());
        frame->SetTypePanelVisible(true);
    }
    if (!IsMinimized() && SubWindow()) {
        NextLeft = static_cast<float>(PixelsToTwipsX(SubWindow()->x()));
        NextTop = static_cast<float>(PixelsToTwipsY(SubWindow()->y()));
    }
}

void DLLList::Form_Deactivate() {
    if (Tag() != kKindCompare) TheFrame()->FilterFromToolbar(*this);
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
    const QString question =
        Tag() == kKindCompare
            ? QStringLiteral("Are you sure you want to delete the compare list?")
            : QStringLiteral("Are you sure you want to delete the module list from ") +
                  TimeStamp(Title()) + QStringLiteral("?");
    if (MsgBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    UnregisterList(this);
    return true;
}

void DLLList::lblMsg_Change() {
    if (busy_) return;
    busy_ = true;
    const QString code = Msg();
    if (code == QLatin1String("REFRESH")) {
        // The current list is rebuilt, not this one.
        if (Frame* frame = TheFrame()) frame->SendToMain(code);
    } else if (code == QLatin1String("FILTER")) {
        FillListGrid(*this);
    } else if (code == QLatin1String("LOADSAVEDLIST")) {
        // Reading saved list files comes with the file format; until then nothing loads.
        LoadSucceeded = false;
        loadFailed_ = true;
    }
    // "UNLOADREGARDLESS" stays, so that the close that follows asks nothing.
    if (Msg() != kUnloadRegardless) SendMsg(QString());
    busy_ = false;
}

void DLLList::Grid1_Click() {
    ClickGridRow();
}

void DLLList::Grid1_DblClick() {
    if (!GridClicked) return;
    GridClicked = false;
    ShowVersionInfo(false);
}

void DLLList::ShowVersionInfo(bool askForFile) {
    SelectedItem selected = SelectedModule(grid_);
    if (selected.name.isEmpty()) {
        MsgBox(QStringLiteral("Please select a file item to show version info for."));
        return;
    }
    // Rows of a comparison carry "(1) " or "(2) " before the name.
    if (selected.name.startsWith(QLatin1String("(1)")) ||
        selected.name.startsWith(QLatin1String("(2)"))) {
        selected.name = selected.name.mid(4);
    }
    const std::optional<QString> target = ChooseVersionFile(selected, askForFile);
    if (target && !target->isEmpty()) ShowVersionWindow(*target, this);
}

}  // namespace kv
