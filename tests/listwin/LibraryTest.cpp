// The library operations of the current list window and the autoload explanation window.
#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <unistd.h>

#include <QCheckBox>
#include <QLabel>

#include "CommonDialog.h"
#include "DLLBatch.h"
#include "FrameFixture.h"
#include "ListStore.h"
#include "Loader.h"
#include "MessageBox.h"
#include "ModalDriver.h"
#include "ProcessUsers.h"
#include "ProcessesWindow.h"
#include "Twips.h"
#include "WalkTestSupport.h"

namespace kv::test {
namespace {

// The explanation opens modally from the Options menu of the current list and of a list window,
// shows its text read-only and closes with OK.
TEST_F(FrameTest, AutoloadingOpensTheExplanationFromBothListWindows) {
    Refresh();
    ASSERT_NE(Registered(1), nullptr);
    QString expected = AutoloadExplanation();
    EXPECT_EQ(expected.count(QStringLiteral("\r\n")), 10);
    EXPECT_TRUE(expected.contains(QString(25, u' ') + QStringLiteral("kelvane loadlist.txt")));
    expected.remove(u'\r');
    for (ListForm* form : {static_cast<ListForm*>(main), static_cast<ListForm*>(Registered(1))}) {
        Activate(form);
        bool seen = false;
        ModalDriver driver([&](QWidget* modal) {
            auto* box = qobject_cast<DLLBatch*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Autoloading At Startup"));
            EXPECT_TRUE(box->Text1->isReadOnly());
            EXPECT_EQ(box->Text1->toPlainText(), expected);
            EXPECT_EQ(box->Text1->focusPolicy(), Qt::ClickFocus);
            EXPECT_EQ(box->focusWidget(), box->Command1);
            // The whole text shows without scrolling, the OK button below it in the window.
            EXPECT_EQ(box->Text1->verticalScrollBar()->maximum(), 0);
            EXPECT_GT(box->Command1->y(), box->Text1->geometry().bottom());
            EXPECT_TRUE(box->rect().contains(box->Command1->geometry()));
            EXPECT_EQ(box->width(), TwipsToPixelsX(6300));
            box->Command1->click();
            EXPECT_FALSE(box->isVisible());
        });
        form->mnuAutoload->trigger();
        EXPECT_TRUE(seen);
        EXPECT_EQ(driver.Handled(), 1);
    }
}

// Decrement and unload need a selected row; with none (nothing passes the filter) they say so and
// ask nothing.
TEST_F(FrameTest, DecrementAndUnloadWithoutASelectedRowSaySo) {
    for (QCheckBox* box : frame->chkShowMod) box->setChecked(false);
    ASSERT_FALSE(main->Grid().Enabled());
    dialogs->Answer(IDOK).Answer(IDOK);
    frame->cmdtbb_Click(kDecrementButton);
    frame->cmdtbb_Click(kUnloadButton);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList({"No item is selected", "No item is selected"}));
    EXPECT_EQ(dialogs->Messages()[0].flags, MB_OK);
}

// The file dialog starts at the selected module; cancelled, nothing is loaded or rebuilt.
TEST_F(FrameTest, LoadOffersTheSelectedModuleAndSharedObjects) {
    ClickRow(main, RowOf(main, QStringLiteral("libc.so.6")));
    const QString title = main->Title();
    now += 60;
    dialogs->Cancel();
    frame->cmdtbb_Click(kLoadButton);
    ASSERT_EQ(dialogs->FileDialogs().size(), 1u);
    const ScriptedDialogs::FileDialog& shown = dialogs->FileDialogs()[0];
    EXPECT_EQ(shown.action, cdlOpen);
    EXPECT_EQ(shown.title, QStringLiteral("Load DLL"));
    EXPECT_EQ(shown.fileName, QStringLiteral("libc.so.6"));
    EXPECT_EQ(shown.initDir, QStringLiteral("/usr/lib/"));
    EXPECT_EQ(QtNameFilters(shown.filter),
              QStringList({"DLL Files (*.dll *.so *.so.*)", "All Files (*)"}));
    EXPECT_EQ(main->Title(), title);
}

// The current list over the real system, where the test loads a small library of its own under
// a name that sorts near the top and that no other process's module has (other test runs load
// theirs at the same time).
class LoadUnloadTest : public FrameTest {
protected:
    LoadUnloadTest() { loadFrame = false; }
    void SetUp() override {
        FrameTest::SetUp();
        SetCurrentListSource(nullptr);
        kv::test::CopyFile(kv::test::BinFile("libwalk_probe.so"), library_);
        kv::test::WriteFile(dir_.File("notes.txt"), "not a library\n");
        LoadFrame();
    }
    void TearDown() override {
        for (uint16_t h = GetModuleHandle(name_.c_str()); h != 0 && FreeLibrary(h);) {
        }
        FrameTest::TearDown();
    }

    // The usage the list shows for the library, empty when it has no row.
    QString ShownUsage() {
        const int row = RowOf(main, nameText_);
        return row > 0 ? main->Grid().TextMatrix(row, 2) : QString();
    }
    void Load(const std::string& path) {
        dialogs->Choose(QString::fromStdString(path));
        frame->cmdtbb_Click(kLoadButton);
    }
    void SelectLibrary() {
        const int row = RowOf(main, nameText_);
        ASSERT_GT(row, 0);
        ClickRow(main, row);
    }

    TempDir dir_;
    const std::string name_ = "aaa_kvprobe" + dir_.Tag() + ".so";
    const QString nameText_ = QString::fromStdString(name_);
    std::string library_ = dir_.File(name_);
};

// The library only this process loaded: Processes Using... counts it as one process, in the
// singular.
TEST_F(LoadUnloadTest, ProcessesUsingCountsOneProcessInTheSingular) {
    Load(library_);
    SelectLibrary();
    QString count;
    int rows = 0;
    ModalDriver driver([&](QWidget* w) {
        auto* window = qobject_cast<ProcessesWindow*>(w);
        ASSERT_NE(window, nullptr);
        rows = window->lstProcesses->topLevelItemCount();
        count = window->lblCount->text();
        EXPECT_TRUE(window->lblDataOnly->isHidden());
        EXPECT_TRUE(window->lstDataOnly->isHidden());
        QTest::mouseClick(window->cmdOkay, Qt::LeftButton);
    });
    main->mnuProcesses->trigger();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(count, QStringLiteral("1 process"));
}

// A process that maps the library only as data is no user of it: the window lists it apart,
// under a line that says so, and counts it apart.
TEST_F(LoadUnloadTest, ProcessesUsingListsAProcessMappingOnlyAsDataApart) {
    MapperProcess reader({"--data", library_});
    ASSERT_TRUE(reader.ready());
    Load(library_);
    SelectLibrary();
    QStringList users, readers;
    QString count, heading;
    ModalDriver driver([&](QWidget* w) {
        auto* window = qobject_cast<ProcessesWindow*>(w);
        ASSERT_NE(window, nullptr);
        for (QTreeWidget* list : {window->lstProcesses, window->lstDataOnly})
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                (list == window->lstProcesses ? users : readers) << list->topLevelItem(i)->text(0);
        heading = window->lblDataOnly->isHidden() ? QString() : window->lblDataOnly->text();
        count = window->lblCount->text();
        QTest::mouseClick(window->cmdOkay, Qt::LeftButton);
    });
    main->mnuProcesses->trigger();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(users, QStringList{QString::number(getpid())});
    EXPECT_EQ(readers, QStringList{QString::number(reader.pid())});
    EXPECT_EQ(heading, QString::fromLatin1(kDataOnlyHeading));
    EXPECT_EQ(count, QStringLiteral("1 process; 1 more maps it only as data"));
}

TEST_F(LoadUnloadTest, LoadRaisesTheUsageAndBringsTheRowToTheTop) {
    EXPECT_EQ(ShownUsage(), QString());
    // Through a link whose name sorts elsewhere: the row of the file it leads to is selected.
    const std::string link = dir_.File("zz_link.so");
    ASSERT_EQ(symlink(library_.c_str(), link.c_str()), 0);
    Load(link);
    EXPECT_EQ(ShownUsage(), QStringLiteral(" 0001"));
    const int row = RowOf(main, nameText_);
    EXPECT_EQ(main->Grid().SelStartRow(), row);
    EXPECT_EQ(main->Grid().TopRow(), std::min(row, main->Grid().Rows() - main->VisibleRows()));
    EXPECT_TRUE(main->mnuDecrement->isEnabled());
    Load(library_);
    EXPECT_EQ(ShownUsage(), QStringLiteral(" 0002"));
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(LoadUnloadTest, DecrementLowersByOneAndTheLastLoadTakesTheRow) {
    Load(library_);
    Load(library_);
    SelectLibrary();
    dialogs->Answer(IDYES);
    frame->cmdtbb_Click(kDecrementButton);
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(dialogs->Messages()[0].text,
              QStringLiteral("Are you sure you want to decrement the usage of %1?").arg(nameText_));
    EXPECT_EQ(dialogs->Messages()[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(ShownUsage(), QStringLiteral(" 0001"));
    EXPECT_EQ(main->Grid().SelStartRow(), RowOf(main, nameText_));

    SelectLibrary();
    dialogs->Answer(IDYES);
    frame->cmdtbb_Click(kDecrementButton);
    EXPECT_EQ(ShownUsage(), QString());
    // The row now in its place is selected (other test runs' libraries may come and go beside it,
    // so it is found by where it sorts, not by the name that followed before).
    const int selected = main->Grid().SelStartRow();
    auto sortsAfter = [&](int row) {
        return QString::compare(main->Grid().TextMatrix(row, 0), nameText_, Qt::CaseInsensitive) >
               0;
    };
    EXPECT_TRUE(sortsAfter(selected));
    if (selected > 1) {
        EXPECT_FALSE(sortsAfter(selected - 1));
    }
    EXPECT_EQ(GetModuleHandle(name_.c_str()), 0);
}

TEST_F(LoadUnloadTest, UnloadFreesEveryLoad) {
    for (int i = 0; i < 5; ++i) Load(library_);
    EXPECT_EQ(ShownUsage(), QStringLiteral(" 0005"));
    SelectLibrary();
    dialogs->Answer(IDYES);
    frame->cmdtbb_Click(kUnloadButton);
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList({QStringLiteral("Are you sure you want to unload %1?").arg(nameText_)}));
    EXPECT_EQ(ShownUsage(), QString());
    EXPECT_EQ(GetModuleHandle(name_.c_str()), 0);
}

TEST_F(LoadUnloadTest, AnsweringNoChangesNothing) {
    Load(library_);
    for (int button : {kDecrementButton, kUnloadButton}) {
        SelectLibrary();
        const QString title = main->Title();
        now += 60;
        dialogs->Answer(IDNO);
        frame->cmdtbb_Click(button);
        EXPECT_EQ(ShownUsage(), QStringLiteral(" 0001"));
        EXPECT_EQ(main->Title(), title);
    }
    EXPECT_NE(GetModuleHandle(name_.c_str()), 0);
}

// A module that only another process maps is left alone, and the message says why.
TEST_F(LoadUnloadTest, AModuleHeldOnlyByAnotherProcessIsLeftAlone) {
    kv::test::MapperProcess child({library_});
    ASSERT_TRUE(child.ready());
    frame->cmdtbb_Click(kRefreshButton);
    QApplication::processEvents();
    Activate(main);
    EXPECT_EQ(ShownUsage(), QStringLiteral(" 0001"));
    const QString held =
        nameText_ + QStringLiteral(
                        " is held by other processes; Kelvane can release only what "
                        "it loaded itself.");
    for (int button : {kDecrementButton, kUnloadButton}) {
        SelectLibrary();
        dialogs->Answer(IDYES).Answer(IDOK);
        frame->cmdtbb_Click(button);
        EXPECT_EQ(dialogs->MessageTexts().constLast(), held);
        EXPECT_EQ(ShownUsage(), QStringLiteral(" 0001"));
    }
    child.Stop();
}

// The failed load's message comes after the rebuild: the list the user sees then is current.
TEST_F(LoadUnloadTest, AFailedLoadRebuildsBeforeItsMessage) {
    class WatchingDialogs : public ScriptedDialogs {
    public:
        explicit WatchingDialogs(DLLMain* watched) : main_(watched) {}
        int ShowMessage(const QString& text, int flags, const QString& title) override {
            titles << main_->Title();
            return ScriptedDialogs::ShowMessage(text, flags, title);
        }
        QStringList titles;

    private:
        DLLMain* main_;
    } watching(main);
    const QString before = main->Title();
    const std::string notes = dir_.File("notes.txt");
    watching.Choose(QString::fromStdString(notes)).Answer(IDOK);
    now += 60;
    frame->cmdtbb_Click(kLoadButton);
    ASSERT_EQ(watching.Messages().size(), 1u);
    const QString text = watching.Messages()[0].text;
    EXPECT_TRUE(text.startsWith(QString::fromStdString(
        "Could not load " + notes + " (LoadLibrary call returned error code 11)\n")))
        << text.toStdString();
    EXPECT_GT(text.size(), text.indexOf(u'\n') + 1);  // the loader's own text follows
    ASSERT_EQ(watching.titles.size(), 1);
    EXPECT_NE(watching.titles[0].toStdString(), before.toStdString());
    EXPECT_TRUE(watching.Unexpected().isEmpty());
}

}  // namespace
}  // namespace kv::test
