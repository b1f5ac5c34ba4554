// The list windows: the kinds and what they show, activation against the frame's toolbar,
// closing with its questions, the action channel, version information and the cascade.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>

#include "ColumnFit.h"
#include "CompareLists.h"
#include "ContextHelp.h"
#include "DLLVER.h"
#include "FrameFixture.h"
#include "ListGrid.h"
#include "MessageBox.h"
#include "ModalDriver.h"
#include "Pictures.h"
#include "SavedListFile.h"

namespace kv::test {
namespace {

// QIcon has no equality operator, so both are rendered at the same size and their pixels compared.
bool SameIcon(const QIcon& a, const QIcon& b) {
    return a.pixmap(32, 32).toImage() == b.pixmap(32, 32).toImage();
}

// Adds a way to open a comparison window without going through the selection dialog, so that tests
// choose its rows freely. Such a window stays out of the registry, which is why tests keep the
// returned pointer instead of asking Registered().
class ListWindowTest : public FrameTest {
protected:
    // A comparison window as the compare command makes one.
    DLLList* MakeComparison(const QStringList& rows) {
        // The rows go into BaseRows() as well as the grid, because printing and refiltering need
        // more than what is on display. Passing no rows is allowed and leaves an empty comparison.
        // Pending events are processed last, so the window has settled before a test looks at it.
        DLLList* window = CreateListWindow(kKindCompare);
        window->BaseRows() = rows;
        window->SetCountText(FillGrid(window->Grid(), rows, kAllTypes));
        SelectGridRow(window->Grid(), 1);
        window->SetCaption(
            QStringLiteral("Compare 05-31-1994 15:10:22(1) -> 05-31-1994 15:11:22(2)"));
        window->RestoreWindow();
        QApplication::processEvents();
        return window;
    }
};

// Refresh() moves the rows of 15:10:22 into this window, and the caption is the bare stamp,
// without the module count the current list's title carries.
TEST_F(ListWindowTest, ASnapshotIsASavedListUnderItsTimeStamp) {
    Refresh();
    DLLList* saved = Registered(1);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Tag(), QStringLiteral("LIST"));
    EXPECT_EQ(saved->SubWindow()->windowTitle(), QStringLiteral("05-31-1994 15:10:22"));
    EXPECT_TRUE(SameIcon(saved->SubWindow()->windowIcon(), ListIcon()));
    EXPECT_FALSE(saved->lblDisplayCnt->isHidden());
    EXPECT_EQ(saved->CountText(), QStringLiteral("12 rows displayed"));
    EXPECT_FALSE(saved->IsMinimized());
    EXPECT_EQ(HelpContext(saved), 15);
    EXPECT_EQ(saved->mnuPrint->text(), QStringLiteral("&Print List..."));
    QStringList titles;
    for (QMenu* menu : saved->Menus()) titles << menu->title();
    EXPECT_EQ(titles, QStringList({"&File", "&Actions", "&Options", "&Window", "&Help"}));
}

// A comparison is printed whole, asking nothing, without the types line; a saved list asks.
TEST_F(ListWindowTest, PrintingAComparisonAsksNothingAndASavedListAsks) {
    // A heading row starts with a tab, so its text falls in the path column of the grid; in print
    // it starts at the left margin.
    DLLList* compare = MakeComparison({QStringLiteral("\t**** Added: ****"),
                                       QStringLiteral("GDI.EXE\t/win/\t 0002\t0012345\t05/31/"
                                                      "1994\t03:10p\t3.10")});
    ModalDriver driver([](QWidget* w) { CloseModal(w); });
    compare->mnuPrint->trigger();
    // Zero is checked first, so that the count of 1 further down can only come from the saved
    // list.
    EXPECT_EQ(driver.Handled(), 0);
    ASSERT_EQ(dialogs->Documents().size(), 1u);
    EXPECT_EQ(dialogs->Documents()[0],
              (QStringList{QStringLiteral("List Title: Compare 05-31-1994 15:10:22(1) -> "
                                          "05-31-1994 15:11:22(2)"),
                           QStringLiteral("Description: "), QStringLiteral(" "), kListFileHeader,
                           QStringLiteral(" "), QStringLiteral("**** Added: ****"),
                           QStringLiteral("GDI.EXE          /win/                            0002 "
                                          "0012345 05/31/1994 03:10p 3.10                ")}));

    Refresh();
    DLLList* saved = Registered(1);
    ASSERT_NE(saved, nullptr);
    saved->SendMsg(kActionPrint);  // the toolbar's way
    QApplication::processEvents();
    EXPECT_EQ(driver.Handled(), 1);  // the options dialog, closed: nothing more printed
    EXPECT_EQ(dialogs->Documents().size(), 1u);
    // An action code is cleared from the message once the window has dealt with it, ready for the
    // next one.
    EXPECT_EQ(saved->Msg(), QString());
}

TEST_F(ListWindowTest, AComparisonWindowTakesTheComparisonKind) {
    DLLList* compare = MakeComparison({"(1) GDI.EXE\t/win/\t 0001\t0012345\t05/31/1994\t03:10p\t"});
    EXPECT_EQ(compare->Tag(), QStringLiteral("COMPARE"));
    EXPECT_TRUE(SameIcon(compare->SubWindow()->windowIcon(), CompareIcon()));
    EXPECT_EQ(compare->mnuPrint->text(), QStringLiteral("Print List"));
    EXPECT_TRUE(compare->lblDisplayCnt->isHidden());
    // No Refresh() has run, so zero shows that opening a comparison registers nothing.
    EXPECT_EQ(RegisteredCount(), 0);

    // Active, it hides the type boxes and the library buttons; the current list brings them back.
    Activate(compare);
    EXPECT_TRUE(frame->pnlShowModules->isHidden());
    // The loop relies on the library buttons having consecutive indices from load to unload.
    for (int i = kLoadButton; i <= kUnloadButton; ++i)
        EXPECT_TRUE(frame->cmdtbb[i]->isHidden()) << i;
    Activate(main);
    EXPECT_FALSE(frame->pnlShowModules->isHidden());
    for (int i = kLoadButton; i <= kUnloadButton; ++i)
        EXPECT_FALSE(frame->cmdtbb[i]->isHidden()) << i;

    // A box clicked while a comparison is active filters nothing.
    Activate(compare);
    // click() works on a box whose panel is hidden. The one row is an EXE, so had the filter been
    // applied the grid would drop from 2 rows, header included, to 1.
    frame->chkShowMod[kEXE]->click();
    EXPECT_EQ(compare->Grid().Rows(), 2);
    EXPECT_EQ(compare->Filter(), QString());
}

// The filter belongs to the list window, while the boxes are shared by all of them on the toolbar.
// Activation therefore has to set the boxes from the window's filter without that being taken for
// a click.
TEST_F(ListWindowTest, EachListKeepsItsOwnFilterAcrossActivation) {
    Refresh();
    DLLList* saved = Registered(1);
    Activate(saved);
    for (int i = kLoadButton; i <= kUnloadButton; ++i)
        EXPECT_TRUE(frame->cmdtbb[i]->isHidden()) << i;
    EXPECT_TRUE(frame->cmdtbb[kCompareButton]->isEnabled());
    EXPECT_TRUE(saved->mnuCompare->isEnabled());
    // The grid gets the focus first, so the check after the mouse click can tell whether the box
    // took it away.
    saved->Grid1->setFocus();
    QTest::mouseClick(frame->chkShowMod[kDLL], Qt::LeftButton);  // no DLL in the saved list
    // The filter is the names of the ticked types run together. Taking out DLL hides 4 of the 12
    // rows, which leaves 8.
    EXPECT_EQ(saved->Filter(), QStringLiteral("EXEFONDRVVBXOTHER"));
    EXPECT_EQ(saved->CountText(), QStringLiteral("8 rows displayed"));
    EXPECT_TRUE(saved->Grid1->hasFocus());  // the arrow keys still move in the grid
    EXPECT_EQ(main->CountText(), QStringLiteral("12 rows displayed"));

    // Going back shows the current list's boxes, without filtering either list again.
    Activate(main);
    EXPECT_TRUE(frame->chkShowMod[kDLL]->isChecked());
    EXPECT_EQ(main->Filter(), kAllTypes);
    EXPECT_EQ(saved->Filter(), QStringLiteral("EXEFONDRVVBXOTHER"));
    Activate(saved);
    EXPECT_FALSE(frame->chkShowMod[kDLL]->isChecked());
    EXPECT_EQ(saved->CountText(), QStringLiteral("8 rows displayed"));
}

// F5 refreshes from any list window, as in a file manager; the current list is rebuilt.
// COMPARE runs the compare command from every list window; RESTORE the restore command from the
// saved list and comparison windows only; the library codes are the current list's own.
TEST_F(ListWindowTest, EachWindowPerformsTheCodesOfItsKind) {
    Refresh();
    DLLList* saved = Registered(1);
    DLLList* compare = MakeComparison({});
    int compares = 0, restores = 0;
    // Counters replace the real commands, so the codes can be sent without a dialog opening.
    frame->SetCompareCommand([&] { ++compares; });
    frame->SetRestoreCommand([&] { ++restores; });
    const struct {
        ListForm* window;
        int restores;
    } cases[] = {{main, 0}, {saved, 1}, {compare, 1}};
    // Both counters start again from zero for each window. Only the current list ignores RESTORE,
    // and it must still clear the code, or the message would stay behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window->Tag().toStdString());
        compares = restores = 0;
        c.window->SendMsg(kActionCompare);
        c.window->SendMsg(kActionRestore);
        EXPECT_EQ(compares, 1);
        EXPECT_EQ(restores, c.restores);
        EXPECT_EQ(c.window->Msg(), QString());
    }
    // A saved list asks nothing for the current list's library codes.
    for (const QString& code : {kActionLoad, kActionDecrement, kActionUnload}) {
        saved->SendMsg(code);
        EXPECT_EQ(saved->Msg(), QString());
    }
    // The library codes reached a saved list above; a question or a file dialog would mean it had
    // acted on the current list's behalf.
    EXPECT_TRUE(dialogs->Messages().empty());
    EXPECT_TRUE(dialogs->FileDialogs().empty());
}

TEST_F(ListWindowTest, F5RefreshesTheCurrentList) {
    Refresh();
    DLLList* saved = Registered(1);
    Activate(saved);
    saved->Grid1->setFocus();
    // Refresh() has already brought the clock to 15:11:22, so one more minute gives the 15:12:22
    // expected in the title.
    now += 60;
    QTest::keyClick(saved->Grid1, Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_EQ(RegisteredCount(), 2);
    EXPECT_EQ(main->Title(), QStringLiteral("05-31-1994 15:12:22 -- 12 modules"));
    Activate(main);
    main->Grid1->setFocus();
    QTest::keyClick(main->Grid1, Qt::Key_F5);
    QApplication::processEvents();
    // The key works from the current list's own grid as well, and archives a third list although
    // the clock has not moved.
    EXPECT_EQ(RegisteredCount(), 3);
}

TEST_F(ListWindowTest, RefreshFromAListWindowRebuildsTheCurrentListOnly) {
    Refresh();
    DLLList* saved = Registered(1);
    Activate(saved);
    // The rows, title and first cell are copied before the refresh, to be compared with the same
    // window after it.
    const RowList rows = saved->BaseRows();
    const QString title = saved->Title();
    const QString firstCell = saved->Grid().TextMatrix(1, 0);
    now += 60;
    frame->cmdtbb_Click(kRefreshButton);
    QApplication::processEvents();
    EXPECT_EQ(saved->BaseRows(), rows);
    EXPECT_EQ(saved->Title(), title);
    EXPECT_EQ(saved->Grid().TextMatrix(1, 0), firstCell);
    EXPECT_EQ(saved->Msg(), QString());
    EXPECT_EQ(RegisteredCount(), 2);
    // The newest snapshot enters at position 1 and pushes this one from 1 to 2.
    EXPECT_EQ(Registered(2), saved);
    EXPECT_EQ(main->Title(), QStringLiteral("05-31-1994 15:12:22 -- 12 modules"));
}

// The oldest list asks for the refresh that drops it: it closes without its own question, after
// its handler has run to its end.
TEST_F(ListWindowTest, TheOldestListCanRequestTheRefreshThatDropsIt) {
    // Nine snapshots fill the registry: one more refresh leaves the count at 9 by dropping the
    // last.
    for (int i = 0; i < 9; ++i) Refresh();
    DLLList* oldest = Registered(9);
    DLLList* second = Registered(8);
    // A QPointer turns null when the window is destroyed, so it can be tested afterwards where a
    // plain pointer would dangle.
    QPointer<QMdiSubWindow> sub = oldest->SubWindow();
    Activate(oldest);
    dialogs->Answer(IDYES);
    now += 60;
    oldest->mnuRefresh->trigger();
    Flush();
    EXPECT_TRUE(sub.isNull());
    // Exactly one question for the whole refresh; a second would be the dropped list asking on its
    // own account.
    EXPECT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(RegisteredCount(), 9);
    // The next oldest moves up from position 8 to 9 as the new snapshot comes in.
    EXPECT_EQ(Registered(9), second);
    // Nine saved lists and the current one.
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 10);
}

TEST_F(ListWindowTest, ClosingAsksFirstAndNoKeepsTheWindow) {
    Refresh();
    Refresh();
    DLLList* newer = Registered(1);
    DLLList* older = Registered(2);
    QPointer<QMdiSubWindow> sub = newer->SubWindow();

    // Answered No, the close is refused: the window lives on and keeps its place in the registry.
    dialogs->Answer(IDNO);
    sub->close();
    QApplication::processEvents();
    ASSERT_FALSE(sub.isNull());
    EXPECT_EQ(Registered(1), newer);
    // Activating older and then newer fixes which window was active last before the close, so the
    // check on ActiveList() has one right answer.
    Activate(older);
    Activate(newer);
    dialogs->Answer(IDYES);
    sub->close();
    Flush();
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(frame->ActiveList(), older);  // the window active before it, not the first made
    EXPECT_EQ(Registered(1), older);
    EXPECT_EQ(RegisteredCount(), 1);
    // The same question twice, for the refused close and the accepted one.
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList(2,
                          "Are you sure you want to delete the module list from "
                          "05-31-1994 15:11:22?"));
    EXPECT_EQ(dialogs->Messages()[0].flags, MB_YESNO | MB_ICONQUESTION);

    DLLList* compare = MakeComparison({});
    dialogs->Answer(IDNO);
    compare->SubWindow()->close();
    QApplication::processEvents();
    EXPECT_EQ(dialogs->MessageTexts().last(),
              QStringLiteral("Are you sure you want to delete the compare list?"));
    EXPECT_TRUE(compare->isVisible());
}

TEST_F(ListWindowTest, ADroppedOrFailedListClosesWithoutAQuestion) {
    Refresh();
    DLLList* saved = Registered(1);
    // Unlike an action code, this one stays in the message after it is sent, because the close
    // reads it there to skip the question.
    saved->SendMsg(kUnloadRegardless);
    EXPECT_EQ(saved->Msg(), QStringLiteral("UNLOADREGARDLESS"));
    QPointer<QMdiSubWindow> sub = saved->SubWindow();
    sub->close();
    Flush();
    EXPECT_TRUE(sub.isNull());

    // A window asked to load a file that is not there says so and fails.
    LoadSucceeded = true;
    DLLList* restored = CreateListWindow();
    // The path travels in this global and not in the message, so it must be set before
    // kLoadSavedList is sent.
    PendingPath = QStringLiteral("/nonexistent/list.txt");
    dialogs->Answer(IDOK);
    restored->SendMsg(kLoadSavedList);
    EXPECT_FALSE(LoadSucceeded);
    EXPECT_TRUE(restored->LoadFailed());
    EXPECT_EQ(restored->Msg(), QString());
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList{QStringLiteral("Error 76--Path not found: /nonexistent/list.txt")});
    sub = restored->SubWindow();
    sub->close();
    Flush();
    EXPECT_TRUE(sub.isNull());
    // Still the one error message: a window whose load failed closes without asking.
    EXPECT_EQ(dialogs->Messages().size(), 1u);
}

// The number in front of a name belongs to the comparison, not to the file. Here it is followed by
// a space, "(2) one_lang32.dll", and the path must still come out as the directory plus
// "one_lang32.dll".
TEST_F(ListWindowTest, VersionInformationOfAComparisonRowDropsItsPrefix) {
    const QString dir = QString::fromStdString(VersionDir());
    DLLList* compare = MakeComparison(
        {QStringLiteral("(2) one_lang32.dll\t") + dir +
             QStringLiteral("\t 0001\t0012345\t"
                            "05/31/1994\t03:10p\t"),
         QStringLiteral("(1) GONE.DLL\t/win/\t 0001\t0012345\t05/31/1994\t03:10p\t")});
    Activate(compare);
    ModalDriver driver([](QWidget*) {});
    ClickRow(compare, 1);
    DoubleClickRow(compare, 1);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(PendingPath, dir + QStringLiteral("one_lang32.dll"));

    // Answers for the two messages below: the file that is not on disk and the selection that is
    // no file.
    dialogs->Answer(IDOK).Answer(IDOK);
    ClickRow(compare, 2);
    compare->mnuVersionInfo->trigger();
    // Selects the header row, so the command has no module to work on.
    compare->Grid().SetSelection(0, 0, 0, 0);
    compare->mnuVersionInfo->trigger();
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList({"Could not locate /win/GONE.DLL on disk",
                           "Please select a file item to show version info for."}));

    // Too late after the click: nothing opens.
    ClickRow(compare, 1);
    // Calling the timer's handler directly ends the time allowed for a double click, without the
    // test having to wait. The count of opened windows then stays at 1.
    frame->TimerClicked_Timer();
    DoubleClickRow(compare, 1);
    EXPECT_EQ(driver.Handled(), 1);
}

// Whether the grid's column shows text whole.
bool ShownWhole(ListForm* form, int col, const QString& text) {
    return form->Grid1->CellWidth(text) <= form->Grid1->columnWidth(col);
}

TEST_F(ListWindowTest, NameAndPathShowTheirLongestTextsWholeWhileThereIsRoom) {
    const QString older = QStringLiteral("(1)libbrotlicommon.so.1.0.9");
    const QString path = QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/");
    DLLList* compare = MakeComparison(
        {kChangedHeading, older + QStringLiteral("\t") + path + QStringLiteral("\t 0001"),
         QStringLiteral("(2)libbrotlicommon.so.1.0.9\t/usr/lib/\t 0002")});
    // Guards the test itself: were the name to fit already, the checks after enlarging would show
    // nothing.
    EXPECT_FALSE(ShownWhole(compare, kNameColumn, older));  // the designed size has no room
    frame->resize(1400, 900);
    compare->SubWindow()->showMaximized();
    QApplication::processEvents();
    EXPECT_TRUE(ShownWhole(compare, kNameColumn, older));
    EXPECT_TRUE(ShownWhole(compare, kPathColumn, path));
    // Headings stand in the path column, so its width has to allow for them as well as for the
    // paths.
    EXPECT_TRUE(ShownWhole(compare, kPathColumn, kChangedHeading));
}

// Drags the right edge of a column of the form's grid by dx pixels, with the mouse.
void DragColumnEdge(ListForm* form, int col, int dx) {
    QHeaderView* header = form->Grid1->horizontalHeader();
    // The last pixel inside the section, close enough to the border for the header to start a
    // resize instead of a click on the column.
    const QPoint edge(header->sectionViewportPosition(col) + header->sectionSize(col) - 1,
                      header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    // The move comes between press and release because the header resizes as the mouse moves; the
    // release only ends the drag.
    QTest::mouseMove(header->viewport(), edge + QPoint(dx, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(dx, 0));
}

TEST_F(ListWindowTest, AWidthTheUserDraggedHoldsForTheListsOpenedAfterIt) {
    DragColumnEdge(main, kSizeColumn, 60);
    const int dragged = main->Grid().ColWidth(kSizeColumn);
    // Makes sure the drag took hold; otherwise the comparisons below would hold between undragged
    // widths.
    EXPECT_GT(dragged, DesignedWidths(*main)[kSizeColumn]);
    Refresh();  // the current rows go to a new list window; the current list is built again
    DLLList* saved = Registered(1);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Grid().ColWidth(kSizeColumn), dragged);
    EXPECT_EQ(main->Grid().ColWidth(kSizeColumn), dragged);
    // The width carries over to a comparison too, a window that does not come from a refresh.
    EXPECT_EQ(MakeComparison({})->Grid().ColWidth(kSizeColumn), dragged);
}

// The letter after each "&" of a menu's items (or of a menu bar's menus), upper case.
QStringList Mnemonics(const QList<QAction*>& actions) {
    QStringList letters;
    for (const QAction* action : actions) {
        const QString text = action->text();
        // "&&" stands for a literal ampersand, so the search goes on two characters further and
        // skips the pair. "&2 Compare Tom && Jerry" yields only "2". An ampersand at the very end
        // has no letter after it and ends the loop.
        for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size();
             i = text.indexOf(u'&', i + 2)) {
            if (text[i + 1] != u'&') letters << text.mid(i + 1, 1).toUpper();
        }
    }
    return letters;
}

void ExpectUniqueMnemonics(ListForm* form) {
    QList<QAction*> titles;
    for (QMenu* menu : form->Menus()) {
        titles << menu->menuAction();
        emit menu->aboutToShow();  // the Window menu lists the windows now
        const QStringList letters = Mnemonics(menu->actions());
        // A set drops duplicates, so equal sizes mean no letter is used twice. Items without a
        // letter are allowed here, while each menu title must have one.
        EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size())
            << menu->title().toStdString() << ": " << letters.join(u' ').toStdString();
    }
    const QStringList letters = Mnemonics(titles);
    EXPECT_EQ(letters.size(), form->Menus().size());  // every menu has one
    EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size());
}

TEST_F(ListWindowTest, EachMenuChoosesItsItemsByLettersOfTheirOwn) {
    // Nine snapshots, one comparison and the current list make the eleven windows, enough to go
    // past the nine single digits.
    for (int i = 0; i < 9; ++i) Refresh();
    MakeComparison({});  // eleven windows with the current list
    ExpectUniqueMnemonics(main);
    ExpectUniqueMnemonics(Registered(1));
    QStringList windows;
    // Menus()[3] is the Window menu, after File, Actions and Options. The property picks out the
    // entries for windows from its fixed commands.
    for (QAction* a : Registered(1)->Menus()[3]->actions()) {
        if (a->property("windowListItem").toBool() && !a->isSeparator()) windows << a->text();
    }
    ASSERT_EQ(windows.size(), 11);
    EXPECT_TRUE(windows[0].startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(windows[8].startsWith(QStringLiteral("&9 ")));
    // From the tenth window on there is no mnemonic: "&10" would claim the 1 that the first window
    // already has.
    EXPECT_TRUE(windows[9].startsWith(QStringLiteral("10 ")));
    EXPECT_TRUE(windows[10].startsWith(QStringLiteral("11 ")));
}

TEST_F(ListWindowTest, CtrlF4AndCtrlWCloseTheActiveListWindow) {
    Refresh();
    Refresh();
    // Ctrl+F4 in the grid, Ctrl+W on a type box of the toolbar.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_F4, Qt::CTRL | Qt::Key_W}) {
        // Read again on each pass: once the newest has closed, the list behind it becomes
        // Registered(1).
        DLLList* newest = Registered(1);
        QPointer<QMdiSubWindow> sub = newest->SubWindow();
        Activate(newest);
        // The frame must be the active window, or the focus set below would not take effect and
        // the shortcut could go unheard.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QWidget* focus =
            keys.key() == Qt::Key_W ? static_cast<QWidget*>(frame->chkShowMod[0]) : newest->Grid1;
        focus->setFocus();
        dialogs->Answer(IDYES);
        QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
        Flush();
        EXPECT_TRUE(sub.isNull()) << QKeySequence(keys).toString().toStdString();
    }
    EXPECT_EQ(RegisteredCount(), 0);
    EXPECT_EQ(dialogs->Messages().size(), 2u);  // each asked first, as its close box does
}

TEST_F(ListWindowTest, WindowMenuShowsACaptionsAmpersandAsItIs) {
    DLLList* compare = MakeComparison({});
    compare->SetCaption(QStringLiteral("Compare Tom & Jerry"));
    Activate(compare);
    QMenu* window = compare->Menus()[3];
    emit window->aboutToShow();
    QStringList shown;
    for (QAction* a : window->actions()) {
        // iconText() is the text with its mnemonic marks taken out, so it gives what the user
        // reads; text() below shows the doubled ampersand that makes this work.
        if (a->property("windowListItem").toBool() && !a->isSeparator()) shown << a->iconText();
    }
    EXPECT_EQ(shown, QStringList({"1 Current List", "2 Compare Tom & Jerry"}));
    EXPECT_EQ(window->actions().last()->text(), QStringLiteral("&2 Compare Tom && Jerry"));
}

TEST_F(ListWindowTest, TileSetsTheOpenWindowsSideBySide) {
    Refresh();
    DLLList* saved = Registered(1);
    Activate(saved);
    QAction* tile = saved->findChild<QAction*>(QStringLiteral("mnuTile"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F4));
    tile->trigger();
    QApplication::processEvents();
    const QRect left = main->SubWindow()->geometry();
    const QRect right = saved->SubWindow()->geometry();
    EXPECT_EQ(left.width(), right.width());
    EXPECT_EQ(left.height(), frame->MdiArea()->viewport()->height());
    EXPECT_EQ(right.height(), left.height());
    // Which window lands on the left is left open, hence the absolute difference. A distance of
    // exactly one width means they touch without overlapping.
    EXPECT_EQ(qAbs(left.x() - right.x()), left.width());
}

TEST(CascadeTest, EachAxisWrapsBackTo750OnItsOwn) {
    struct Case {
        float top, left;
        float nextTop, nextLeft;
    };
    // A step is 375 and the limit is the screen size less 750, which is 11250 across and 8250
    // down. Going over it wraps that axis to 750: a left of 10876 gives 11251 and wraps, while its
    // top of 0 just becomes 375.
    const QSize screen(12000, 9000);
    const Case cases[] = {
        {0, 0, 375, 375},     {7875, 0, 8250, 375},  // 8250 is the screen height less 750: still in
        {7876, 1, 750, 376},                         // past it
        {0, 10876, 375, 750}, {9000, 12000, 750, 750},
    };
    for (const Case& c : cases) {
        NextTop = c.top;
        NextLeft = c.left;
        AdvanceCascade(screen);
        EXPECT_EQ(NextTop, c.nextTop) << c.top;
        EXPECT_EQ(NextLeft, c.nextLeft) << c.left;
    }
    // The position is global, so it goes back to zero for the windows that later tests open.
    NextTop = NextLeft = 0;
}

TEST_F(ListWindowTest, NewListWindowsCascadeFromTheLastActiveOne) {
    Refresh();
    Refresh();
    DLLList* first = Registered(2);
    DLLList* second = Registered(1);
    // One cascade step of 375 twips is 25 pixels at 15 twips to the pixel.
    EXPECT_EQ(second->SubWindow()->pos() - first->SubWindow()->pos(), QPoint(25, 25));
}

}  // namespace
}  // namespace kv::test
