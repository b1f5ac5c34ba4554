/*
 * Shows the modules loaded now as rows of a grid and carries out the commands that change them.
 * Menu items send action codes, which PerformOwnAction turns into commands; refresh, load,
 * decrement and unload, once confirmed, go through BuildCurrentList to read the modules anew. A
 * successful build also starts a check of the modules, whose verdicts arrive later in
 * MarkModified. Because a rebuild replaces the rows, decrement and unload note the module's name
 * and the scroll position first and select the row again afterwards.
 */
#include "DLLMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "AutoLoad.h"
#include "BuildList.h"
#include "CommonDialog.h"
#include "ContextHelp.h"
#include "DLLVER.h"
#include "FileFind.h"
#include "Frame.h"
#include "GridView.h"
#include "KvBinding.h"
#include "LibraryCommands.h"
#include "ListFiles.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "MessageBox.h"
#include "ModuleSource.h"
#include "MousePointer.h"
#include "PathText.h"
#include "ProcessesWindow.h"
#include "ReplacedCodeWindow.h"
#include "Twips.h"

namespace kv {
namespace {

// The first filter also finds this system's shared objects.
const QString kLoadFilter =
    QStringLiteral("DLL Files (*.dll *.so *.so.*)|*.dll;*.so;*.so.*|All Files (*.*)|*.*");
// Not owned: nothing here deletes it, so whoever sets a source keeps it alive until it is replaced
// or set back to null.
ModuleSource* currentListSource = nullptr;
}  // namespace

void SetCurrentListSource(ModuleSource* source) {
    currentListSource = source;
}
ModuleSource* CurrentListSource() {
    return currentListSource;
}

DLLMain::DLLMain(QWidget* parent) : ListForm(parent) {
    setObjectName(QStringLiteral("DLLMain"));
    SetHelpContext(this, kHelpCurrentList);
    BuildMenus();
    // A click on the header row is a click on row 0.
    Grid1->horizontalHeader()->setSectionsClickable(true);
    connect(Grid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] {
        // The column is kept and only the row changes, so that Grid1_Click finds row 0 and turns
        // the library items off.
        grid_.SetCurrentCell(0, grid_.Col());
        Grid1_Click();
    });
}

DLLMain::~DLLMain() {
    // Cleared only if it still points here, so that destroying this window can't unregister
    // another one that has taken its place.
    if (MainList() == this) SetMainList(nullptr);
}

void DLLMain::BuildMenus() {
    QMenu* actions = BuildListMenus();
    actions->addSeparator();
    mnuLoad = AddItem(actions, QStringLiteral("&Load DLL..."), "mnuLoad");
    mnuDecrement = AddItem(actions, QStringLiteral("&Decrement Usage"), "mnuDecrement");
    mnuUnload = AddItem(actions, QStringLiteral("&Unload DLL"), "mnuUnload");
    actions->addSeparator();
    mnuProcesses = AddItem(actions, QStringLiteral("&Processes Using..."), "mnuProcesses");
    mnuReplaced =
        AddItem(actions, QStringLiteral("Processes Running Repl&aced Code..."), "mnuReplaced");
    SetHelpContext(mnuReplaced, kHelpReplacedCode);

    // Refresh acts on this window directly, while the same item in a DLLList is passed on to the
    // current list through the frame.
    connect(mnuRefresh, &QAction::triggered, this, [this] { SendMsg(kActionRefresh); });
    connect(mnuLoad, &QAction::triggered, this, [this] { SendMsg(kActionLoad); });
    connect(mnuDecrement, &QAction::triggered, this, [this] { SendMsg(kActionDecrement); });
    connect(mnuUnload, &QAction::triggered, this, [this] { SendMsg(kActionUnload); });
    connect(mnuProcesses, &QAction::triggered, this, &DLLMain::ShowProcessesUsing);
    connect(mnuReplaced, &QAction::triggered, this, [] { ShowReplacedCodeWindow(); });
}

// The order matters: the window gets its place before the grid is set up, the grid stays hidden
// while it fills, and the one layout that counts is the Form_Resize at the end. The window must
// already be in the frame, or FillLargeFrame finds no area to measure.
void DLLMain::Form_Load() {
    SetTag(kKindMain);
    // Placing the window changes its size, perhaps twice; the layout waits until the grid has been
    // set up.
    layoutSuppressed_ = true;
    PlaceWindowTwips(kListWindowMargin, kListWindowMargin, kListWindowWidth, kListWindowHeight);
    FillLargeFrame();
    layoutSuppressed_ = false;
    firstActivation_ = true;

    margin_ = 120;
    SetCaption(QStringLiteral("Current List"));
    SetMousePointer(vbHourglass);
    SetupListGrid(grid_, *this, kKindMain);
    grid_.SetVisible(false);
    SetFilter(kAllTypes);
    const bool built = BuildCurrentList();
    // Registered even after a failed build, so that MainList() finds the window and a later
    // refresh can try again.
    SetMainList(this);
    // A build that failed (and said why) leaves the grid hidden.
    if (built) {
        grid_.SetEnabled(true);
        grid_.SetVisible(true);
    }
    SetMousePointer(vbDefault);
    // The build's note may have taken room from the frame (its status bar) before the frame knew
    // this window as its current list.
    FollowFrame();
    Form_Resize();
}

// In a frame larger than its designed size the current list opens filling the frame's client
// area (never smaller than designed), so that a maximised frame shows many rows at once.
void DLLMain::FillLargeFrame() {
    QMdiSubWindow* sub = SubWindow();
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) return;
    const QSize frame = area->window()->size();
    const QSize designedFrame = TwipsToPixels(QSize(kFrameWidth, kFrameHeight));
    // One larger dimension is enough, and expandedTo then takes the greater value of each
    // dimension separately: an area of 1000 by 300 with a designed size of 600 by 400 gives 1000
    // by 400.
    if (frame.width() > designedFrame.width() || frame.height() > designedFrame.height()) {
        const QSize designed = TwipsToPixels(QSize(kListWindowWidth, kListWindowHeight));
        sub->setGeometry(QRect(QPoint(0, 0), area->viewport()->size().expandedTo(designed)));
    }
    // Recorded whether or not the window was enlarged, since FollowFrame compares the geometry
    // with it to learn whether the window has been moved or sized since.
    placed_ = sub->geometry();
}

void DLLMain::FollowFrame() {
    QMdiSubWindow* sub = SubWindow();
    // A minimised or maximised window has a geometry that says nothing about the user's placing,
    // so it is left alone. Otherwise a difference of one pixel from placed_ is enough to stop the
    // window following the frame.
    if (sub && !sub->isMinimized() && !sub->isMaximized() && sub->geometry() == placed_)
        FillLargeFrame();
}

bool DLLMain::BuildCurrentList() {
    // Lives only until this function returns, so the source must not be kept for later; the check
    // started below gets the modules from the finished rows instead.
    KvModuleSource program(KvBinding::Program());
    ModuleSource& source = CurrentListSource() ? *CurrentListSource() : program;
    // The kv:: is needed: inside the class the plain name means this member, which hides the
    // function that does the work.
    const bool built = kv::BuildCurrentList(*this, source);
    if (built) {
        if (Frame* frame = TheFrame()) frame->SetStatusText(WalkNote(source.UnreadableProcesses()));
        // Started only after a successful build, as it works on the new base rows. The verdicts
        // come back through the callback once the check ends, when the user may already be working
        // in the list.
        check_.Start(ModulesOfRows(BaseRows()), this, [this](std::vector<ModuleVerdict> verdicts) {
            MarkModified(std::move(verdicts));
        });
    }
    return built;
}

void DLLMain::MarkModified(std::vector<ModuleVerdict> verdicts) {
    // No row marked means no refill, which spares the user a redrawn grid when nothing is
    // modified.
    if (!MarkModifiedRows(BaseRows(), verdicts)) return;
    // Noted before the refill and restored only if the grid had the focus, so that a check ending
    // in the background doesn't pull the focus away from another control.
    const bool focused = Grid1->hasFocus();
    RefillListGrid(*this);
    if (focused) Grid1->setFocus();
}

void DLLMain::UpdateListTitle() {
    // The time stamp is taken out of the present title and put into the new one, so the title must
    // already hold a stamp when this is called.
    SetTitle(ListTitleText(TimeStamp(Title()), static_cast<int>(BaseRows().size())));
}

void DLLMain::closeEvent(QCloseEvent* event) {
    // The current list lives until the program ends; closing it puts it aside.
    event->ignore();
    if (QMdiSubWindow* sub = SubWindow()) sub->showMinimized();
}

void DLLMain::Form_Activate() {
    // Only the first activation after Form_Load moves the focus to the grid; later ones leave it
    // where the user had it.
    if (firstActivation_) Grid1->setFocus();
    ShowOnFrame();
    firstActivation_ = false;
}

// Keeps the menu items and the frame's own decrement control in step. Load and the replaced code
// item are left out because they work without a selected module.
void DLLMain::SetLibraryItemsEnabled(bool enabled) {
    mnuDecrement->setEnabled(enabled);
    TheFrame()->SetDecrementEnabled(enabled);
    mnuUnload->setEnabled(enabled);
    mnuProcesses->setEnabled(enabled);
}

void DLLMain::ShowProcessesUsing() {
    const SelectedItem selected = SelectedModule(grid_);
    if (selected.name.isEmpty()) {
        MsgBox(QStringLiteral("No item is selected"));
        return;
    }
    ShowProcessesWindow(ModuleFilePath(selected.path + selected.name), this);
}

void DLLMain::Grid1_Click() {
    const bool dataRow = grid_.Row() >= 1;  // the selection moves the current cell to row 0
    ListForm::Grid1_Click();
    SetLibraryItemsEnabled(dataRow);
}

// A code that matches none of the four is ignored. Decrement and unload share ReleaseCommand and
// differ only in the question and the function handed to it.
void DLLMain::PerformOwnAction(const QString& code) {
    if (code == kActionRefresh) {
        Refresh();
    } else if (code == kActionLoad) {
        LoadCommand();
    } else if (code == kActionDecrement) {
        ReleaseCommand(QStringLiteral("Are you sure you want to decrement the usage of "),
                       DecrementModule);
    } else if (code == kActionUnload) {
        ReleaseCommand(QStringLiteral("Are you sure you want to unload "), UnloadModule);
    }
}

void DLLMain::Refresh() {
    SetMousePointer(vbHourglass);
    // An empty question means there is nothing to ask, and the refresh goes straight on.
    if (const QString question = RefreshQuestion(); !question.isEmpty()) {
        if (MsgBox(question, MB_YESNO | MB_ICONQUESTION) == IDNO) {
            SetMousePointer(vbDefault);
            return;
        }
    }
    // Must come before the build, which replaces the rows that the archive is to keep.
    ArchiveCurrentList(*this);
    txtCmmt->clear();
    BuildCurrentList();
    mnuCompare->setEnabled(true);
    TheFrame()->SetCompareEnabled(true);
    // A hidden window is neither restored nor given the focus; its rows are rebuilt all the same.
    if (QMdiSubWindow* sub = SubWindow(); sub && sub->isVisible()) {
        if (sub->isMinimized()) sub->showNormal();
        if (grid_.Enabled()) Grid1->setFocus();
    }
    SetMousePointer(vbDefault);
}

void DLLMain::ShowVersionInfo(bool askForFile) {
    const SelectedItem selected = SelectedModule(grid_);
    if (selected.name.isEmpty()) {
        MsgBox(QStringLiteral("No item is selected"));
        return;
    }
    const std::optional<QString> target = ChooseVersionFile(selected, askForFile);
    if (target) ShowVersionWindow(*target, this);
}

void DLLMain::SelectModuleRow(const QString& name, int topRow) {
    kv::SelectModuleRow(grid_, name, topRow, VisibleRows());
}

void DLLMain::LoadCommand() {
    // The selection only fills in the dialog's starting name and folder. With nothing selected
    // both are empty and the user can still choose a file.
    const SelectedItem selected = SelectedModule(grid_);
    CommonDialog dialog;
    dialog.DialogTitle = QStringLiteral("Load DLL");
    dialog.FileName = selected.name;
    dialog.InitDir = selected.path;
    dialog.Filter = kLoadFilter;
    dialog.Flags = cdlOFNHideReadOnly;
    if (dialog.Show(cdlOpen) == cdlCancel) return;
    const std::string path = BytesFromText(dialog.FileName);

    SetMousePointer(vbHourglass);
    const uint16_t handle = LoadDLL(path);
    // Values from 0 to 32 are failure codes rather than handles: 2 ends here and is turned into
    // its text, while 33 counts as loaded.
    if (handle <= 32) {
        // Taken before the rebuild, which must not stand between the failure and its text.
        const QString failed = LoadFailureText(ShownText(dialog.FileName), handle);
        BuildCurrentList();
        SetMousePointer(vbDefault);
        MsgBox(ShownText(failed));
        return;
    }
    BuildCurrentList();
    // The list names the file the link led to: "libz.so.1" shows as "libz.so.1.2.13".
    SelectModuleRow(TextFromBytes(FileNamePart(ResolvedPath(path))), -1);
    // The reselection may find no row, so the items follow what is really selected now instead of
    // assuming that the load gave a row.
    SetLibraryItemsEnabled(!SelectedModuleName(grid_).isEmpty());
    SetMousePointer(vbDefault);
}

void DLLMain::ReleaseCommand(const QString& questionStart,
                             ReleaseResult (*release)(const std::string&)) {
    grid_.SetCurrentCell(grid_.Row(), 0);
    const SelectedItem selected = SelectedModule(grid_);
    if (selected.name.isEmpty()) {
        MsgBox(QStringLiteral("No item is selected"));
        return;
    }
    // The start ends in a space, so that with "libz.so.1" selected the unload question reads "Are
    // you sure you want to unload libz.so.1?".
    const QString question = questionStart + ShownText(selected.name) + u'?';
    if (MsgBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The module's own name, also where the row shows its control characters as "?".
    const std::string fileName(FileNamePart(ModuleFilePath(selected.path + selected.name)));
    SetMousePointer(vbHourglass);
    // Read before the release, because the rebuild in Released fills the grid again and the old
    // scroll position would be lost.
    const int top = grid_.TopRow();
    const ReleaseResult result = release(fileName);
    // Gets the name as the row shows it, not fileName, because Released looks for it among the
    // grid's rows.
    Released(selected.name, top, result == ReleaseResult::HeldElsewhere);
}

// After a decrement or unload: the list rebuilt, the module's row (or the one now in its place)
// selected without scrolling unless it lies above the view, and why nothing changed if so.
void DLLMain::Released(const QString& name, int topRow, bool heldElsewhere) {
    // The message comes last, so that the user reads it with the new list already in place and the
    // normal pointer back.
    BuildCurrentList();
    SelectModuleRow(name, topRow);
    SetLibraryItemsEnabled(!SelectedModuleName(grid_).isEmpty());
    SetMousePointer(vbDefault);
    if (heldElsewhere) MsgBox(HeldElsewhereText(ShownText(name)));
}

}  // namespace kv
