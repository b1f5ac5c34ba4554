/*
 * Builds the controls of a list window and runs what its windows share. Menu items and outside
 * callers send action codes through SendMsg, which stores the code in a hidden label and performs
 * it under a busy flag; other menu items call the frame directly. A resize feeds the current sizes
 * to ComputeListLayout, and the result places the controls and is kept for keyboard moves.
 * Activation copies the window's filter to the frame's type boxes, and deactivation copies the
 * boxes back. BuildListMenus has to run before ShowOnFrame, which uses mnuCompare.
 */
#include "ListForm.h"

#include <QAction>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVariant>

#include "BuildList.h"
#include "CommonDialog.h"
#include "ContextHelp.h"
#include "DLLBatch.h"
#include "DLLPDlg.h"
#include "FileFind.h"
#include "FormUtil.h"
#include "Frame.h"
#include "GridView.h"
#include "KELVANEA.h"
#include "ListFiles.h"
#include "ListGrid.h"
#include "ListPrint.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "MapsParser.h"
#include "MessageBox.h"
#include "ModuleMarks.h"
#include "ModuleWalk.h"
#include "PathText.h"
#include "ProcessUsers.h"
#include "Twips.h"

namespace kv {
namespace {

// Design positions and sizes of the controls, in twips.
constexpr int kGridLeft = 210;
// Leaves 45 twips under the title, which ends at 90 + 285 = 375.
constexpr int kGridTop = 420;
constexpr int kTitleTop = 90;
constexpr int kTitleHeight = 285;
constexpr int kCountHeight = 225;
constexpr int kDescLeft = 1320;
// Only the starting place of the description box: Form_Resize moves it and changes its width
// later, but keeps kDescHeight.
constexpr int kDescTop = 4230;
constexpr int kDescWidth = 6135;
constexpr int kDescHeight = 300;

// Pairs of label and pattern split by "|". PromptFileName selects the first pair, so the dialog
// opens showing *.dll files.
const QString kVersionFilter = QStringLiteral("DLL Files (*.dll)|*.dll|All Files (*.*)|*.*");

QLabel* PlainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);  // titles and descriptions come from files
    return label;
}

}  // namespace

// The base class goes first because QLineEdit may change the selection itself when focus arrives.
// Emitting the signal afterwards gives txtCmmt_GotFocus the last word on what is selected.
void DescriptionBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit GotFocus(event->reason());
}

namespace {

// The grid reads its rows' marks, and its view shows each in the colours and with the tooltip of
// its style.
void ShowModuleMarks(GridModel& grid, GridView& view) {
    ReadMarksOfRows(grid);
    std::vector<GridMark> marks;
    // One mark is made for each style, in the order of kModuleMarks. The tooltip is a function of
    // the row text, so it is worked out when asked for and not stored for each row.
    for (const ModuleMarkStyle& style : kModuleMarks)
        marks.push_back({QColor::fromRgb(style.text), QColor::fromRgb(style.background),
                         QString::fromUtf16(style.cue),
                         [](const QString& row) { return ModuleMarkTip(row); }});
    view.SetMarks(std::move(marks));
}

}  // namespace

QAction* AddItem(QMenu* menu, const QString& text, const char* name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// The grid starts with two rows, the header (row 0) and one data row (row 1), and Form_Resize
// reads the heights of both. The menu item pointers are not set here; they are valid only once
// BuildListMenus has run.
ListForm::ListForm(QWidget* parent) : QWidget(parent), grid_(2, kListColumns) {
    // Forms draw their labels in a bold face; the grid columns are measured in its "M".
    UseFormLook(this);

    ListTitle = PlainLabel(this, "ListTitle");
    QFont titleFont = ListTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(9.75);
    ListTitle->setFont(titleFont);
    ListTitle->setAlignment(Qt::AlignCenter);

    Grid1 = new GridView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->SetGrid(&grid_);
    ShowModuleMarks(grid_, *Grid1);
    // The cells in a small font, so that the columns measured in "M" of the window's font show
    // their numbers and dates whole.
    QFont cellFont = Grid1->font();
    cellFont.setBold(false);
    cellFont.setPointSizeF(8.25);
    Grid1->setFont(cellFont);

    lblDisplayCnt = PlainLabel(this, "lblDisplayCnt");
    lblDisplayCnt->setAlignment(Qt::AlignCenter);
    Label1 = PlainLabel(this, "Label1");
    Label1->setText(QStringLiteral("Description:"));
    Label1->adjustSize();
    txtCmmt = new DescriptionBox(this);
    txtCmmt->setObjectName(QStringLiteral("txtCmmt"));
    QFont textFont = txtCmmt->font();
    textFont.setBold(false);
    txtCmmt->setFont(textFont);
    QPalette white = txtCmmt->palette();
    white.setColor(QPalette::Base, Qt::white);
    txtCmmt->setPalette(white);

    lstBase = new ListBox(this);
    lstBase->setObjectName(QStringLiteral("lstBase"));
    // These two labels are storage and are never laid out: lblShowState holds the window's filter
    // text and lblMsg the action code being performed.
    lblShowState = PlainLabel(this, "lblShowState");
    lblShowState->hide();
    lblMsg = PlainLabel(this, "lblMsg");
    lblMsg->hide();

    PlaceTwips(ListTitle, kGridLeft, kTitleTop, kDesignGridWidth, kTitleHeight);
    PlaceTwips(Grid1, kGridLeft, kGridTop, kDesignGridWidth, kDesignGridHeight);
    PlaceTwips(txtCmmt, kDescLeft, kDescTop, kDescWidth, kDescHeight);
    MoveTwips(Label1, kGridLeft + 30, kDescTop + 45);
    PlaceTwips(lblDisplayCnt, kGridLeft, kGridTop + kDesignGridHeight + 60, kDesignGridWidth,
               kCountHeight);
    setTabOrder(Grid1, txtCmmt);
    // A window shown for the first time, or one that never had the focus, gives it to its grid.
    setFocusProxy(Grid1);

    connect(txtCmmt, &DescriptionBox::GotFocus, this, &ListForm::txtCmmt_GotFocus);
    connect(Grid1, &GridView::Click, this, [this] { Grid1_Click(); });
    connect(Grid1, &GridView::DblClick, this, &ListForm::Grid1_DblClick);
    connect(Grid1, &GridView::KeyDown, this,
            [this](int* key, Qt::KeyboardModifiers) { Grid1_KeyDown(key); });
    // New rows are measured once; a new view width shares the room again.
    connect(&grid_, &QAbstractItemModel::modelReset, this, [this] {
        // The widths must be measured before FitColumns, which only shares out the room using
        // content_. Keeping them lets a resize skip measuring every row again.
        content_ = ContentWidths(*this);
        FitColumns();
    });
    connect(Grid1, &GridView::ViewResized, this, &ListForm::FitColumns);
    connect(Grid1, &GridView::ColumnDragged, this,
            [this](int column) { RememberDraggedWidth(column, grid_.ColWidth(column)); });
}

ListForm::~ListForm() = default;

// The kind is kept twice: tag_ answers Tag(), and the dynamic property lets code that has only a
// QObject read it. Both must change together, so set the kind only through this method.
void ListForm::SetTag(const QString& kind) {
    tag_ = kind;
    setProperty("Tag", kind);
}

QString ListForm::Title() const {
    return ListTitle->text();
}
void ListForm::SetTitle(const QString& title) {
    ListTitle->setText(title);
}
// The box itself holds the text, with no second copy in this class, so what the user types is the
// description at once.
QString ListForm::Description() const {
    return txtCmmt->text();
}
void ListForm::SetDescription(const QString& text) {
    txtCmmt->setText(text);
}
QString ListForm::Filter() const {
    return lblShowState->text();
}
void ListForm::SetFilter(const QString& filter) {
    lblShowState->setText(filter);
}
QString ListForm::CountText() const {
    return lblDisplayCnt->text();
}
void ListForm::SetCountText(const QString& text) {
    lblDisplayCnt->setText(text);
}
QString ListForm::Msg() const {
    return lblMsg->text();
}

// Uses the form's own font, not the smaller one set on Grid1, so columns sized in "M" come out
// wider than the same count of characters in a cell. CellWidthTwips asks the grid instead.
int ListForm::MWidthTwips() const {
    return PixelsToTwipsX(QFontMetrics(font()).horizontalAdvance(QLatin1Char('M')));
}

int ListForm::CellWidthTwips(const QString& text) const {
    return PixelsToTwipsX(Grid1->CellWidth(text));
}

// The viewport is the grid's inner area without its frame and scroll bars, so the columns share
// only the room in which cells are really drawn.
void ListForm::FitColumns() {
    FitListColumns(*this, content_, PixelsToTwipsX(Grid1->viewport()->width()));
}

// Like the classic label, lblMsg raises its change event only when its text really changes.
void ListForm::SendMsg(const QString& code) {
    // A repeated code would stop here if lblMsg_Change did not empty the label after each action.
    // UNLOADREGARDLESS is not emptied, so sending it a second time does nothing.
    if (lblMsg->text() == code) return;
    lblMsg->setText(code);
    lblMsg_Change();
}

// For "SAVE", SendMsg stores the text and calls this; the code is copied, RunSaveCommand runs, and
// the label is emptied. The flag matters because an action can show a dialog, during which further
// codes may arrive. Such a code still replaces the label text but is not performed, and it is
// wiped at the end.
void ListForm::lblMsg_Change() {
    if (busy_) return;
    busy_ = true;
    const QString code = Msg();
    if (!PerformSharedAction(code)) PerformOwnAction(code);
    // The label is read again instead of testing the copied code, because the action may itself
    // have sent UNLOADREGARDLESS. Clearing goes through SendMsg and so calls lblMsg_Change once
    // more; busy_ is still true, so that nested call returns at once. Resetting busy_ first would
    // have the empty text handled as a code.
    if (Msg() != kUnloadRegardless) SendMsg(QString());
    busy_ = false;
}

// Returning false passes the code on to PerformOwnAction, so a code handled here never reaches the
// derived window. A shared code counts as handled even when there is no frame to run it.
bool ListForm::PerformSharedAction(const QString& code) {
    if (code == kActionSave) {
        RunSaveCommand(*this);
    } else if (code == kActionPrint) {
        PrintThisList();
    } else if (code == kActionCompare) {
        if (Frame* frame = TheFrame()) frame->RunCompare();
    } else if (code == kActionFilter) {
        FillListGrid(*this);
    } else {
        return false;
    }
    return true;
}

void ListForm::CloseWindow() {
    HostWindow()->close();
}

QMdiSubWindow* ListForm::SubWindow() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

// Once the form is in the frame, closing, moving or sizing must act on the child window; acting on
// the form would change only the contents and leave the surrounding window behind.
QWidget* ListForm::HostWindow() {
    if (QMdiSubWindow* sub = SubWindow()) return sub;
    return this;
}

// Inside the frame the minimised state belongs to the child window, not to the form within it.
bool ListForm::IsMinimized() const {
    QMdiSubWindow* sub = SubWindow();
    return sub ? sub->isMinimized() : isMinimized();
}

void ListForm::PlaceWindowTwips(int left, int top, int width, int height) {
    HostWindow()->setGeometry(TwipsToPixels(left, top, width, height));
}

void ListForm::SetWindowSizeTwips(int width, int height) {
    HostWindow()->resize(TwipsToPixels(QSize(width, height)));
}

// The form is the parent of the menu and deletes it. Menus() returns the menus in the order they
// were added, so the order of calls sets their order. A help context of 0 means none is attached.
QMenu* ListForm::AddMenu(const QString& title, int helpContext) {
    auto* menu = new QMenu(title, this);
    if (helpContext != 0) SetHelpContext(menu, helpContext);
    menus_.append(menu);
    return menu;
}

QMenu* ListForm::BuildListMenus() {
    QMenu* file = AddMenu(QStringLiteral("&File"), kHelpFileMenu);
    mnuSave = AddItem(file, QStringLiteral("&Save List..."), "mnuSave");
    mnuRestore = AddItem(file, QStringLiteral("&Restore Saved List..."), "mnuRestore");
    file->addSeparator();
    mnuPrint = AddItem(file, QStringLiteral("&Print List..."), "mnuPrint");
    mnuPrintSetup = AddItem(file, QStringLiteral("Print Se&tup..."), "mnuPrintSetup");
    file->addSeparator();
    mnuQuit = AddItem(file, QStringLiteral("E&xit"), "mnuQuit");

    QMenu* actions = AddMenu(QStringLiteral("&Actions"), kHelpActionsMenu);
    mnuRefresh = AddItem(actions, QStringLiteral("&Refresh List"), "mnuRefresh");
    mnuRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    mnuShow = AddItem(actions, QStringLiteral("&Show Lists..."), "mnuShow");
    mnuCompare = AddItem(actions, QStringLiteral("&Compare Lists..."), "mnuCompare");
    SetHelpContext(mnuCompare, kHelpCompare);
    mnuVersionInfo = AddItem(actions, QStringLiteral("&Version Info..."), "mnuVersionInfo");

    QMenu* options = AddMenu(QStringLiteral("&Options"), kHelpOptionsMenu);
    mnuAutoload = AddItem(options, QStringLiteral("Autoloading..."), "mnuAutoload");

    QMenu* window = AddMenu(QStringLiteral("&Window"));
    // The frame is asked once, while the menus are built; with no frame registered by then, the
    // Window menu stays empty.
    if (Frame* frame = TheFrame()) frame->FillWindowMenu(window);

    QMenu* help = AddMenu(QStringLiteral("&Help"));
    mnuHelpContents = AddItem(help, QStringLiteral("&Contents"), "mnuHelpContents");
    help->addSeparator();
    mnuAbout = AddItem(help, QStringLiteral("&About Kelvane..."), "mnuAbout");

    // Save and Print go through SendMsg, so the busy flag keeps them from starting inside another
    // action. Restore, Compare and Show call the frame directly and are not held back by it.
    connect(mnuSave, &QAction::triggered, this, [this] { SendMsg(kActionSave); });
    connect(mnuRestore, &QAction::triggered, this, [] {
        if (Frame* frame = TheFrame()) frame->RunRestore();
    });
    connect(mnuPrint, &QAction::triggered, this, [this] { SendMsg(kActionPrint); });
    connect(mnuPrintSetup, &QAction::triggered, this, &ListForm::mnuPrintSetup_Click);
    connect(mnuQuit, &QAction::triggered, this, [] {
        if (Frame* frame = TheFrame()) frame->QuitProgram();
    });
    connect(mnuCompare, &QAction::triggered, this, [] {
        if (Frame* frame = TheFrame()) frame->RunCompare();
    });
    connect(mnuShow, &QAction::triggered, this, [] {
        if (Frame* frame = TheFrame()) frame->RunShowLists();
    });
    connect(mnuVersionInfo, &QAction::triggered, this, [this] { ShowVersionInfo(true); });
    connect(mnuAutoload, &QAction::triggered, this, &ShowAutoloadExplanation);
    connect(mnuAbout, &QAction::triggered, this, &ShowAboutBox);
    connect(mnuHelpContents, &QAction::triggered, this, &SendHelpKey);
    return actions;
}

void ListForm::mnuPrintSetup_Click() {
    CommonDialog dialog;
    dialog.Flags = cdlPDPrintSetup;
    dialog.Show(cdlPrinter);
}

// The steps are callbacks, so the type boxes are read when PrintList asks for them and not
// beforehand. With no frame, a default TypeBoxes is given and the repaint does nothing.
void ListForm::PrintThisList() {
    PrintSteps steps;
    steps.chooseScope = ChoosePrintScope;
    steps.tickedTypes = [] {
        Frame* frame = TheFrame();
        return frame ? frame->CheckStates() : TypeBoxes{};
    };
    steps.repaintActive = [] {
        if (Frame* frame = TheFrame()) frame->RepaintActiveChild();
    };
    PrintList(*this, steps);
}

// An empty optional means stop, either because the module was not found or because the user
// cancelled. A deleted module returns early, before any dialog even with askForFile, since there
// is no file on disk to pick.
std::optional<QString> ListForm::ChooseVersionFile(const SelectedItem& selected, bool askForFile) {
    // Path and name are joined with nothing between them, so path has to bring its own trailing
    // separator: "/usr/lib/" and "libm.so" give "/usr/lib/libm.so".
    const QString shown = selected.path + selected.name;
    // The module's own bytes, at that exact path, never a pattern: a module name may hold "*" or
    // "?", and bytes that are not UTF-8.
    const std::string bytes = ModuleFilePath(shown);
    // A file deleted since it was mapped is no longer on disk; the module information window
    // reads it through a process that still maps it.
    if (bytes.ends_with(kDeletedSuffix)) return TextFromBytes(bytes);
    // A file of another mount namespace is read through the root of a process that maps it.
    DosFindData facts;
    // Both lookups must fail before the message appears. The second runs only when the file is not
    // found at its plain path.
    if (!FindFirstFile(bytes.c_str(), kAttrNormal, &facts) &&
        ReachableFilePath(bytes, GetWalkSettings().procRoot).empty()) {
        MsgBox(QStringLiteral("Could not locate ") + ShownText(shown) + QStringLiteral(" on disk"));
        return std::nullopt;
    }
    const QString file = TextFromBytes(bytes);
    if (!askForFile) return file;
    const QString chosen = PromptFileName(cdlOpen, QStringLiteral("Show Version Information"),
                                          selected.name, selected.path, kVersionFilter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

void ListForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Does nothing while the window is being loaded or is minimised, so layout_ keeps the last real
// layout. All figures go in as twips, and row 1 stands for the height of every data row. The
// description's height and the label's width are read from the controls because fonts and scaling
// decide them.
void ListForm::Form_Resize() {
    if (layoutSuppressed_ || IsMinimized()) return;
    ListLayoutInput in;
    in.innerWidth = PixelsToTwipsX(width());
    in.innerHeight = PixelsToTwipsY(height());
    in.gridLeft = kGridLeft;
    in.gridTop = kGridTop;
    in.headerRowHeight = grid_.RowHeight(0);
    in.dataRowHeight = grid_.RowHeight(1);
    in.twipsPerPixelY = TwipsPerPixelY();
    in.descHeight = PixelsToTwipsY(txtCmmt->height());
    in.descTop = PixelsToTwipsY(txtCmmt->y());
    in.labelTop = PixelsToTwipsY(Label1->y());
    in.labelWidth = PixelsToTwipsX(Label1->width());
    in.margin = margin_;
    layout_ = ComputeListLayout(in);

    // Rounds non-negative twips to the nearest whole number, since a plain cast would cut the
    // fraction: 1234.6 becomes 1235 and 1234.4 becomes 1234.
    const auto px = [](double twips) { return static_cast<int>(twips + 0.5); };
    PlaceTwips(Grid1, kGridLeft, kGridTop, px(layout_.gridWidth), px(layout_.gridHeight));
    PlaceTwips(ListTitle, kGridLeft, kTitleTop, px(layout_.titleWidth), kTitleHeight);
    MoveTwips(Label1, px(layout_.labelLeft), px(layout_.labelTop));
    PlaceTwips(txtCmmt, px(layout_.descLeft), px(layout_.descTop), px(layout_.descWidth),
               kDescHeight);
    PlaceTwips(lblDisplayCnt, px(layout_.countLeft), px(layout_.countTop), px(layout_.countWidth),
               kCountHeight);
}

// Tab (or Shift+Tab) into the box selects its text for overtyping; a click only places the caret.
void ListForm::txtCmmt_GotFocus(Qt::FocusReason reason) {
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        txtCmmt->selectAll();
    } else {
        // Other ways of getting the focus end here too, such as the window becoming active again
        // or a menu closing.
        txtCmmt->deselect();
    }
}

void ListForm::ShowOnFrame() {
    Frame* frame = TheFrame();
    if (!frame) return;
    // A comparison has no filter, so its window leaves the type boxes' state alone and only hides
    // their panel.
    const bool filtered = Tag() != kKindCompare;
    if (filtered) frame->ShowFilterOnToolbar(*this);
    frame->SetTypePanelVisible(filtered);
    const bool twoLists = OpenListCount() > 1;
    mnuCompare->setEnabled(twoLists);
    frame->SetCompareEnabled(twoLists);
    frame->SetLibraryButtonsVisible(Tag() == kKindMain);
    // A minimised window's position is that of its small bar, which would send the next window to
    // the wrong place. Positions are kept in twips: at 15 twips a pixel, a child at x = 40 gives
    // NextLeft 600.
    if (!IsMinimized() && SubWindow()) {
        NextLeft = static_cast<float>(PixelsToTwipsX(SubWindow()->x()));
        NextTop = static_cast<float>(PixelsToTwipsY(SubWindow()->y()));
    }
}

// Must run before the next window's ShowOnFrame. That call loads the other window's filter into
// the same boxes, and this window would then take over a filter that is not its own.
void ListForm::Form_Deactivate() {
    Frame* frame = TheFrame();
    if (frame && Tag() != kKindCompare) frame->FilterFromToolbar(*this);
}

// Starting the timer also sets GridClicked, which Grid1_DblClick requires, so a double-click
// counts only after a click has passed through here.
void ListForm::Grid1_Click() {
    if (Frame* frame = TheFrame()) frame->StartClickTimer();
    SelectGridRow(grid_, grid_.Row());
}

void ListForm::Grid1_DblClick() {
    if (!GridClicked) return;
    // Cleared before the version window opens, so another double-click needs a fresh click first.
    GridClicked = false;
    ShowVersionInfo(false);
}

// The row count comes from the last layout, so key moves match the grid's height only after
// Form_Resize has run for the present size.
void ListForm::Grid1_KeyDown(int* key) {
    MoveGridSelection(grid_, *key, layout_.visibleRows);
}

}  // namespace kv
