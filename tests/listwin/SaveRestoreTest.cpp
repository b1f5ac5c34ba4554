// Saving and restoring lists in the running frame: the file dialogs and what they were opened
// with, the file written, the restored window (registered, shown, its rows, title and
// description), a restored comparison, and the failures with their messages.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "CommonDialog.h"
#include "FrameFixture.h"
#include "MessageBox.h"
#include "MousePointer.h"

namespace kv::test {
namespace {

const char kHeader[] =
    " \r\n"
    "Name             Path                            Usage   Size     Date     Time   Version\r\n"
    " \r\n";
const char kGdiLine[] =
    "GDI.EXE       /win/                               0001 0012345 05/31/1994 03:10p "
    "                    \r\n";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveRestoreTest : public FrameTest {
protected:
    std::string SavedFile(const std::string& name, const std::string& title,
                          const std::string& rows = kGdiLine) {
        const std::string path = temp.File(name);
        WriteFile(path, "List Title: " + title + "\r\nDescription: before the upgrade\r\n" +
                            kHeader + rows);
        return path;
    }
    // Restores path through the toolbar, answering the messages it is to show; the list window
    // then active, or null when that is the current list.
    DLLList* Restore(const std::string& path, int messages = 0) {
        dialogs->Choose(QString::fromStdString(path));
        for (int i = 0; i < messages; ++i) dialogs->Answer(IDOK);
        frame->cmdtbb_Click(kRestoreButton);
        Flush();
        ListForm* active = frame->ActiveList();
        return active == main ? nullptr : dynamic_cast<DLLList*>(active);
    }
    int ListWindows() const { return static_cast<int>(frame->MdiArea()->subWindowList().size()); }

    TempDir temp;
};

TEST_F(SaveRestoreTest, SaveWritesTheActiveListIntoTheChosenFile) {
    main->txtCmmt->setText(QStringLiteral("after boot"));
    const std::string path = temp.File("now.txt");
    dialogs->Choose(QString::fromStdString(path));
    frame->cmdtbb_Click(kSaveButton);
    ASSERT_EQ(dialogs->FileDialogs().size(), 1u);
    const ScriptedDialogs::FileDialog& asked = dialogs->FileDialogs()[0];
    EXPECT_EQ(asked.action, cdlSave);
    EXPECT_EQ(asked.title, QStringLiteral("Save As"));
    EXPECT_EQ(asked.fileName, QStringLiteral("dlllist.txt"));
    EXPECT_EQ(asked.filter, QStringLiteral("List Files (*.txt)|*.txt|All Files (*.*)|*.*"));
    EXPECT_EQ(asked.filterIndex, 1);
    const std::string bytes = Slurp(path);
    EXPECT_EQ(bytes.substr(0, bytes.find(kHeader)),
              "List Title: 05-31-1994 15:10:22 -- 12 modules\r\nDescription: after boot\r\n");
    EXPECT_NE(bytes.find(kGdiLine), std::string::npos);
    const std::vector<int>& pointers = dialogs->PointerChanges();
    ASSERT_GE(pointers.size(), 2u);
    EXPECT_EQ(pointers[pointers.size() - 2], vbHourglass);
    EXPECT_EQ(pointers.back(), vbDefault);
    EXPECT_TRUE(dialogs->Messages().empty());

    // A list window saves its time stamp as the title.
    Refresh();
    Activate(Registered(1));
    const std::string archived = temp.File("archived.txt");
    dialogs->Choose(QString::fromStdString(archived));
    frame->cmdtbb_Click(kSaveButton);
    EXPECT_EQ(Slurp(archived).substr(0, 33), "List Title: 05-31-1994 15:10:22\r\n");
}

TEST_F(SaveRestoreTest, SaveFailuresAreShownAndLeaveTheOldFile) {
    // A folder that is not there is reported when the name is chosen.
    dialogs->Choose(QString::fromStdString(temp.File("missing/now.txt"))).Answer(IDOK);
    frame->cmdtbb_Click(kSaveButton);
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(dialogs->Messages()[0].text, QStringLiteral("No such file or directory"));
    EXPECT_EQ(dialogs->Messages()[0].flags, MB_ICONEXCLAMATION);
    // A name that is a folder cannot be replaced.
    const std::string folder = temp.File("folder");
    WriteFile(folder + "/old.txt", "old");
    dialogs->Choose(QString::fromStdString(folder)).Answer(IDOK);
    frame->cmdtbb_Click(kSaveButton);
    EXPECT_EQ(dialogs->MessageTexts().last(),
              QString::fromStdString("Could not save " + folder + ": Is a directory"));
    EXPECT_EQ(Slurp(folder + "/old.txt"), "old");
    // Cancelled: nothing at all.
    dialogs->Cancel();
    frame->cmdtbb_Click(kSaveButton);
    EXPECT_EQ(dialogs->Messages().size(), 2u);
}

TEST_F(SaveRestoreTest, ARestoredListIsRegisteredAndShown) {
    const std::string path = SavedFile("may30.txt", "05-30-1994 09:12:40 -- 1 modules");
    DLLList* restored = Restore(path);
    ASSERT_NE(restored, nullptr);
    const ScriptedDialogs::FileDialog& asked = dialogs->FileDialogs()[0];
    EXPECT_EQ(asked.action, cdlOpen);
    EXPECT_EQ(asked.title, QStringLiteral("Restore List"));
    EXPECT_EQ(asked.fileName, QString());
    EXPECT_EQ(Registered(1), restored);
    EXPECT_EQ(OpenListCount(), 2);
    EXPECT_EQ(restored->Tag(), kKindList);
    EXPECT_EQ(restored->SubWindow()->windowTitle(), QStringLiteral("05-30-1994 09:12:40"));
    EXPECT_EQ(restored->Title(), QStringLiteral("05-30-1994 09:12:40 -- 1 modules"));
    EXPECT_EQ(restored->txtCmmt->text(), QStringLiteral("before the upgrade"));
    EXPECT_EQ(restored->CountText(), QStringLiteral("1 rows displayed"));
    EXPECT_EQ(restored->Grid().TextMatrix(1, 0), QStringLiteral("GDI.EXE"));
    EXPECT_EQ(restored->Grid().TextMatrix(1, 2), QStringLiteral(" 0001"));
    EXPECT_FALSE(restored->IsMinimized());
    EXPECT_TRUE(restored->Grid1->hasFocus());
    EXPECT_TRUE(frame->cmdtbb[kCompareButton]->isEnabled());  // two lists: compare is offered
    EXPECT_TRUE(dialogs->Messages().empty());

    // The same file again: already loaded, and the new window goes without a question; the
    // window the user was in is active again.
    EXPECT_EQ(Restore(path, 1), restored);
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList{QStringLiteral(
                  "This list (05-30-1994 09:12:40 -- 1 modules) is already loaded")});
    EXPECT_EQ(ListWindows(), 2);
    EXPECT_EQ(RegisteredCount(), 1);
}

TEST_F(SaveRestoreTest, ARestoredComparisonIsShownButNotRegistered) {
    const std::string title = "Compare 05-30-1994 09:12:40(1) -> 05-31-1994 15:10:22(2)";
    const std::string path =
        SavedFile("cmp.txt", title,
                  "**** Added: ****\r\n" + std::string(kGdiLine) +
                      "             \r\n**** Removed: ****\r\n             \r\n"
                      "**** Use count changed: ****\r\n");
    DLLList* restored = Restore(path);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Tag(), kKindCompare);
    EXPECT_EQ(restored->SubWindow()->windowTitle(), QString::fromStdString(title));
    EXPECT_EQ(restored->Title(), QString());
    EXPECT_EQ(RegisteredCount(), 0);
    EXPECT_EQ(restored->CountText(), QStringLiteral("6 rows displayed"));
    EXPECT_FALSE(restored->lblDisplayCnt->isHidden());
    EXPECT_EQ(restored->Grid().TextMatrix(1, 1), QStringLiteral("**** Added: ****"));
    EXPECT_FALSE(frame->pnlShowModules->isVisible());
    // Open already: the second copy is refused.
    Restore(path, 1);
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList{QString::fromStdString("This list (" + title + ") is already loaded")});
    EXPECT_EQ(ListWindows(), 2);
}

// A refused restore leaves the windows as they were: the window that reads the file is never
// the active one, so a maximised list stays maximised and the Show boxes keep their ticks.
TEST_F(SaveRestoreTest, ARefusedRestoreLeavesTheMaximisedListAndTheShowBoxesAlone) {
    const std::string title = "Compare 05-30-1994 09:12:40(1) -> 05-31-1994 15:10:22(2)";
    const std::string path = SavedFile("cmp.txt", title, "**** Added: ****\r\n");
    ASSERT_NE(Restore(path), nullptr);
    Activate(main);
    frame->chkShowMod[kEXE]->click();  // a filter of its own on the current list
    main->SubWindow()->showMaximized();
    Flush();
    QSignalSpy activated(frame->MdiArea(), &QMdiArea::subWindowActivated);
    std::vector<std::unique_ptr<QSignalSpy>> ticks;
    for (QCheckBox* box : frame->chkShowMod)
        ticks.push_back(std::make_unique<QSignalSpy>(box, &QCheckBox::toggled));

    Restore(path, 1);
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList{QString::fromStdString("This list (" + title + ") is already loaded")});
    EXPECT_TRUE(main->SubWindow()->isMaximized());
    EXPECT_EQ(frame->ActiveList(), main);
    EXPECT_EQ(activated.count(), 0);
    for (const auto& spy : ticks) EXPECT_EQ(spy->count(), 0);
    EXPECT_FALSE(frame->chkShowMod[kEXE]->isChecked());
    EXPECT_TRUE(frame->pnlShowModules->isVisible());
}

TEST_F(SaveRestoreTest, AFileThatIsNoListClosesItsWindowUnasked) {
    const std::string notes = temp.File("notes.txt");
    WriteFile(notes, "shopping\r\n");
    EXPECT_EQ(Restore(notes, 1), nullptr);
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList{QString::fromStdString(notes) +
                          QStringLiteral(" does not appear to be a Kelvane saved list file.")});
    EXPECT_EQ(ListWindows(), 1);
    EXPECT_EQ(OpenListCount(), 1);
    EXPECT_EQ(MousePointer(), vbDefault);
    // Cancelled: no window at all.
    dialogs->Cancel();
    frame->cmdtbb_Click(kRestoreButton);
    Flush();
    EXPECT_EQ(ListWindows(), 1);
}

TEST_F(SaveRestoreTest, TheCurrentListSavedAndRestoredAfterARefreshIsTheSameList) {
    const std::string path = temp.File("now.txt");
    dialogs->Choose(QString::fromStdString(path));
    frame->cmdtbb_Click(kSaveButton);
    // Still the current list's stamp: already loaded.
    EXPECT_EQ(Restore(path, 1), nullptr);
    EXPECT_EQ(dialogs->MessageTexts().size(), 1);
    // Closing the archived copy after a refresh makes room for the file.
    Refresh();
    dialogs->Answer(IDYES);
    Registered(1)->SubWindow()->close();
    Flush();
    ASSERT_EQ(RegisteredCount(), 0);
    DLLList* restored = Restore(path);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->BaseRows().size(), kFixtureCount);
    EXPECT_EQ(restored->Title(), QStringLiteral("05-31-1994 15:10:22 -- 12 modules"));
}

}  // namespace
}  // namespace kv::test
