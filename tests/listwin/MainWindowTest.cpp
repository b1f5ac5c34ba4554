// The current list window: its list and title, layout, clicks and keys, the action channel,
// refresh with the full registry, version information and its menus.
#include <unistd.h>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>

#include "CommonDialog.h"
#include "ContextHelp.h"
#include "DLLVER.h"
#include "FrameFixture.h"
#include "ListGrid.h"
#include "MessageBox.h"
#include "ModalDriver.h"
#include "PathText.h"
#include "ProcessesWindow.h"
#include "Twips.h"

namespace kv::test {
namespace {

// The names sort without regard to case, so "bash" and "commdlg.dll" come before "GDI.EXE" and
// "libc.so.6" falls between KERNEL.EXE and SHELL.DLL. Other tests rely on this order when they
// click a row by number.
TEST_F(FrameTest, CurrentListShowsEveryModuleInNameOrderUnderItsTitle) {
    EXPECT_EQ(main->Caption(), QStringLiteral("Current List"));
    EXPECT_EQ(main->Tag(), QStringLiteral("MAIN"));
    EXPECT_EQ(main->Title(), QStringLiteral("05-31-1994 15:10:22 -- 12 modules"));
    EXPECT_EQ(main->CountText(), QStringLiteral("12 rows displayed"));
    const QStringList names = {"bash",       "commdlg.dll",    "GDI.EXE",   "KERNEL.EXE",
                               "libc.so.6",  "one_lang32.dll", "SHELL.DLL", "SYSTEM.FON",
                               "THREED.VBX", "USER.EXE",       "VGA.3GR",   "VGA.DRV"};
    // Grid row 0 holds the headings and data starts at row 1, so grid row r matches names[r - 1].
    for (int r = 1; r <= names.size(); ++r) EXPECT_EQ(main->Grid().TextMatrix(r, 0), names[r - 1]);
    EXPECT_EQ(main->Grid().SelStartRow(), 1);
    EXPECT_TRUE(main->Grid1->isVisible());
    EXPECT_TRUE(main->Grid1->isEnabled());
    EXPECT_EQ(HelpContext(main), 10);
}

TEST_F(FrameTest, MenusCarryTheirItemsSeparatorsAndHelpContexts) {
    const QList<QMenu*>& menus = main->Menus();
    ASSERT_EQ(menus.size(), 5);
    // Turns a menu into a list of strings that can be compared in one step, with "-" for a
    // separator. Entries with the windowListItem property are left out, because they depend on
    // which windows are open and not on the fixed menu.
    const auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (!a->property("windowListItem").toBool())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        return out;
    };
    EXPECT_EQ(texts(menus[0]), QStringList({"&Save List...", "&Restore Saved List...", "-",
                                            "&Print List...", "Print Se&tup...", "-", "E&xit"}));
    EXPECT_EQ(
        texts(menus[1]),
        QStringList({"&Refresh List", "&Show Lists...", "&Compare Lists...", "&Version Info...",
                     "-", "&Load DLL...", "&Decrement Usage", "&Unload DLL", "-",
                     "&Processes Using...", "Processes Running Repl&aced Code..."}));
    EXPECT_EQ(texts(menus[2]), QStringList({"Autoloading..."}));
    EXPECT_EQ(texts(menus[3]), QStringList({"&Cascade", "&Tile", "&Arrange Icons"}));
    EXPECT_EQ(texts(menus[4]), QStringList({"&Contents", "-", "&About Kelvane..."}));
    EXPECT_EQ(HelpContext(menus[0]), 30);
    EXPECT_EQ(HelpContext(menus[1]), 35);
    EXPECT_EQ(HelpContext(menus[2]), 40);
    EXPECT_EQ(HelpContext(main->mnuCompare), 20);
    // The Window menu names the open windows when it opens.
    emit menus[3]->aboutToShow();
    // The window entries are appended after the fixed items, so with only the current list open
    // its entry is the last one, and it is checked as the active window.
    EXPECT_EQ(menus[3]->actions().last()->text(), QStringLiteral("&1 Current List"));
    EXPECT_TRUE(menus[3]->actions().last()->isChecked());
    main->mnuQuit->trigger();
    EXPECT_EQ(quits, 1);

    // Printer set-up opens the common dialog as such; cancelling it says nothing.
    dialogs->Cancel();
    // The cancel has to be scripted before the trigger, since the dialog is asked for and answered
    // inside that call.
    main->mnuPrintSetup->trigger();
    ASSERT_EQ(dialogs->FileDialogs().size(), 1u);
    EXPECT_EQ(dialogs->FileDialogs()[0].action, cdlPrinter);
    EXPECT_EQ(dialogs->FileDialogs()[0].flags, cdlPDPrintSetup);
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(FrameTest, ResizingTheWindowFollowsTheLayoutRuleInTwips) {
    QMdiSubWindow* sub = main->SubWindow();
    // The difference between the outer and inner sizes is the subwindow's border and title bar.
    // Adding it to the wanted inner size gives the outer size to set. A failed ASSERT here leaves
    // only the lambda, so the test body carries on.
    const auto setInner = [&](int widthPx, int heightPx) {
        sub->resize(sub->size() - main->size() + QSize(widthPx, heightPx));
        QApplication::processEvents();
        ASSERT_EQ(main->size(), QSize(widthPx, heightPx));
    };
    // 312 pixels are 4680 twips: not above the limit.
    setInner(352, 312);
    // At 15 twips to the pixel, 3675 twips are 245 pixels. The width is 352 pixels, or 5280 twips,
    // less 210 on each side, which gives 4860 twips or 324 pixels.
    EXPECT_EQ(PixelsToTwipsY(main->Grid1->height()), 3675);
    EXPECT_EQ(PixelsToTwipsX(main->Grid1->width()), 5280 - 2 * 210);
    setInner(351, 313);
    // One pixel narrower gives 351 * 15 = 5265 twips, and 5265 - 420 = 4845. The width rule is
    // thus the same on both sides of the height limit.
    EXPECT_EQ(PixelsToTwipsX(main->Grid1->width()), 4845);
    // 313 pixels are 4695 twips: the grid takes the whole rows that fit.
    const double pitch = main->Grid().RowHeight(1) + 15 + 5;
    // The fixed parts come off the inner height first: 4695 - 420 - 480 leaves 3795 twips, from
    // which the heading row and the description box are also taken. nearbyint rounds to the
    // nearest whole number, with halves going to the even one in the default rounding mode.
    const int rows = static_cast<int>(std::nearbyint(
        (4695 - 420 - main->Grid().RowHeight(0) - PixelsToTwipsY(main->txtCmmt->height()) - 480) /
        pitch));
    EXPECT_EQ(main->LastLayout().visibleRows, rows);
    EXPECT_EQ(main->LastLayout().gridHeight, main->Grid().RowHeight(0) + pitch * rows);
    // The layout height is a fractional number of twips. Adding 0.5 before the cast rounds it to
    // the nearest twip, and only then is it converted to pixels.
    EXPECT_EQ(main->Grid1->height(),
              TwipsToPixelsY(static_cast<int>(main->LastLayout().gridHeight + 0.5)));
    // A minimised window keeps its layout.
    const ListLayout before = main->LastLayout();
    // Minimising resizes the subwindow to little more than its title bar. The layout is compared
    // after the events have run, so a resize that recomputed it would show up here.
    sub->showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(main->LastLayout().gridWidth, before.gridWidth);
    EXPECT_EQ(main->LastLayout().gridHeight, before.gridHeight);
}

// In the maximised frame, larger than designed, the current list opens over the whole area.
TEST_F(FrameTest, TheCurrentListOpensFillingALargeFrame) {
    // 9375 twips are 625 pixels. The test means something only in a frame wider than that, so it
    // stops here otherwise.
    ASSERT_GT(frame->width(), TwipsToPixelsX(9375));
    const QRect area = frame->MdiArea()->viewport()->rect();
    EXPECT_EQ(main->SubWindow()->geometry(), area);
    EXPECT_GT(main->LastLayout().visibleRows, 13);
}

// A size of ten digits and a version such as "10.0.18362.1350" show whole in their columns; a
// width the user drags stays when the grid is filled again.
TEST_F(FrameTest, ColumnsFitLongSizesAndVersionsAndKeepADraggedWidth) {
    GridView* view = main->Grid1;
    QHeaderView* header = view->horizontalHeader();
    // Qt's styles draw item text with this focus margin plus one pixel on each side. A column that
    // ignored it would elide text that seems to fit by its font width alone.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const auto fits = [&](int column, const char* text) {
        return view->fontMetrics().horizontalAdvance(QString::fromLatin1(text)) + 2 * margin <=
               header->sectionSize(column);
    };
    // 4294967295 is the largest unsigned 32-bit value and so the widest size of that kind, at ten
    // digits.
    EXPECT_TRUE(fits(3, "4294967295"));
    EXPECT_TRUE(fits(6, "10.0.18362.1350"));
    EXPECT_TRUE(fits(6, "65535.65535.6553.655"));

    // Drag the right edge of the Path column 40 pixels to the right.
    const int path = header->sectionSize(1);
    // The last pixel that belongs to the Path section lies within the zone where the header starts
    // a resize and not a click on the section. The viewport position already allows for sideways
    // scrolling.
    const int edge = header->sectionViewportPosition(1) + path - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    for (int dx = 10; dx <= 40; dx += 10) {
        // The event is built by hand so that it reports the left button as held. QHeaderView drops
        // its resize state on a move with no button down, and the drag would then have no effect.
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + dx, y),
                         header->viewport()->mapToGlobal(QPointF(edge + dx, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
    }
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    // The last step moves to edge + 40, so the width grows by exactly the distance dragged. The
    // checks below need this to hold, hence the ASSERT.
    ASSERT_EQ(header->sectionSize(1), path + 40);
    // The type boxes refill the grid; the dragged width stays, and so do the others.
    const int size = header->sectionSize(3);
    // Two clicks switch the EXE type off and on again. The grid is refilled each time and ends
    // with the same 12 rows, so only the column widths could differ.
    QTest::mouseClick(frame->chkShowMod[kEXE], Qt::LeftButton);
    QTest::mouseClick(frame->chkShowMod[kEXE], Qt::LeftButton);
    EXPECT_EQ(main->CountText(), QStringLiteral("12 rows displayed"));
    EXPECT_EQ(header->sectionSize(1), path + 40);
    EXPECT_EQ(header->sectionSize(3), size);
}

TEST_F(FrameTest, ClosingTheCurrentListOnlyMinimisesIt) {
    QMdiSubWindow* sub = main->SubWindow();
    sub->close();
    QApplication::processEvents();
    // The subwindow is still in the area after close(), which shows that the close was turned into
    // a minimise. CurrentList() and MainList() must go on returning the same window.
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(CurrentList(), main);
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_EQ(MainList(), main);
}

TEST_F(FrameTest, ClickingTheHeaderDisablesDecrementAndUnload) {
    // A click on a data row comes first, because it enables the three menu items and the toolbar
    // button. Without it the later checks could pass on items that had been disabled all along.
    ClickRow(main, 3);
    EXPECT_EQ(main->Grid().SelStartRow(), 3);
    EXPECT_TRUE(main->mnuDecrement->isEnabled());
    EXPECT_TRUE(main->mnuUnload->isEnabled());
    EXPECT_TRUE(main->mnuProcesses->isEnabled());
    EXPECT_TRUE(frame->cmdtbb[kDecrementButton]->isEnabled());
    QHeaderView* header = main->Grid1->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    EXPECT_FALSE(main->mnuDecrement->isEnabled());
    EXPECT_FALSE(main->mnuUnload->isEnabled());
    EXPECT_FALSE(main->mnuProcesses->isEnabled());
    EXPECT_FALSE(frame->cmdtbb[kDecrementButton]->isEnabled());
}

TEST_F(FrameTest, DoubleClickShowsVersionInformationOnlyWithinOneSecondOfTheClick) {
    const int dll = RowOf(main, "one_lang32.dll");
    ASSERT_GT(dll, 0);
    // Too late: the click window has closed.
    ClickRow(main, dll);
    EXPECT_TRUE(GridClicked);
    // The timer's handler is called directly, so the test need not wait a real second. It clears
    // GridClicked, and a double click that finds the flag clear opens nothing and shows no
    // message.
    frame->TimerClicked_Timer();
    EXPECT_FALSE(GridClicked);
    DoubleClickRow(main, dll);
    EXPECT_TRUE(dialogs->Messages().empty());

    // In time: the version window of that file opens.
    bool shown = false;
    // The driver is created before the clicks because the version window is modal: it opens and is
    // dealt with inside DoubleClickRow, and Handled() is already 1 when that returns.
    ModalDriver driver([&](QWidget* modal) { shown = qobject_cast<DLLVER*>(modal) != nullptr; });
    ClickRow(main, dll);
    DoubleClickRow(main, dll);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(PendingPath, QString::fromStdString(VersionDir() + "one_lang32.dll"));
    // Opening the window uses up the click, so a further double click needs a new single click
    // first.
    EXPECT_FALSE(GridClicked);
}

// Turns off the automatic frame load so that a test can first put its own modules into source.
// Each test must then call LoadFrame() itself, after source is set and before it uses main.
class OwnModulesFrameTest : public FrameTest {
protected:
    OwnModulesFrameTest() { loadFrame = false; }
};

// A module whose name is not UTF-8 shows it in Latin-1 characters, one whose name holds a TAB
// shows "?"; the version information of either reads the module's own file.
TEST_F(OwnModulesFrameTest, VersionInformationReadsTheModulesOwnFile) {
    TempDir dir;
    // The byte E9 is "é" in Latin-1 but is not valid UTF-8 when a dot follows it. The second name
    // holds a real tab character.
    const std::string latin = dir.File("caf\xe9.dll"), tab = dir.File("a\tb.dll");
    for (const std::string& path : {latin, tab}) CopyFile(VersionDir() + "one_lang32.dll", path);
    // Each entry pairs the path on disk with the row text to show. The second row has "?" in place
    // of the tab, as a tab separates columns in a row's text and would split the name in two.
    source = HookedSource{
        {{latin, Row("caf\xe9.dll", dir.path() + "/")}, {tab, Row("a?b.dll", dir.path() + "/")}}};
    LoadFrame();
    const struct {
        QString shown;
        std::string file;
    } cases[] = {{QStringLiteral("caf\u00e9.dll"), latin}, {QStringLiteral("a?b.dll"), tab}};
    for (const auto& c : cases) {
        int row = 0;
        for (int r = 1; r < main->Grid().Rows(); ++r) {
            // Model rows count from 0 and grid rows from 1, hence r - 1. Row 0 is the heading, so
            // a row still at 0 after the loop means that the name was not found.
            if (main->Grid().data(main->Grid().index(r - 1, 0), Qt::DisplayRole) == c.shown)
                row = r;
        }
        ASSERT_GT(row, 0) << c.file;
        ModalDriver driver([](QWidget*) {});
        ClickRow(main, row);
        DoubleClickRow(main, row);
        EXPECT_EQ(driver.Handled(), 1) << c.file;
        // Converting back to bytes must give the exact file name. For the second module that means
        // the tab, although the grid shows "?", so the path cannot have been put together from the
        // displayed text.
        EXPECT_EQ(BytesFromText(PendingPath), c.file);
        // Clears the click flag so that the next module starts with no click pending.
        frame->TimerClicked_Timer();
    }
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->MessageTexts().join(u'|').toStdString();
}

// Processes Using... lists this test program for its own file, by the row's real path, and
// Refresh scans again.
TEST_F(OwnModulesFrameTest, ProcessesUsingListsTheProcessesThatMapTheModule) {
    // /proc/self/exe is a link to the running program, a file that this process is certain to have
    // mapped.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    // The folder keeps its trailing slash: "/a/b/prog" splits into "/a/b/" and "prog".
    const std::string dir = self.substr(0, self.rfind('/') + 1);
    source = HookedSource{{{self, Row(self.substr(dir.size()), dir)}}};
    LoadFrame();
    ClickRow(main, 1);
    QStringList pids, paths;
    QString count;
    int rowsAfterRefresh = -1;
    // Runs while the modal window is open. Results are copied into the outer variables because the
    // window's widgets can be read only until it closes, so the click on cmdOkay has to come last.
    ModalDriver driver([&](QWidget* w) {
        auto* window = qobject_cast<ProcessesWindow*>(w);
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < window->lstProcesses->topLevelItemCount(); ++i) {
            pids << window->lstProcesses->topLevelItem(i)->text(0);
            paths << window->lstProcesses->topLevelItem(i)->text(3);
        }
        // The count is read before Refresh is clicked, so that it belongs to the same scan as the
        // collected process numbers.
        count = window->lblCount->text();
        QTest::mouseClick(window->cmdRefresh, Qt::LeftButton);
        rowsAfterRefresh = window->lstProcesses->topLevelItemCount();
        QTest::mouseClick(window->cmdOkay, Qt::LeftButton);
    });
    main->mnuProcesses->trigger();
    EXPECT_EQ(driver.Handled(), 1);
    // Other processes may be running the same file, so the test looks for its own number and does
    // not expect a single row. indexOf gives -1 when it is absent, and the ASSERT below then stops
    // before paths[at] is used.
    const int at = static_cast<int>(pids.indexOf(QString::number(getpid())));
    ASSERT_GE(at, 0) << pids.join(u' ').toStdString();
    EXPECT_EQ(paths[at], QString::fromStdString(self));
    EXPECT_EQ(count, pids.size() == 1 ? QStringLiteral("1 process")
                                      : QStringLiteral("%1 processes").arg(pids.size()));
    // Processes may start or end between the two scans. Only this one is sure to be there still,
    // so the check is for at least one row.
    EXPECT_GE(rowsAfterRefresh, 1);
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(FrameTest, VersionInformationReportsAMissingSelectionOrFile) {
    // Two messages are expected, one for each step, and the answers are used up in turn.
    dialogs->Answer(IDOK).Answer(IDOK);
    ClickRow(main, RowOf(main, "GDI.EXE"));
    DoubleClickRow(main, RowOf(main, "GDI.EXE"));
    // Selecting only the heading row counts as no selection, so the menu command reports that
    // without opening a file dialog.
    main->Grid().SetSelection(0, 0, 0, 0);
    main->mnuVersionInfo->trigger();
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList({"Could not locate /win/GDI.EXE on disk", "No item is selected"}));
    EXPECT_EQ(dialogs->Messages()[0].title, QStringLiteral("Kelvane"));
}

TEST_F(FrameTest, VersionInfoMenuAsksForTheFileFirst) {
    const int dll = RowOf(main, "one_lang32.dll");
    ClickRow(main, dll);
    // Even a cancelled dialog is recorded, so its starting values can be examined without opening
    // a version window.
    dialogs->Cancel();
    main->mnuVersionInfo->trigger();
    ASSERT_EQ(dialogs->FileDialogs().size(), 1u);
    const ScriptedDialogs::FileDialog& asked = dialogs->FileDialogs()[0];
    EXPECT_EQ(asked.action, cdlOpen);
    EXPECT_EQ(asked.title, QStringLiteral("Show Version Information"));
    EXPECT_EQ(asked.fileName, QStringLiteral("one_lang32.dll"));
    // The module's folder, as every file dialog starts in a folder: without its trailing "/".
    EXPECT_EQ(asked.initDir + u'/', QString::fromStdString(VersionDir()));
    EXPECT_EQ(asked.filter, QStringLiteral("DLL Files (*.dll)|*.dll|All Files (*.*)|*.*"));

    // The file chosen differs from the selected row, which shows that the dialog's answer decides
    // the path and the row only supplies the suggestion.
    const QString other = QString::fromStdString(VersionDir() + "two_langs64.dll");
    dialogs->Choose(other);
    ModalDriver driver([](QWidget*) {});
    main->mnuVersionInfo->trigger();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(PendingPath, other);
}

TEST_F(FrameTest, ArrowKeysMoveTheSelectedRow) {
    main->Grid1->setFocus();
    // The selection starts on row 1, so two steps down reach row 3 and one step up returns to row
    // 2.
    QTest::keyClick(main->Grid1, Qt::Key_Down);
    QTest::keyClick(main->Grid1, Qt::Key_Down);
    EXPECT_EQ(main->Grid().SelStartRow(), 3);
    QTest::keyClick(main->Grid1, Qt::Key_Up);
    EXPECT_EQ(main->Grid().SelStartRow(), 2);
}

// Home and End, with or without Ctrl, select the first and the last row and show it whole, the
// view never scrolled sideways; the focus stands on the selected row; a page moves the selection
// and the view by the rows shown less one.
TEST_F(FrameTest, HomeAndEndSelectTheFirstAndTheLastRowInView) {
    QStringList rows;
    // The number is padded to two digits, so M01.DLL to M40.DLL have the same order by name as by
    // number. Tabs separate the columns.
    for (int i = 1; i <= 40; ++i)
        rows << QStringLiteral("M%1.DLL\t/win/\t 0001\t0012345\t05/31/1994\t03:10p\t")
                    .arg(i, 2, 10, QLatin1Char('0'));
    main->SetCountText(FillGrid(main->Grid(), rows, kAllTypes));
    SelectGridRow(main->Grid(), 1);
    GridView* view = main->Grid1;
    view->setFocus();
    QApplication::processEvents();
    // visualRect is in viewport coordinates, so contains() is true only when the whole cell of the
    // first column can be seen. A row cut off at the bottom edge fails.
    const auto shownWhole = [view](int dataRow) {
        const QRect cell = view->visualRect(view->model()->index(dataRow - 1, 0));
        return view->viewport()->rect().contains(cell);
    };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int selected;
    };
    // End comes before Home because row 1 is selected at the start. Each key then has to move the
    // selection, and none can pass by doing nothing.
    const Case cases[] = {
        {Qt::Key_End, Qt::NoModifier, 40},
        {Qt::Key_Home, Qt::NoModifier, 1},
        {Qt::Key_End, Qt::ControlModifier, 40},
        {Qt::Key_Home, Qt::ControlModifier, 1},
    };
    for (const Case& c : cases) {
        QTest::keyClick(view, c.key, c.modifiers);
        EXPECT_EQ(main->Grid().SelStartRow(), c.selected) << c.key << " " << c.modifiers;
        EXPECT_EQ(view->currentIndex().row(), c.selected - 1) << c.key;
        EXPECT_TRUE(shownWhole(c.selected)) << c.key << " " << c.modifiers;
        EXPECT_EQ(view->horizontalScrollBar()->value(), 0) << c.key << " " << c.modifiers;
    }
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 1);
    QTest::keyClick(view, Qt::Key_PageDown);
    // One row of overlap stays in view. With 10 visible rows a page is 9, so Page Down goes from
    // row 2 to row 11, which is model row 10, and Page Up returns to row 2.
    const int page = main->VisibleRows() - 1;
    ASSERT_GT(page, 0);
    EXPECT_EQ(main->Grid().SelStartRow(), 2 + page);
    EXPECT_EQ(view->currentIndex().row(), 1 + page);
    EXPECT_TRUE(shownWhole(2 + page));
    EXPECT_GT(main->Grid().TopRow(), 1);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(main->Grid().SelStartRow(), 2);
    EXPECT_TRUE(shownWhole(2));
}

TEST_F(FrameTest, DescriptionIsSelectedWholeOnlyWhenReachedByTab) {
    main->txtCmmt->setText(QStringLiteral("before the update"));
    main->Grid1->setFocus();
    QTest::keyClick(main->Grid1, Qt::Key_Tab);
    ASSERT_TRUE(main->txtCmmt->hasFocus());
    EXPECT_EQ(main->txtCmmt->selectedText(), QStringLiteral("before the update"));
    // Focus goes back to the grid first, so that the click brings it into the box anew, this time
    // by mouse. The text is then left unselected.
    main->Grid1->setFocus();
    QTest::mouseClick(main->txtCmmt, Qt::LeftButton, {}, QPoint(5, main->txtCmmt->height() / 2));
    ASSERT_TRUE(main->txtCmmt->hasFocus());
    EXPECT_FALSE(main->txtCmmt->hasSelectedText());
}

TEST_F(FrameTest, ReselectingAModuleThatIsGoneSelectsTheLastRow) {
    // The name is found despite the spaces around it.
    main->SelectModuleRow(QStringLiteral(" KERNEL.EXE "), -1);
    EXPECT_EQ(main->Grid().SelStartRow(), RowOf(main, "KERNEL.EXE"));
    // This name sorts after all the others, so there is no following row to select and the last
    // one is taken.
    main->SelectModuleRow(QStringLiteral("ZZTOP.DLL"), -1);
    EXPECT_EQ(main->Grid().SelStartRow(), kFixtureCount);
    EXPECT_GE(main->Grid().TopRow(), 1);
    // A name between two rows selects the next one in name order.
    main->SelectModuleRow(QStringLiteral("kernel.zzz"), 1);
    // Ignoring case, "kernel.zzz" falls after KERNEL.EXE and before libc.so.6, so row 5 is
    // selected.
    EXPECT_EQ(main->Grid().SelStartRow(), RowOf(main, "libc.so.6"));
}

TEST_F(FrameTest, RefreshArchivesTheListAndRebuildsIt) {
    main->txtCmmt->setText(QStringLiteral("before the update"));
    frame->chkShowMod[kEXE]->click();  // hide EXE
    // The title is read before the refresh, because the refresh gives the current list a new one
    // and the old title moves to the saved list.
    const QString oldTitle = main->Title();
    Refresh();
    ASSERT_EQ(RegisteredCount(), 1);
    DLLList* saved = Registered(1);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Title(), oldTitle);
    EXPECT_EQ(saved->Caption(), QStringLiteral("05-31-1994 15:10:22"));
    EXPECT_EQ(saved->Description(), QStringLiteral("before the update"));
    // The filter is the names of the shown types joined together, here without EXE. The saved list
    // takes it over and the current list keeps it.
    EXPECT_EQ(saved->Filter(), QStringLiteral("DLLFONDRVVBXOTHER"));
    EXPECT_EQ(saved->BaseRows(), main->BaseRows());
    // The title still counts 12 modules with EXE hidden, since the filter affects the rows shown
    // and not the list itself.
    EXPECT_EQ(main->Title(), QStringLiteral("05-31-1994 15:11:22 -- 12 modules"));
    EXPECT_TRUE(main->Description().isEmpty());
    EXPECT_EQ(main->Filter(), QStringLiteral("DLLFONDRVVBXOTHER"));
    EXPECT_EQ(OpenListCount(), 2);
    EXPECT_TRUE(main->mnuCompare->isEnabled());
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(FrameTest, RefreshWithNineListsAsksBeforeDroppingTheOldest) {
    // Each refresh archives one list, so nine of them fill the registry. With the current list
    // that makes the 10 lists named in the question.
    for (int i = 0; i < 9; ++i) Refresh();
    ASSERT_EQ(RegisteredCount(), 9);
    std::vector<ModuleList*> before;
    // Number 1 is the newest list and 9 the oldest. List n is stored at before[n - 1].
    for (int n = 1; n <= 9; ++n) before.push_back(RegisteredList(n));
    const QString oldest = RegisteredList(9)->Title();
    const QString current = main->Title();

    dialogs->Answer(IDNO);
    Refresh();
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(dialogs->Messages()[0].text,
              QStringLiteral("10 lists exist. Refreshing the list will cause the list '") + oldest +
                  QStringLiteral("' to be deleted. Proceed?"));
    EXPECT_EQ(dialogs->Messages()[0].flags, MB_YESNO | MB_ICONQUESTION);
    // After "No" the same objects must be in the same places. Comparing pointers also catches a
    // list that was replaced by an equal copy.
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(RegisteredList(n), before[n - 1]) << n;
    EXPECT_EQ(main->Title(), current);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 10);

    dialogs->Answer(IDYES);
    Refresh();
    QApplication::processEvents();
    EXPECT_EQ(dialogs->Messages().size(), 2u);  // the oldest went without its own question
    EXPECT_EQ(OpenListCount(), 10);
    EXPECT_EQ(RegisteredList(1)->Title(), current);
    // Each list moves up one number, so the former number 8, before[7], is now number 9. The
    // former number 9 has been deleted, and before[8] must no longer be used.
    EXPECT_EQ(RegisteredList(9), before[7]);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 10);
}

TEST_F(FrameTest, ASecondActionCodeWhileOneRunsIsIgnored) {
    int nested = 0;
    // The hook runs while the refresh is reading the modules, and sends a second refresh code from
    // inside the first. The old list is already archived by then, so the registry count is 1 and
    // the early return is not taken.
    source.onFirst = [&] {
        if (RegisteredCount() == 0) return;  // the first build, at load, is not a refresh
        ++nested;
        main->SendMsg(kActionRefresh);
    };
    Refresh();
    // The hook is removed so that the last refresh runs without a nested one.
    source.onFirst = nullptr;
    // Had the inner code been carried out, it would have read the modules too and called the hook
    // again, and both counts would be above 1.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(RegisteredCount(), 1);
    // The action code is cleared when the refresh ends. It must be empty for the next code to be
    // accepted.
    EXPECT_EQ(main->Msg(), QString());
    // The channel works again afterwards.
    Refresh();
    EXPECT_EQ(RegisteredCount(), 2);
}

}  // namespace
}  // namespace kv::test
