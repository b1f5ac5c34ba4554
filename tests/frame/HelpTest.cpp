// Help on the running frame: the toolbar's real caption window, F1 in the list windows and on
// highlighted menus, Help/Contents, the help window closing with the program, and the help file
// that the build puts beside the program, opened in the real help window at each context.
#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <cmath>
#include <functional>
#include <string>

#include "ContextHelp.h"
#include "DLLVER.h"
#include "FrameFixture.h"
#include "Help.h"
#include "HelpWindow.h"
#include "MessageBox.h"
#include "ModalDriver.h"
#include "ModuleInfoWindow.h"
#include "ProcessesWindow.h"
#include "ScriptedHelp.h"
#include "Twips.h"
#include "frmHelpCaption.h"

namespace kv::test {
namespace {

const QString kInstalledHelp = QStringLiteral(KELVANE_BIN_DIR "/KELVANE.HLP");

// The pointer moves onto a widget (its centre by default): the cursor goes there and the widget
// receives the move, with no mouse button down, as the windowing system delivers it.
void MoveOver(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    const QPoint global = widget->mapToGlobal(at);
    QCursor::setPos(global);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(global), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The open help window, null when none is shown.
HelpWindow* ShownHelpWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<HelpWindow*>(w); help && help->isVisible()) return help;
    }
    return nullptr;
}

// The text of the first line the help window shows at its top.
std::string TopLine(HelpWindow* help) {
    return help->txtHelp->cursorForPosition(QPoint(8, 8)).block().text().trimmed().toStdString();
}

class HelpTest : public FrameTest {
protected:
    void SetUp() override {
        SetHelpFile(kInstalledHelp);
        FrameTest::SetUp();
    }
    void TearDown() override {
        WinHelp(nullptr, QString(), HELP_QUIT, 0);
        FrameTest::TearDown();
        SetHelpFile(QString());
    }

    // Shows the caption of button i as the program does: the pointer moves onto the button and
    // rests there until the timer's tick.
    frmHelpCaption* RestOn(int i) {
        MoveOver(frame->cmdtbb[i]);
        frame->tmrHelp_Timer();
        return frame->HelpCaption();
    }

    // The expected width of a caption: the text's width in twips plus 120, in pixels.
    static int CaptionWidth(const frmHelpCaption* caption, const QString& text) {
        const int tpp = TwipsPerPixelX();
        const int textTwips = QFontMetrics(caption->font()).horizontalAdvance(text) * tpp;
        return static_cast<int>(std::lround((textTwips + 120.0) / tpp));
    }
};

TEST_F(HelpTest, TheCaptionWindowShowsTheButtonsTextBelowThePointerWithoutTakingTheFocus) {
    QWidget* focused = QApplication::focusWidget();
    frmHelpCaption* caption = RestOn(kRefreshButton);
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->Text(), QStringLiteral("Refresh list"));
    const QPoint pointer = QCursor::pos();
    EXPECT_EQ(caption->geometry(),
              QRect(pointer.x(), pointer.y() + 21, CaptionWidth(caption, caption->Text()), 20));
    EXPECT_FALSE(caption->isActiveWindow());
    EXPECT_EQ(QApplication::activeWindow(), frame.get());
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_TRUE(caption->windowFlags() & Qt::WindowStaysOnTopHint);

    // Light yellow inside a thin black border.
    const QImage picture = caption->grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() / 2), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(picture.width() - 3, picture.height() - 3),
              QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(frame->tmrHelp->interval(), 50);
}

TEST_F(HelpTest, TheCaptionFollowsToTheNextButtonAndGoesOnThePanelAndOnAPress) {
    frmHelpCaption* caption = RestOn(kSaveButton);
    ASSERT_NE(caption, nullptr);
    // The compare button is disabled with one list; it still has its caption, at once.
    ASSERT_FALSE(frame->cmdtbb[kCompareButton]->isEnabled());
    MoveOver(frame->cmdtbb[kCompareButton]);
    EXPECT_EQ(frame->HelpCaption(), caption);  // made once, then shown again
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->Text(), QStringLiteral("Compare lists"));
    EXPECT_EQ(caption->width(), CaptionWidth(caption, caption->Text()));

    MoveOver(frame->pnlTool, QPoint(frame->pnlTool->width() - 4, 4));
    EXPECT_FALSE(caption->isVisible());
    MoveOver(frame->cmdtbb[kRestoreButton]);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->Text(), QStringLiteral("Restore list from file"));

    // The type boxes are part of the toolbar: over them the caption goes as over the panel.
    MoveOver(frame->chkShowMod[kFON]);
    EXPECT_FALSE(caption->isVisible());
    MoveOver(frame->cmdtbb[kRefreshButton]);
    ASSERT_TRUE(caption->isVisible());

    // Refresh: a click that opens no dialog.
    QTest::mousePress(frame->cmdtbb[kRefreshButton], Qt::LeftButton);
    EXPECT_FALSE(caption->isVisible());
    QTest::mouseRelease(frame->cmdtbb[kRefreshButton], Qt::LeftButton);
    EXPECT_EQ(frame->Captions().State(), CaptionState::kClicked);
    MoveOver(frame->cmdtbb[kRefreshButton], QPoint(3, 3));
    frame->tmrHelp_Timer();
    EXPECT_FALSE(caption->isVisible());
    EXPECT_EQ(frame->Captions().State(), CaptionState::kAfterClick);
}

TEST_F(HelpTest, LeavingTheToolbarHidesTheCaptionOnTheNextTick) {
    frmHelpCaption* caption = RestOn(kLoadButton);
    ASSERT_NE(caption, nullptr);
    MoveOver(main->Grid1->viewport());
    frame->tmrHelp_Timer();
    EXPECT_FALSE(caption->isVisible());
    EXPECT_FALSE(frame->tmrHelp->isActive());
}

TEST_F(HelpTest, ACaptionAtTheScreensEdgeIsNotMovedBackOntoTheScreen) {
    frmHelpCaption* caption = RestOn(kSaveButton);
    ASSERT_NE(caption, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.right() - 5, screen.bottom() - 5);
    caption->ShowCaption(QStringLiteral("Load DLL or increment usage"));
    EXPECT_EQ(caption->pos(), QPoint(screen.right() - 5, screen.bottom() + 16));
    EXPECT_GT(caption->geometry().right(), screen.right());
    caption->hide();
}

// Which anchor F1 opens, through the scripted help engine.
TEST_F(HelpTest, F1OpensTheContextOfTheActiveListWindow) {
    ScriptedHelp help;
    main->Grid1->setFocus();
    QTest::keyClick(main->Grid1, Qt::Key_F1);
    ASSERT_EQ(help.Requests().size(), 1u);
    EXPECT_EQ(help.Requests()[0].file, kInstalledHelp);
    EXPECT_EQ(help.Requests()[0].command, HELP_CONTEXT);
    EXPECT_EQ(help.LastAnchor(), QStringLiteral("ctx10"));

    Refresh();
    DLLList* list = Registered(1);
    ASSERT_NE(list, nullptr);
    Activate(list);
    list->txtCmmt->setFocus();
    QTest::keyClick(list->txtCmmt, Qt::Key_F1);
    EXPECT_EQ(help.LastAnchor(), QStringLiteral("ctx15"));
    EXPECT_EQ(help.Requests().size(), 2u);
}

// F1 in each dialog and information window opens its own topic, while it is open.
TEST_F(HelpTest, F1InEachDialogOpensThatDialogsTopic) {
    Refresh();  // two lists, so that Compare Lists opens its dialog
    Activate(main);
    const QString program = QCoreApplication::applicationFilePath();
    const struct {
        const char* dialog;
        std::function<void()> open;
        const char* anchor;
    } cases[] = {
        {"File Version Information",
         [] { ShowVersionWindow(QString::fromStdString(VersionDir() + "one_lang32.dll")); },
         "ctx50"},
        {"Module Information", [&] { ShowModuleInfoWindow(program); }, "ctx55"},
        {"Processes Using", [&] { ShowProcessesWindow(program.toStdString()); }, "ctx60"},
        {"Print List", [&] { main->mnuPrint->trigger(); }, "ctx65"},
        {"Compare Lists", [&] { main->mnuCompare->trigger(); }, "ctx70"},
        {"Show Lists", [&] { main->mnuShow->trigger(); }, "ctx70"},
        {"Autoloading At Startup", [&] { main->mnuAutoload->trigger(); }, "ctx75"},
        {"About Kelvane", [&] { main->mnuAbout->trigger(); }, "ctx80"},
    };
    for (const auto& c : cases) {
        ScriptedHelp help;
        QString title;
        ModalDriver driver([&](QWidget* modal) {
            title = modal->windowTitle();
            modal->activateWindow();  // as the window system gives a new dialog the keys
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == modal; }))
                << c.dialog;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_F1);
            CloseModal(modal);
        });
        c.open();
        Flush();
        EXPECT_EQ(title, QString::fromLatin1(c.dialog));
        EXPECT_EQ(help.LastAnchor(), QString::fromLatin1(c.anchor)) << c.dialog;
    }
}

TEST_F(HelpTest, F1OnAHighlightedMenuItemOpensTheContextOfTheItemOrItsMenu) {
    ScriptedHelp help;
    Refresh();
    Activate(main);
    const QList<QMenu*>& menus = main->Menus();  // File, Actions, Options, Window, Help
    const struct {
        int menu;
        QAction* item;
        const char* anchor;
    } cases[] = {
        {0, main->mnuSave, "ctx30"},
        {0, main->mnuQuit, "ctx30"},
        {1, main->mnuRefresh, "ctx35"},
        {1, main->mnuCompare, "ctx20"},  // enabled: two lists
        {1, main->mnuUnload, "ctx35"},
        {1, main->mnuReplaced, "ctx85"},
        {2, main->mnuAutoload, "ctx40"},
        {4, main->mnuHelpContents, "ctx10"},  // the Help menu has none: the window's
    };
    for (const auto& c : cases) {
        QMenu* menu = menus[c.menu];
        menu->popup(frame->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        menu->setActiveAction(c.item);
        QTest::keyClick(menu, Qt::Key_F1);
        EXPECT_EQ(help.LastAnchor(), QString::fromLatin1(c.anchor)) << c.item->text().toStdString();
        EXPECT_FALSE(menu->isVisible());  // the menu closes for the help
    }
    EXPECT_EQ(help.Requests().size(), std::size(cases));
}

TEST_F(HelpTest, HelpContentsSendsF1ForTheActiveWindowAndQuitClosesTheHelp) {
    ScriptedHelp help;
    main->Grid1->setFocus();
    main->mnuHelpContents->trigger();
    EXPECT_TRUE(help.Requests().empty());  // a keystroke, handled when it arrives
    QApplication::processEvents();
    ASSERT_EQ(help.Requests().size(), 1u);
    EXPECT_EQ(help.LastAnchor(), QStringLiteral("ctx10"));

    frame->QuitProgram();
    ASSERT_EQ(help.Requests().size(), 2u);
    EXPECT_EQ(help.Requests()[1].command, HELP_QUIT);
    EXPECT_EQ(help.Requests()[1].file, QString());
    EXPECT_EQ(quits, 1);
}

class EmptyFrameHelpTest : public HelpTest {
protected:
    EmptyFrameHelpTest() { loadFrame = false; }
};

TEST_F(EmptyFrameHelpTest, WithNoListWindowF1AndHelpContentsOpenTheContents) {
    ScriptedHelp help;
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_F1);
    EXPECT_EQ(help.LastAnchor(), QStringLiteral("contents"));
    EXPECT_EQ(help.Requests().back().command, HELP_CONTENTS);
    frame->findChild<QAction*>(QStringLiteral("mnuHelpContents"))->trigger();
    QApplication::processEvents();
    ASSERT_EQ(help.Requests().size(), 2u);
    EXPECT_EQ(help.LastAnchor(), QStringLiteral("contents"));
}

// The real help window over the help file the build installed beside the program.
TEST_F(HelpTest, TheInstalledHelpFileOpensAtEveryContextsSection) {
    const struct {
        int command, data;
        const char* heading;
    } cases[] = {
        {HELP_CONTENTS, 0, "Kelvane Help: Contents"},
        {HELP_CONTEXT, 10, "The current list window"},
        {HELP_CONTEXT, 15, "List windows: saved lists and comparisons"},
        {HELP_CONTEXT, 20, "Comparing two lists"},
        {HELP_CONTEXT, 30, "The File menu: saving, restoring and printing"},
        {HELP_CONTEXT, 35, "The Actions menu: refreshing, comparing, versions, libraries"},
        {HELP_CONTEXT, 40, "The Options menu: loading libraries when you log in"},
        {HELP_CONTEXT, 50, "The version window"},
        {HELP_CONTEXT, 55, "The Module Information window"},
        {HELP_CONTEXT, 60, "The Processes Using window"},
        {HELP_CONTEXT, 65, "The Print List dialog"},
        {HELP_CONTEXT, 70, "Choosing lists to compare or show"},
        {HELP_CONTEXT, 75, "The Autoloading At Startup window"},
        {HELP_CONTEXT, 80, "The About box"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WinHelp(frame.get(), kInstalledHelp, c.command, c.data));
        HelpWindow* help = ShownHelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(TopLine(help), c.heading) << c.data;
    }
}

// The Actions section of the help describes every item of the current list's Actions menu, and
// the help names the windows those items open, as their title bars say.
TEST_F(HelpTest, TheHelpDescribesEveryActionsItemAndTheWindowsTheyOpen) {
    ASSERT_TRUE(WinHelp(frame.get(), kInstalledHelp, HELP_CONTENTS, 0));
    HelpWindow* help = ShownHelpWindow();
    ASSERT_NE(help, nullptr);
    const QString text = help->txtHelp->toPlainText();
    const QString heading =
        QStringLiteral("The Actions menu: refreshing, comparing, versions, libraries");
    const qsizetype start = text.lastIndexOf(heading);
    ASSERT_GE(start, 0);
    const qsizetype end =
        text.indexOf(QRegularExpression(QStringLiteral("\\nComparing two lists\\s*\\n")), start);
    ASSERT_GT(end, start);
    const QString actions = text.mid(start, end - start);
    for (QAction* item : main->Menus()[1]->actions()) {
        if (item->isSeparator()) continue;
        const QString caption =
            item->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        EXPECT_TRUE(actions.contains(caption)) << caption.toStdString();
    }
    for (const char* title : {"Module Information", "Processes Using", "File Version Information"})
        EXPECT_TRUE(text.contains(QLatin1String(title))) << title;
}

TEST_F(HelpTest, F1OpensTheHelpWindowAndExitClosesIt) {
    main->Grid1->setFocus();
    QTest::keyClick(main->Grid1, Qt::Key_F1);
    HelpWindow* help = ShownHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->Anchor(), QStringLiteral("ctx10"));
    EXPECT_EQ(TopLine(help), "The current list window");

    // An internal link moves within the document.
    WinHelp(frame.get(), kInstalledHelp, HELP_CONTENTS, 0);
    EXPECT_EQ(ShownHelpWindow(), help);
    help->txtHelp->setSource(QUrl(QStringLiteral("#ctx20")));
    EXPECT_EQ(TopLine(help), "Comparing two lists");

    main->mnuQuit->trigger();
    Flush();
    EXPECT_EQ(ShownHelpWindow(), nullptr);
    EXPECT_EQ(quits, 1);
}

TEST_F(HelpTest, AMissingHelpFileGivesAMessageThatNamesIt) {
    TempDir dir;
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {QString::fromStdString(dir.File("KELVANE.HLP")), "No such file or directory"},
        {QString::fromStdString(dir.path()), "Is a directory"},
    };
    for (const auto& c : cases) {
        SetHelpFile(c.path);
        dialogs->Answer(IDOK);
        main->Grid1->setFocus();
        QTest::keyClick(main->Grid1, Qt::Key_F1);
        ASSERT_FALSE(dialogs->Messages().empty());
        EXPECT_EQ(dialogs->Messages().back().text, QStringLiteral("Cannot open the help file ") +
                                                       c.path + QLatin1Char('\n') +
                                                       QString::fromLatin1(c.reason));
        EXPECT_EQ(ShownHelpWindow(), nullptr);
    }
}

}  // namespace
}  // namespace kv::test
