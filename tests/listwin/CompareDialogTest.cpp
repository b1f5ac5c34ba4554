// The list selection dialog and its commands: in mode "C" which lists it offers and preselects,
// when OK is enabled, its messages, Cancel and the window menu's Close, and the comparison
// window the choice makes; in mode "S" the lists brought forward.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "DllLDlg.h"
#include "FrameFixture.h"
#include "MessageBox.h"
#include "ModalDriver.h"

namespace kv::test {
namespace {

// Each test acts inside a modal dialog while the command that opened it is still waiting, so the
// checks fall into two groups. Those on the dialog run in the callback given to ModalDriver; those
// on its outcome, the comparison windows and the messages asked through dialogs, run after the
// command has returned. Refresh() sets the number of lists beforehand: each call archives the
// current list and builds a newer one.
class CompareDialogTest : public FrameTest {
protected:
    // Runs the compare command; inside the dialog, act on it.
    void Compare(const std::function<void(DllLDlg*)>& act) {
        // The driver has to exist before RunCompare(), which returns only once the modal dialog
        // has closed. A failed ASSERT_NE here leaves the lambda alone, so act is skipped but the
        // test goes on.
        ModalDriver driver([&](QWidget* modal) {
            auto* dialog = qobject_cast<DllLDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
        frame->RunCompare();
        Flush();
        // Without this count a command that opened no dialog would pass, since the expectations
        // inside act would simply not run.
        EXPECT_EQ(driver.Handled(), 1);
    }
    // The click carries no modifier key, yet clicks on different items add up: items 0 and then 2
    // leave both selected. visualItemRect() is in viewport coordinates, hence the viewport as
    // target. The item must exist, so callers check the count first.
    static void ClickItem(DllLDlg* dialog, int index) {
        QTreeWidgetItem* item = dialog->List1->topLevelItem(index);
        QTest::mouseClick(dialog->List1->viewport(), Qt::LeftButton, {},
                          dialog->List1->visualItemRect(item).center());
    }
    static void DoubleClickItem(DllLDlg* dialog, int index) {
        QTreeWidgetItem* item = dialog->List1->topLevelItem(index);
        QTest::mouseDClick(dialog->List1->viewport(), Qt::LeftButton, {},
                           dialog->List1->visualItemRect(item).center());
    }
    // The comparison windows open now.
    std::vector<DLLList*> Comparisons() const {
        std::vector<DLLList*> found;
        // Comparison windows are not in the list registry, so they are looked for among the MDI
        // children. Saved lists are DLLList windows too; only the tag tells them apart.
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) {
            auto* list = qobject_cast<DLLList*>(sub->widget());
            if (list != nullptr && list->Tag() == kKindCompare) found.push_back(list);
        }
        return found;
    }
};

// With exactly two lists there is nothing to choose, so both come preselected and OK is ready at
// once. The dialog lists the newest first, while the caption of the comparison turns them round:
// item 1 becomes (1), item 0 becomes (2).
TEST_F(CompareDialogTest, TwoListsComeSelectedAndCompareOlderFirst) {
    Refresh();  // the snapshot at 15:10:22, the current list at 15:11:22
    // The comment is typed after Refresh(), so it belongs to the current list only; the snapshot's
    // description stays empty.
    main->txtCmmt->setText(QStringLiteral("after the update"));
    Compare([](DllLDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Compare Lists"));
        EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Select two lists to compare"));
        ASSERT_EQ(dialog->List1->topLevelItemCount(), 2);
        EXPECT_EQ(dialog->List1->topLevelItem(0)->text(0),
                  QStringLiteral("05-31-1994 15:11:22 -- 12 modules"));
        EXPECT_EQ(dialog->List1->topLevelItem(0)->text(1), QStringLiteral("after the update"));
        // Both columns are joined by a tab, so the list without a description ends in a bare tab.
        EXPECT_EQ(
            dialog->SelectedItems(),
            (QStringList{QStringLiteral("05-31-1994 15:11:22 -- 12 modules\tafter the update"),
                         QStringLiteral("05-31-1994 15:10:22 -- 12 modules\t")}));
        EXPECT_TRUE(dialog->cmdOkay->isEnabled());
        QTest::mouseClick(dialog->cmdOkay, Qt::LeftButton);
        // The choice leaves the dialog as positions in the two index labels, a nonnegative number
        // with a leading space. They can still be read after the dialog has hidden itself.
        EXPECT_EQ(dialog->Index1->text(), QStringLiteral(" 0"));
        EXPECT_EQ(dialog->Index2->text(), QStringLiteral(" 1"));
        EXPECT_FALSE(dialog->isVisible());
    });
    const std::vector<DLLList*> comparisons = Comparisons();
    ASSERT_EQ(comparisons.size(), 1u);
    DLLList* comparison = comparisons[0];
    EXPECT_EQ(comparison->SubWindow()->windowTitle(),
              QStringLiteral("Compare 05-31-1994 15:10:22(1) -> 05-31-1994 15:11:22(2)"));
    EXPECT_EQ(comparison->BaseRows().size(), 5);  // the same modules: headings and blanks only
    EXPECT_EQ(comparison->Grid().TextMatrix(1, 1), QStringLiteral("**** Added: ****"));
    EXPECT_FALSE(comparison->IsMinimized());
    EXPECT_TRUE(comparison->lblDisplayCnt->isHidden());
    EXPECT_EQ(OpenListCount(), 2);  // not registered
    EXPECT_TRUE(dialogs->Messages().empty());
}

// One list is preselected or selected at most, which is short of the two a comparison needs, so
// neither a click nor a double click may get past the disabled OK.
TEST_F(CompareDialogTest, OneListNeverEnablesOkAndCloseIsCancel) {
    Compare([](DllLDlg* dialog) {
        ASSERT_EQ(dialog->List1->topLevelItemCount(), 1);
        EXPECT_FALSE(dialog->cmdOkay->isEnabled());
        ClickItem(dialog, 0);
        EXPECT_EQ(dialog->SelectedItems().size(), 1);
        EXPECT_FALSE(dialog->cmdOkay->isEnabled());
        DoubleClickItem(dialog, 0);  // OK is disabled: nothing
        EXPECT_TRUE(dialog->isVisible());
        dialog->close();  // the window menu's Close
        EXPECT_FALSE(dialog->isVisible());
        // Empty index labels are how a cancelled dialog differs from a choice, which leaves
        // numbers there.
        EXPECT_EQ(dialog->Index1->text(), QString());
        EXPECT_EQ(dialog->Index2->text(), QString());
        EXPECT_EQ(dialog->List1->topLevelItemCount(), 0);
    });
    EXPECT_TRUE(Comparisons().empty());
    EXPECT_TRUE(dialogs->Messages().empty());
}

// Three lists come with nothing preselected. OK is enabled at exactly two selected items: the
// clicks on 0, 2 and 1 take it through disabled, enabled and disabled again.
TEST_F(CompareDialogTest, OkFollowsTwoSelectedOfThreeAndSaysWhatIsWrong) {
    Refresh();
    Refresh();  // 15:10:22 and 15:11:22 archived, the current list at 15:12:22
    // One answer for each of the two messages that the direct calls of cmdOkay_Click() bring up.
    dialogs->Answer(IDOK).Answer(IDOK);
    Compare([](DllLDlg* dialog) {
        ASSERT_EQ(dialog->List1->topLevelItemCount(), 3);
        EXPECT_TRUE(dialog->SelectedItems().isEmpty());
        ClickItem(dialog, 0);
        EXPECT_FALSE(dialog->cmdOkay->isEnabled());
        ClickItem(dialog, 2);
        EXPECT_TRUE(dialog->cmdOkay->isEnabled());
        ClickItem(dialog, 1);
        EXPECT_FALSE(dialog->cmdOkay->isEnabled());
        // A selection that changed behind OK's back keeps the dialog open with a message.
        dialog->cmdOkay_Click();
        // Three items are selected here, which gives the first message; after clearSelection()
        // there are none, which gives the second.
        EXPECT_TRUE(dialog->isVisible());
        dialog->List1->clearSelection();
        dialog->cmdOkay_Click();
        EXPECT_TRUE(dialog->isVisible());
        ClickItem(dialog, 0);
        EXPECT_FALSE(dialog->cmdOkay->isEnabled());
        DoubleClickItem(dialog, 0);  // OK disabled, one item at most selected: nothing
        EXPECT_TRUE(dialog->isVisible());
        // The clicks above may have toggled item 0 either way, so the selection is emptied before
        // the final pair is picked.
        dialog->List1->clearSelection();
        ClickItem(dialog, 0);
        ClickItem(dialog, 2);
        ASSERT_TRUE(dialog->cmdOkay->isEnabled());
        QTest::mouseClick(dialog->cmdOkay, Qt::LeftButton);
    });
    EXPECT_EQ(dialogs->MessageTexts(),
              (QStringList{QStringLiteral("Too many lists selected"),
                           QStringLiteral("Must have two lists to compare")}));
    const std::vector<DLLList*> comparisons = Comparisons();
    ASSERT_EQ(comparisons.size(), 1u);
    // Items 0 and 2 were chosen, so the list of 15:11:22 between them takes no part.
    EXPECT_EQ(comparisons[0]->SubWindow()->windowTitle(),
              QStringLiteral("Compare 05-31-1994 15:10:22(1) -> 05-31-1994 15:12:22(2)"));
}

// The dialog finds a chosen list again by its title. "short" has 5 characters where a stamp such
// as "05-31-1994 15:10:22" has 19, so the lookup fails and -1 stands in the label of the second
// list.
TEST_F(CompareDialogTest, AListThatCannotBeFoundStopsTheComparison) {
    Refresh();
    Registered(1)->SetTitle(QStringLiteral("short"));  // shorter than a time stamp
    dialogs->Answer(IDOK);
    Compare([](DllLDlg* dialog) {
        EXPECT_TRUE(dialog->cmdOkay->isEnabled());
        QTest::mouseClick(dialog->cmdOkay, Qt::LeftButton);
        EXPECT_EQ(dialog->Index2->text(), QStringLiteral("-1"));
    });
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList{QStringLiteral("The list (short) could not be found.")});
    EXPECT_TRUE(Comparisons().empty());
}

TEST_F(CompareDialogTest, AChangedRowOfAComparisonShowsItsModulesVersion) {
    Refresh();
    // The snapshot's one_lang32.dll had another usage: the pair lands under "Use count changed".
    RowList& older = Registered(1)->BaseRows();
    // The tab in the search text keeps longer names from matching. The row is copied before
    // replace(), which changes a string in place, and goes back through Set().
    for (qsizetype i = 0; i < older.size(); ++i) {
        if (older[i].startsWith(QLatin1String("one_lang32.dll\t")))
            older.Set(i, QString(older[i]).replace(QLatin1String("\t 0001\t"),
                                                   QLatin1String("\t 0002\t")));
    }
    Compare([](DllLDlg* dialog) { QTest::mouseClick(dialog->cmdOkay, Qt::LeftButton); });
    const std::vector<DLLList*> comparisons = Comparisons();
    ASSERT_EQ(comparisons.size(), 1u);
    DLLList* comparison = comparisons[0];
    const int row = RowOf(comparison, QStringLiteral("(2)one_lang32.dll"));
    // Row 0 is the grid's header, so a row that was found is greater than 0.
    ASSERT_GT(row, 0);
    ModalDriver driver([](QWidget*) {});
    ClickRow(comparison, row);
    DoubleClickRow(comparison, row);
    EXPECT_EQ(driver.Handled(), 1);  // the version window, not "Could not locate"
    // The "(2)" that marks the newer list's row must be gone from the path.
    EXPECT_EQ(PendingPath, QString::fromStdString(VersionDir()) + QStringLiteral("one_lang32.dll"));
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(CompareDialogTest, AModeOtherThanCOrSIsRefused) {
    dialogs->Answer(IDOK);
    DllLDlg dialog(frame.get());
    // The mode is handed over in Label1 before the dialog is shown, here directly and not through
    // one of the frame's commands.
    dialog.Label1->setText(QStringLiteral("X"));
    ModalDriver driver([](QWidget*) {});
    dialog.exec();
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{QStringLiteral("DllLDlg invalid arg")});
    EXPECT_EQ(dialog.List1->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CompareDialogTest, ShowListsBringsTheChosenListsForwardInListOrder) {
    Refresh();
    Refresh();
    DLLList* older = Registered(2);
    // Minimized first, so that coming back to normal size shows the choice took effect.
    older->SubWindow()->showMinimized();
    Activate(Registered(1));
    ModalDriver driver([](QWidget* modal) {
        auto* dialog = qobject_cast<DllLDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Show Lists"));
        EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Select which list(s) to show"));
        ASSERT_EQ(dialog->List1->topLevelItemCount(), 3);
        // Nothing is preselected, and a single item is enough for OK, unlike in mode "C".
        EXPECT_FALSE(dialog->cmdOkay->isEnabled());
        ClickItem(dialog, 0);
        EXPECT_TRUE(dialog->cmdOkay->isEnabled());
        // Item 0 is the current list and item 2 is Registered(2), the older one.
        ClickItem(dialog, 2);
        QTest::mouseClick(dialog->cmdOkay, Qt::LeftButton);
    });
    Registered(1)->mnuShow->trigger();
    Flush();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_FALSE(older->IsMinimized());
    EXPECT_EQ(frame->ActiveList(), older);  // the later in list order ends in front
    // It never had the focus: it comes back with the focus on its grid, as a list window opens.
    frame->activateWindow();  // the dialog gone, the window system gives the frame the keys
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame.get(); }));
    EXPECT_EQ(QApplication::focusWidget(), older->Grid1)
        << QApplication::focusWidget()->objectName().toStdString();
    // Cancelled: nothing moves.
    Activate(main);
    ModalDriver cancel([](QWidget* modal) {
        QTest::mouseClick(qobject_cast<DllLDlg*>(modal)->cmdCancel, Qt::LeftButton);
    });
    // Starting from main makes the check below meaningful: Cancel must leave the same window
    // active.
    main->mnuShow->trigger();
    Flush();
    EXPECT_EQ(frame->ActiveList(), main);
    EXPECT_TRUE(dialogs->Messages().empty());
}

}  // namespace
}  // namespace kv::test
