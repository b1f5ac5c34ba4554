#include "DLLMDI.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include "ActionCodes.h"
#include "BuildList.h"
#include "ContextHelp.h"
#include "DLLMain.h"
#include "DllLogo.h"
#include "Events.h"
#include "FormUtil.h"
#include "Help.h"
#include "KELVANEA.h"
#include "KvBinding.h"
#include "ListForm.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "MessageBox.h"
#include "Pictures.h"
#include "ReportMessage.h"
#include "Twips.h"
#include "WindowArrange.h"
#include "frmHelpCaption.h"

namespace kv {
namespace {

struct ToolButton {
    int left;  // twips
    const char* tag;
    const QString* code;  // what a click does
};

// The three groups 0-2, 3-4 and 5-7 stand apart by a wider gap.
constexpr std::array<ToolButton, kToolbarButtons> kToolButtons = {{
    {120, "TBB/Save list to file", &kActionSave},
    {510, "TBB/Restore list from file", &kActionRestore},
    {900, "TBB/Print list", &kActionPrint},
    {1380, "TBB/Refresh list", &kActionRefresh},
    {1770, "TBB/Compare lists", &kActionCompare},
    {2250, "TBB/Load DLL or increment usage", &kActionLoad},
    {2640, "TBB/Decrement usage", &kActionDecrement},
    {3030, "TBB/Unload DLL", &kActionUnload},
}};

// A button's caption: its Tag after "TBB/".
QString TagCaption(const QString& tag) {
    return tag.mid(4);
}

// The Show boxes stand side by side from here on, each as wide as this.
constexpr int kTypeBoxLeft = 720;
constexpr int kTypeBoxWidth = 750;

constexpr int kToolbarHeight = 540;
constexpr int kButtonTop = 60;
constexpr int kButtonSize = 405;

// The panel grey; text on it that is off (the toolbar while the splash is up) is drawn in the
// dark grey of disabled text, since the style's own disabled grey vanishes on this grey.
void SetGrey(QWidget* w) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kFormGrey);
    pal.setColor(QPalette::Button, kFormGrey);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    w->setPalette(pal);
}

}  // namespace

bool CheckModuleLibrary() {
    try {
        KvBinding& binding = KvBinding::Program();
        binding.ModulePath();
        binding.GridRow();
        binding.kvModuleNext();
        return true;
    } catch (const KvBindingError& error) {
        MsgBox(QString::fromLocal8Bit(error.what()), MB_ICONEXCLAMATION);
        return false;
    }
}

DLLMDI::DLLMDI(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("DLLMDI"));
    setWindowTitle(QStringLiteral("Kelvane"));
    setWindowIcon(FrameIcon());
    listIcon_ = kv::ListIcon();
    imgCompareIcon = kv::CompareIcon();
    imgCompEnabled = ToolbarPicture(kCompareButton);
    imgCompDisabled = CompareDisabledPicture();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pnlTool = new QFrame(central);
    pnlTool->setObjectName(QStringLiteral("pnlTool"));
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    // A child that closes hands the activation back to the one active before it.
    mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    column->addWidget(pnlTool);
    column->addWidget(mdi_, 1);
    mdi_->viewport()->installEventFilter(this);
    setCentralWidget(central);

    TimerClicked = new QTimer(this);
    TimerClicked->setObjectName(QStringLiteral("TimerClicked"));
    TimerClicked->setSingleShot(true);
    TimerClicked->setInterval(1000);
    connect(TimerClicked, &QTimer::timeout, this, &DLLMDI::TimerClicked_Timer);
    tmrHelp = new QTimer(this);
    tmrHelp->setObjectName(QStringLiteral("tmrHelp"));
    connect(tmrHelp, &QTimer::timeout, this, &DLLMDI::tmrHelp_Timer);
    help_ = new ContextHelp(this, [this]() -> QWidget* { return ActiveList(); });

    BuildToolbar();
    BuildTypePanel();
    BuildMenus();
    BuildCloseKeys();
    BuildStatusBar();
    ShowMenusOf(nullptr);
    // Queued, as window messages are: a command that creates and fills windows runs to its end
    // before the windows it touched activate, and only the one left active counts.
    connect(mdi_, &QMdiArea::subWindowActivated, this, &DLLMDI::SubWindowActivated,
            Qt::QueuedConnection);

    SetTheFrame(this);
    SetFrameWindow(this);
    SetMessageReporter([](const QString& text) { MsgBox(text); });
}

DLLMDI::~DLLMDI() {
    // Children go first, while the frame they call is still whole.
    mdi_->viewport()->removeEventFilter(this);
    disconnect(mdi_, nullptr, this, nullptr);
    for (QMdiSubWindow* sub : mdi_->subWindowList()) delete sub;
    SetMessageReporter(nullptr);
    if (TheFrame() == this) SetTheFrame(nullptr);
    if (FrameWindow() == this) SetFrameWindow(nullptr);
}

void DLLMDI::BuildToolbar() {
    SetGrey(pnlTool);
    pnlTool->setFrameShape(QFrame::Panel);
    pnlTool->setFrameShadow(QFrame::Raised);
    pnlTool->setFixedHeight(TwipsToPixelsY(kToolbarHeight));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    pnlTool->setFont(font);
    pnlTool->setProperty("Tag", QStringLiteral("BAR/"));
    captions_ = std::make_unique<ToolbarCaptions>(static_cast<CaptionHost&>(*this), pnlTool);
    WatchToolbarMouse(pnlTool);
    for (int i = 0; i < kToolbarButtons; ++i) {
        auto* button = new QPushButton(pnlTool);
        button->setObjectName(QStringLiteral("cmdtbb%1").arg(i));
        const QString tag = QString::fromLatin1(kToolButtons[i].tag);
        button->setProperty("Tag", tag);
        // A picture without text: a screen reader says the caption the pointer would show.
        button->setAccessibleName(TagCaption(tag));
        button->setIcon(QIcon(ToolbarPicture(i)));
        button->setIconSize(QSize(kToolbarPictureSize, kToolbarPictureSize));
        button->setFocusPolicy(Qt::NoFocus);
        PlaceTwips(button, kToolButtons[i].left, kButtonTop, kButtonSize, kButtonSize);
        connect(button, &QPushButton::clicked, this, [this, i] { cmdtbb_Click(i); });
        cmdtbb[i] = button;
        WatchToolbarMouse(button);
    }
    SetCompareEnabled(false);

    // The frame's filter-suppression switch; it also takes the focus at start.
    txtcmmt = new QLineEdit(pnlTool);
    txtcmmt->setObjectName(QStringLiteral("txtcmmt"));
    txtcmmt->setFrame(false);
    QPalette grey = txtcmmt->palette();
    grey.setColor(QPalette::Base, kFormGrey);
    txtcmmt->setPalette(grey);
    PlaceTwips(txtcmmt, 6390, 60, 495, 285);
    WatchToolbarMouse(txtcmmt);
}

void DLLMDI::BuildTypePanel() {
    pnlShowModules = new QFrame(pnlTool);
    pnlShowModules->setObjectName(QStringLiteral("pnlShowModules"));
    SetGrey(pnlShowModules);
    PlaceTwips(pnlShowModules, 3780, 150, 5235, 225);
    lblShow = new QLabel(QStringLiteral("Show:"), pnlShowModules);
    lblShow->setObjectName(QStringLiteral("lblShow"));
    PlaceTwips(lblShow, 60, 0, 600, 225);
    WatchToolbarMouse(pnlShowModules);
    WatchToolbarMouse(lblShow);
    for (int i = 0; i < kTypeCount; ++i) {
        auto* box = new QCheckBox(QString::fromUtf16(kModuleTypes[static_cast<size_t>(i)].caption),
                                  pnlShowModules);
        box->setObjectName(QStringLiteral("chkShowMod%1").arg(i));
        box->setAccessibleName(box->text());
        box->setFocusPolicy(Qt::NoFocus);
        box->setChecked(true);
        PlaceTwips(box, kTypeBoxLeft + i * kTypeBoxWidth, 0, kTypeBoxWidth, 225);
        // toggled, not clicked: setting a box from the program raises it too, which is what
        // the "DONTFILTER" switch is there to suppress.
        connect(box, &QCheckBox::toggled, this, [this, i] { chkShowMod_Click(i); });
        chkShowMod[i] = box;
        WatchToolbarMouse(box);
    }
}

// A label in the bar, not a bar message: a menu item's status tip would wipe a message away.
void DLLMDI::BuildStatusBar() {
    lblStatus = new QLabel(statusBar());
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(lblStatus, 1);
    statusBar()->hide();
}

void DLLMDI::SetStatusText(const QString& text) {
    lblStatus->setText(text);
    statusBar()->setVisible(!text.isEmpty());
}

void DLLMDI::RepaintActiveChild() {
    if (QMdiSubWindow* child = mdi_->activeSubWindow()) child->repaint();
}

void DLLMDI::BuildMenus() {
    auto* file = new QMenu(QStringLiteral("&File"), this);
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(AddItem(file, QStringLiteral("E&xit"), "mnuQuit"), &QAction::triggered, this,
            &DLLMDI::QuitProgram);
    auto* window = new QMenu(QStringLiteral("&Window"), this);
    window->setObjectName(QStringLiteral("mnuWindow"));
    FillWindowMenu(window);
    auto* help = new QMenu(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(AddItem(help, QStringLiteral("&Contents"), "mnuHelpContents"), &QAction::triggered,
            this, &SendHelpKey);
    help->addSeparator();
    connect(AddItem(help, QStringLiteral("&About Kelvane..."), "mnuAbout"), &QAction::triggered,
            this, &ShowAboutBox);
    frameMenus_ = {file, window, help};
}

// Ctrl+F4, as in every program of several windows, and Ctrl+W close the active list window, as
// its close box does (asking whatever it asks), also while the focus is on the toolbar.
void DLLMDI::BuildCloseKeys() {
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_F4, Qt::CTRL | Qt::Key_W}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (QMdiSubWindow* sub = mdi_->activeSubWindow()) sub->close();
        });
    }
}

void DLLMDI::FillWindowMenu(QMenu* menu) {
    QAction* cascade = AddItem(menu, QStringLiteral("&Cascade"), "mnuCascade");
    cascade->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    connect(cascade, &QAction::triggered, this, &DLLMDI::mnuCascade_Click);
    QAction* tile = AddItem(menu, QStringLiteral("&Tile"), "mnuTile");
    tile->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
    connect(tile, &QAction::triggered, this, &DLLMDI::mnuTile_Click);
    QAction* icons = AddItem(menu, QStringLiteral("&Arrange Icons"), "mnuArrangeIcons");
    connect(icons, &QAction::triggered, this, &DLLMDI::mnuArrangeIcons_Click);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
}

// The children that are open and not minimised (a maximised one back to normal), or the
// minimised ones only; bottom to top.
QList<QMdiSubWindow*> DLLMDI::Children(bool minimised) const {
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::StackingOrder)) {
        if (!sub->isVisible() || sub->isMinimized() != minimised) continue;
        if (sub->isMaximized()) sub->showNormal();
        out.append(sub);
    }
    return out;
}

void DLLMDI::mnuCascade_Click() {
    const QList<QMdiSubWindow*> open = Children(false);
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const std::vector<QRect> places =
        CascadeLayout(mdi_->viewport()->size(), static_cast<int>(open.size()),
                      TwipsToPixels(QSize(kListWindowWidth, kListWindowHeight)), step);
    for (int i = 0; i < open.size(); ++i) open[i]->setGeometry(places[static_cast<size_t>(i)]);
}

void DLLMDI::mnuTile_Click() {
    const QList<QMdiSubWindow*> open = Children(false);
    if (open.isEmpty()) return;
    // Wide enough for the list's grid at its designed width, with the window's borders.
    const int borders = open[0]->width() - open[0]->widget()->width();
    const int minWidth = TwipsToPixelsX(static_cast<int>(kMinGrowWidth)) + borders;
    const std::vector<QRect> places =
        TileLayout(mdi_->viewport()->size(), static_cast<int>(open.size()), minWidth);
    for (int i = 0; i < open.size(); ++i) open[i]->setGeometry(places[static_cast<size_t>(i)]);
}

// The icons go to the top, so that no window hides one.
void DLLMDI::mnuArrangeIcons_Click() {
    const QList<QMdiSubWindow*> icons = Children(true);
    std::vector<QSize> sizes;
    for (QMdiSubWindow* sub : icons) sizes.push_back(sub->size());
    const std::vector<QPoint> places = IconLayout(mdi_->viewport()->size(), sizes);
    for (int i = 0; i < icons.size(); ++i) {
        icons[i]->move(places[static_cast<size_t>(i)]);
        icons[i]->raise();
    }
}

// The open windows at the end of a Window menu, the active one checked.
void DLLMDI::FillWindowList(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->property("windowListItem").toBool()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    if (windows.isEmpty()) return;
    QAction* separator = menu->addSeparator();
    separator->setProperty("windowListItem", true);
    int number = 1;
    for (QMdiSubWindow* sub : windows) {
        // A caption's own "&" (a title read from a file may hold one) shows as it is.
        const QString caption = sub->windowTitle().replace(u'&', QStringLiteral("&&"));
        // Digits 1 to 9 choose a window; a tenth would take "1" again, so it has no mnemonic.
        const QString mnemonic = number <= 9 ? QStringLiteral("&") : QString();
        QAction* item =
            menu->addAction(QStringLiteral("%1%2 %3").arg(mnemonic).arg(number++).arg(caption));
        item->setProperty("windowListItem", true);
        item->setCheckable(true);
        item->setChecked(sub == mdi_->currentSubWindow());
        connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (!sub) return;
            if (sub->isMinimized()) sub->showNormal();
            mdi_->setActiveSubWindow(sub);
        });
    }
}

void DLLMDI::SetQuitHandler(std::function<void()> handler) {
    quit_ = std::move(handler);
}

void DLLMDI::MDIForm_Load(const QString& commandLine) {
    loaded_ = true;
    setGeometry(QRect(TwipsToPixels(150, 885, 0, 0).topLeft(), RestoredSize()));
    if (!commandLine.isEmpty()) {
        showMinimized();
        return;
    }
    mainCreated_ = true;
    showMaximized();
    SetCommandsEnabled(false);
    ShowSplash();
    SetCommandsEnabled(true);
    FocusHandOver();
    CreateMainList();
}

// The frame's designed size holds too little for the current list in this toolkit's menu bar,
// toolbar and borders: restored, the frame is at least as large as the menu bar, the toolbar, the
// status bar and the current list at its designed place and size (a margin as wide on its far
// sides), so that it opens whole; and no larger than the screen.
QSize DLLMDI::RestoredSize() const {
    const int border = 2 * mdi_->frameWidth();
    const int margin = 2 * kListWindowMargin;
    const QSize list(TwipsToPixelsX(kListWindowWidth + margin) + border,
                     TwipsToPixelsY(kListWindowHeight + margin) + border);
    QSize size =
        TwipsToPixels(QSize(kFrameWidth, kFrameHeight))
            .expandedTo(list + QSize(0, menuBar()->sizeHint().height() + pnlTool->height() +
                                            statusBar()->sizeHint().height()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

// The menus and the toolbar, off while the splash is up so that no command starts before the
// current list exists.
void DLLMDI::SetCommandsEnabled(bool enabled) {
    pnlTool->setEnabled(enabled);
    for (QMenu* menu : frameMenus_) menu->menuAction()->setEnabled(enabled);
}

// The splash for two seconds, while the frame paints and other events run.
void DLLMDI::ShowSplash() {
    DllLogo splash(this);
    splash.Form_Load();
    splash.show();
    splash.repaint();
    WaitProcessingEvents(kSplashSeconds);
}

void DLLMDI::MDIForm_Resize() {
    if (!loaded_ || isMinimized() || mainCreated_) return;
    mainCreated_ = true;
    FocusHandOver();
    CreateMainList();
}

void DLLMDI::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    MDIForm_Resize();
}

bool DLLMDI::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mdi_->viewport() && event->type() == QEvent::Resize) {
        if (auto* main = dynamic_cast<DLLMain*>(MainList())) main->FollowFrame();
    }
    if (ToolbarMouseEvent(watched, event)) return true;
    return QMainWindow::eventFilter(watched, event);
}

void DLLMDI::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) MDIForm_Resize();
}

// Leaves the keyboard focus inside the program before the first list window appears.
void DLLMDI::FocusHandOver() {
    txtcmmt->show();
    txtcmmt->setFocus();
    SendKey(txtcmmt, Qt::Key_Space, Qt::NoModifier, true);
    txtcmmt->clear();
    txtcmmt->hide();
}

void DLLMDI::CreateMainList() {
    auto* main = new DLLMain;
    QMdiSubWindow* sub = AddChild(main);
    main->Form_Load();
    sub->show();
    mdi_->setActiveSubWindow(sub);
}

void DLLMDI::closeEvent(QCloseEvent* event) {
    event->accept();
    QuitProgram();
}

// The program ends at once, asking no list window anything; its help window goes with it.
void DLLMDI::QuitProgram() {
    WinHelp(this, QString(), HELP_QUIT, 0);
    if (quit_) {
        quit_();
        return;
    }
    QCoreApplication::exit(0);
}

QMdiSubWindow* DLLMDI::AddChild(QWidget* form) {
    QMdiSubWindow* sub = mdi_->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(form->windowIcon());
    // The frame's Ctrl+F4 and Ctrl+W close the active child wherever the focus is; the child's
    // own menu item keeps its text but not the keys, which would otherwise be taken twice.
    if (QMenu* menu = sub->systemMenu()) {
        for (QAction* action : menu->actions()) {
            if (action->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close))
                action->setShortcuts({});
        }
    }
    return sub;
}

ListForm* DLLMDI::ActiveList() const {
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    return sub ? qobject_cast<ListForm*>(sub->widget()) : nullptr;
}

void DLLMDI::SendAction(const QString& code) {
    if (ListForm* list = ActiveList()) list->SendMsg(code);
}

void DLLMDI::SendToMain(const QString& code) {
    if (ModuleList* main = MainList()) main->SendMsg(code);
}

// Restore and compare work on lists the frame finds; every other code goes to the active child.
void DLLMDI::cmdtbb_Click(int index) {
    if (index < 0 || index >= static_cast<int>(kToolButtons.size())) return;
    captions_->Clicked();
    const QString& code = *kToolButtons[static_cast<size_t>(index)].code;
    if (code == kActionRestore) {
        RunRestore();
    } else if (code == kActionCompare) {
        RunCompare();
    } else {
        SendAction(code);
    }
}

void DLLMDI::RunRestore() {
    if (restore_) restore_();
}

void DLLMDI::RunCompare() {
    if (compare_) compare_();
}

void DLLMDI::RunShowLists() {
    if (showLists_) showLists_();
}

void DLLMDI::chkShowMod_Click(int) {
    if (txtcmmt->text() == kDontFilter) return;
    ListForm* list = ActiveList();
    if (!list) return;
    if (list->Tag() != kKindMain && list->Tag() != kKindList) return;
    FilterFromToolbar(*list);
    list->SendMsg(kActionFilter);
}

TypeBoxes DLLMDI::CheckStates() const {
    TypeBoxes states{};
    for (size_t i = 0; i < states.size(); ++i) states[i] = chkShowMod[i]->isChecked();
    return states;
}

void DLLMDI::SetCheckStates(const TypeBoxes& states) {
    for (size_t i = 0; i < states.size(); ++i) chkShowMod[i]->setChecked(states[i]);
}

void DLLMDI::SetFilterSwitch(const QString& text) {
    txtcmmt->setText(text);
}

void DLLMDI::ShowFilterOnToolbar(ModuleList& window) {
    SetFilterSwitch(kDontFilter);
    SetCheckStates(kv::ShowFilterOnToolbar(window));
    SetFilterSwitch(QString());
}

void DLLMDI::FilterFromToolbar(ModuleList& window) {
    kv::FilterFromToolbar(window, CheckStates());
}

void DLLMDI::SetTypePanelVisible(bool visible) {
    pnlShowModules->setVisible(visible);
}

void DLLMDI::SetLibraryButtonsVisible(bool visible) {
    for (int i = kLoadButton; i <= kUnloadButton; ++i) cmdtbb[i]->setVisible(visible);
}

void DLLMDI::SetDecrementEnabled(bool enabled) {
    cmdtbb[kDecrementButton]->setEnabled(enabled);
}

void DLLMDI::SetCompareEnabled(bool enabled) {
    // The dotted picture stands for "not available", so it is shown as drawn, not greyed.
    QIcon icon(enabled ? imgCompEnabled : imgCompDisabled);
    if (!enabled) icon.addPixmap(imgCompDisabled, QIcon::Disabled);
    cmdtbb[kCompareButton]->setIcon(icon);
    cmdtbb[kCompareButton]->setEnabled(enabled);
}

void DLLMDI::StartClickTimer() {
    GridClicked = true;
    TimerClicked->start();
}

void DLLMDI::TimerClicked_Timer() {
    GridClicked = false;
    TimerClicked->stop();
}

// Every control of the toolbar reports its moves (also while no mouse button is down).
void DLLMDI::WatchToolbarMouse(QWidget* control) {
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

bool DLLMDI::ToolbarMouseEvent(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    for (int i = 0; i < static_cast<int>(cmdtbb.size()); ++i) {
        if (watched != cmdtbb[i]) continue;
        if (type == QEvent::MouseButtonPress) {
            cmdtbb_MouseDown(i);
            return !cmdtbb[i]->isEnabled();
        }
        cmdtbb_MouseMove(i, mouse->buttons());
        // A move with no button down is the button's alone: a button ignores it, and it would
        // go on to the panel as a move there. A disabled button (Compare, with one list) shows
        // its caption too.
        return mouse->buttons() == Qt::NoButton || !cmdtbb[i]->isEnabled();
    }
    // Any other part of the toolbar (the panel, the type boxes) counts as the panel.
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool onToolbar = widget && (widget == pnlTool || pnlTool->isAncestorOf(widget));
    if (onToolbar && type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        pnlTool_MouseMove();
    }
    return false;
}

void DLLMDI::cmdtbb_MouseMove(int index, Qt::MouseButtons buttons) {
    if (buttons != Qt::NoButton) return;
    captions_->UpdateCaptionState(cmdtbb[static_cast<size_t>(index)]);
}

void DLLMDI::pnlTool_MouseMove() {
    captions_->UpdateCaptionState(pnlTool);
}

void DLLMDI::cmdtbb_MouseDown(int) {
    captions_->MouseDown();
}

void DLLMDI::tmrHelp_Timer() {
    captions_->tmrHelp_Timer();
}

QPoint DLLMDI::CursorPos() const {
    return GetCursorPos();
}

ScreenRect DLLMDI::WindowRect(const QObject* control) const {
    return GetWindowRect(qobject_cast<const QWidget*>(control));
}

void DLLMDI::StartTimer(int intervalMs) {
    tmrHelp->start(intervalMs);
}

void DLLMDI::StopTimer() {
    tmrHelp->stop();
}

// The caption window is made the first time and only hidden and shown after that.
void DLLMDI::ShowCaptionWindow(const QObject* control) {
    if (!caption_) caption_ = new frmHelpCaption(this);
    caption_->ShowCaption(TagCaption(control->property("Tag").toString()));
}

void DLLMDI::HideCaptionWindow() {
    if (caption_) caption_->hide();
}

void DLLMDI::ShowMenusOf(ListForm* child) {
    menuBar()->clear();
    for (QMenu* menu : child ? child->Menus() : frameMenus_) menuBar()->addMenu(menu);
}

// The active child changes: the one that was active keeps its filter, the new one shows its own
// on the toolbar, and its menus replace whatever the menu bar showed. A null window (the frame
// lost the focus) changes nothing while children are open.
void DLLMDI::SubWindowActivated() {
    QMdiSubWindow* window = mdi_->activeSubWindow();
    auto* child = window ? qobject_cast<ListForm*>(window->widget()) : nullptr;
    if (!child) {
        if (mdi_->subWindowList().isEmpty()) {
            activeChild_ = nullptr;
            ShowMenusOf(nullptr);
        }
        return;
    }
    if (window == activeChild_) return;
    if (activeChild_) {
        if (auto* previous = qobject_cast<ListForm*>(activeChild_->widget())) {
            previous->Form_Deactivate();
        }
    }
    activeChild_ = window;
    ShowMenusOf(child);
    child->Form_Activate();
}

}  // namespace kv
