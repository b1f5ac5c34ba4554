// The frame: its toolbar and type boxes, the menus it shows, the action route into the active
// child, the filter switch and the creation of the current list window.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

#include "FrameFixture.h"
#include "MessageBox.h"
#include "ModalDriver.h"
#include "Pictures.h"
#include "Twips.h"

namespace kv::test {
namespace {

QStringList MenuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    return titles;
}

QStringList ItemTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (a->property("windowListItem").toBool()) continue;
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return texts;
}

QMenu* MenuTitled(QMenuBar* bar, const QString& title) {
    for (QAction* a : bar->actions()) {
        if (a->text() == title) return a->menu();
    }
    return nullptr;
}

// The picture a button shows: its icon at its icon size, greyed or not as the button is.
QImage ShownPicture(const QPushButton* button) {
    const QIcon::Mode mode = button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
    return button->icon()
        .pixmap(button->iconSize(), mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// A drawing, not a blank: more pixels than make one line across it differ from its corner (the
// background) and are not transparent.
bool IsDrawn(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel != background && qAlpha(pixel) != 0) ++drawn;
        }
    }
    return drawn > image.width();
}

TEST_F(FrameTest, ToolbarButtonsStandAtTheirPlacesWithTheirTagsAndPictures) {
    struct Expected {
        int left;
        const char* tag;
    };
    const Expected expected[8] = {
        {120, "TBB/Save list to file"}, {510, "TBB/Restore list from file"},
        {900, "TBB/Print list"},        {1380, "TBB/Refresh list"},
        {1770, "TBB/Compare lists"},    {2250, "TBB/Load DLL or increment usage"},
        {2640, "TBB/Decrement usage"},  {3030, "TBB/Unload DLL"},
    };
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kelvane"));
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->pnlTool->property("Tag").toString(), QStringLiteral("BAR/"));
    EXPECT_EQ(frame->pnlTool->height(), TwipsToPixelsY(540));
    for (int i = 0; i < kToolbarButtons; ++i) {
        auto* button = frame->findChild<QPushButton*>(QStringLiteral("cmdtbb%1").arg(i));
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->property("Tag").toString(), QString::fromLatin1(expected[i].tag));
        EXPECT_EQ(button->geometry(), TwipsToPixels(expected[i].left, 60, 405, 405)) << i;
        EXPECT_EQ(button->iconSize(), QSize(22, 22));
        EXPECT_TRUE(IsDrawn(ShownPicture(button))) << i;
    }
    // Each button shows a picture of its own.
    for (int i = 0; i < kToolbarButtons; ++i) {
        for (int j = i + 1; j < kToolbarButtons; ++j) {
            EXPECT_NE(ShownPicture(frame->cmdtbb[i]), ShownPicture(frame->cmdtbb[j]))
                << i << " " << j;
        }
    }
    const QStringList captions = {"DLL", "EXE", "FON", "DRV", "VBX", "Other"};
    for (int i = 0; i < 6; ++i) {
        auto* box = frame->findChild<QCheckBox*>(QStringLiteral("chkShowMod%1").arg(i));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), captions[i]);
        EXPECT_TRUE(box->isChecked());
    }
    // The switch box is gone from view once the focus was handed over.
    EXPECT_FALSE(frame->txtcmmt->isVisible());
    EXPECT_TRUE(frame->txtcmmt->text().isEmpty());
}

// What a screen reader says for a control.
QString SpokenName(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QString();
}

TEST_F(FrameTest, ScreenReadersNameEachButtonByItsCaptionAndEachShowBox) {
    for (QPushButton* button : frame->cmdtbb)
        EXPECT_EQ(SpokenName(button), button->property("Tag").toString().mid(4));
    EXPECT_EQ(SpokenName(frame->cmdtbb[kUnloadButton]), QStringLiteral("Unload DLL"));
    for (QCheckBox* box : frame->chkShowMod) EXPECT_EQ(SpokenName(box), box->text());
}

// On a screen of two device pixels to a pixel, each picture is drawn at every device pixel,
// not enlarged from its 22 x 22: its lines stay as thin as one pixel of the screen.
TEST(ToolbarPictures, AScaledScreenGetsPicturesDrawnAtItsOwnPixels) {
    for (int i = 0; i < kToolbarButtons; ++i) {
        const QPixmap sharp = ToolbarPicture(i, 2.0);
        EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
        EXPECT_EQ(sharp.size(), QSize(44, 44)) << i;
        const QImage enlarged = ToolbarPicture(i, 1.0).toImage().scaled(44, 44);
        EXPECT_NE(sharp.toImage().convertToFormat(enlarged.format()), enlarged) << i;
    }
    EXPECT_EQ(ToolbarPicture(0).devicePixelRatio(), PictureRatio());
}

TEST_F(FrameTest, CompareButtonShowsTheDottedPictureUntilTwoListsExist) {
    QPushButton* compare = frame->cmdtbb[kCompareButton];
    EXPECT_FALSE(compare->isEnabled());
    const QImage dotted = ShownPicture(compare);
    EXPECT_TRUE(IsDrawn(dotted));
    int compares = 0;
    frame->SetCompareCommand([&] { ++compares; });
    QTest::mouseClick(compare, Qt::LeftButton);
    EXPECT_EQ(compares, 0);

    Refresh();
    EXPECT_TRUE(compare->isEnabled());
    const QImage pages = ShownPicture(compare);
    EXPECT_TRUE(IsDrawn(pages));
    EXPECT_NE(pages, dotted);
    // Not merely the dotted picture greyed: the dotted one is drawn as it is.
    EXPECT_NE(dotted, compare->icon()
                          .pixmap(compare->iconSize(), QIcon::Disabled)
                          .toImage()
                          .convertToFormat(QImage::Format_ARGB32));
    QTest::mouseClick(compare, Qt::LeftButton);
    EXPECT_EQ(compares, 1);
}

TEST_F(FrameTest, TheCurrentListWindowIsCreatedOnceAndItsMenusReplaceTheFrames) {
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(MenuTitles(frame->menuBar()),
              QStringList({"&File", "&Actions", "&Options", "&Window", "&Help"}));
    frame->resize(frame->size() - QSize(10, 10));
    frame->showNormal();
    frame->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(CurrentList(), main);
}

class FrameAloneTest : public FrameTest {
protected:
    FrameAloneTest() { loadFrame = false; }
};

TEST_F(FrameAloneTest, FrameMenuWhileNoChildIsOpen) {
    EXPECT_EQ(MenuTitles(frame->menuBar()), QStringList({"&File", "&Window", "&Help"}));
    EXPECT_EQ(ItemTexts(MenuTitled(frame->menuBar(), "&File")), QStringList({"E&xit"}));
    QMenu* window = MenuTitled(frame->menuBar(), "&Window");
    EXPECT_EQ(ItemTexts(window), QStringList({"&Cascade", "&Tile", "&Arrange Icons"}));
    EXPECT_EQ(window->actions()[0]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    EXPECT_EQ(window->actions()[1]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F4));
    EXPECT_EQ(ItemTexts(MenuTitled(frame->menuBar(), "&Help")),
              QStringList({"&Contents", "-", "&About Kelvane..."}));
    // With no child an action code goes nowhere, quietly.
    frame->SendAction(kActionRefresh);
    frame->chkShowMod[kDLL]->click();
    MenuTitled(frame->menuBar(), "&File")->actions()[0]->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(FrameAloneTest, StartedWithACommandLineTheFrameWaitsMinimisedForItsFirstRestore) {
    frame->MDIForm_Load(QStringLiteral("/tmp/autoload.txt"));
    QApplication::processEvents();
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_EQ(CurrentList(), nullptr);
    frame->showNormal();
    QApplication::processEvents();
    DLLMain* created = CurrentList();
    ASSERT_NE(created, nullptr);
    // Restored, the frame holds the current list whole, at its designed size at least.
    const QRect list = created->SubWindow()->geometry();
    EXPECT_TRUE(frame->MdiArea()->viewport()->rect().contains(list));
    EXPECT_GE(list.width(), TwipsToPixelsX(kListWindowWidth));
    EXPECT_GE(list.height(), TwipsToPixelsY(kListWindowHeight));
    frame->showMinimized();
    frame->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(CurrentList(), created);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    frame->close();
}

TEST_F(FrameTest, TypeBoxesFilterTheActiveList) {
    // Untick all but DLL: the libraries by the classic name, in lower case and the Linux one.
    for (int i = 1; i < 6; ++i) QTest::mouseClick(frame->chkShowMod[i], Qt::LeftButton);
    EXPECT_EQ(main->Filter(), QStringLiteral("DLL"));
    EXPECT_EQ(main->CountText(), QStringLiteral("4 rows displayed"));
    EXPECT_EQ(main->Grid().TextMatrix(1, 0), QStringLiteral("commdlg.dll"));
    EXPECT_EQ(main->Grid().TextMatrix(2, 0), QStringLiteral("libc.so.6"));
    EXPECT_EQ(main->Grid().TextMatrix(3, 0), QStringLiteral("one_lang32.dll"));
    EXPECT_EQ(main->Grid().TextMatrix(4, 0), QStringLiteral("SHELL.DLL"));
    EXPECT_EQ(main->BaseRows().size(), kFixtureCount);

    QTest::mouseClick(frame->chkShowMod[kDLL], Qt::LeftButton);
    EXPECT_EQ(main->Filter(), QString());
    EXPECT_EQ(main->CountText(), QStringLiteral("0 rows displayed"));
    EXPECT_EQ(main->Grid().Rows(), 2);
    EXPECT_FALSE(main->Grid1->isEnabled());
}

TEST_F(FrameTest, DontFilterSwitchSuppressesTheBoxes) {
    frame->SetFilterSwitch(QStringLiteral("DONTFILTER"));
    QTest::mouseClick(frame->chkShowMod[kEXE], Qt::LeftButton);
    EXPECT_EQ(main->Filter(), kAllTypes);
    EXPECT_EQ(main->CountText(), QStringLiteral("12 rows displayed"));
    frame->SetFilterSwitch(QString());
    QTest::mouseClick(frame->chkShowMod[kFON], Qt::LeftButton);
    EXPECT_EQ(main->Filter(), QStringLiteral("DLLDRVVBXOTHER"));
}

TEST_F(FrameTest, ButtonsSendTheirActionCodesToTheActiveChild) {
    // Save and load ask for the file first, decrement and unload whether to go on.
    dialogs->Cancel().Cancel().Answer(IDNO).Answer(IDNO);
    for (int i : {kSaveButton, kLoadButton, kDecrementButton, kUnloadButton}) {
        frame->cmdtbb_Click(i);
        EXPECT_EQ(main->Msg(), QString()) << i;
    }
    ASSERT_EQ(dialogs->FileDialogs().size(), 2u);
    EXPECT_EQ(dialogs->FileDialogs()[0].title, QStringLiteral("Save As"));
    EXPECT_EQ(dialogs->FileDialogs()[1].title, QStringLiteral("Load DLL"));
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList({"Are you sure you want to decrement the usage of bash?",
                           "Are you sure you want to unload bash?"}));
    // Print asks for the scope first; cancelled, it prints nothing.
    QString asked;
    ModalDriver cancel([&](QWidget* w) {
        asked = w->objectName();
        CloseModal(w);
    });
    frame->cmdtbb_Click(kPrintButton);
    EXPECT_EQ(asked, QStringLiteral("DLLPDlg"));
    EXPECT_EQ(main->Msg(), QString());
    EXPECT_TRUE(dialogs->PrintedLines().isEmpty());
    int restores = 0;
    frame->SetRestoreCommand([&] { ++restores; });
    QTest::mouseClick(frame->cmdtbb[kRestoreButton], Qt::LeftButton);
    EXPECT_EQ(restores, 1);
    QTest::mouseClick(frame->cmdtbb[kRefreshButton], Qt::LeftButton);
    EXPECT_EQ(RegisteredCount(), 1);
}

// A walk that could not read some processes (another user's) says so below the windows, and a
// walk that read them all takes the note away.
TEST_F(FrameTest, StatusBarSaysWhenTheWalkMissedOtherUsersProcesses) {
    QStatusBar* bar = frame->statusBar();
    EXPECT_FALSE(bar->isVisible());
    source.unreadable = 3;
    Refresh();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(
        frame->lblStatus->text(),
        QStringLiteral("Showing the modules of your own processes only; run as root to see all."));
    EXPECT_TRUE(frame->lblStatus->isVisible());
    // Below the document area, across the frame.
    EXPECT_GE(bar->geometry().top(), frame->MdiArea()->geometry().bottom());
    source.unreadable = 0;
    Refresh();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(frame->lblStatus->text().isEmpty());
}

// Started by a user who may not read every process, the note below the windows takes its room
// from the document area: the current list that fills it ends above the note.
TEST_F(FrameAloneTest, TheStatusNoteAtStartNeverCoversTheCurrentList) {
    source.unreadable = 3;
    LoadFrame();
    QApplication::processEvents();
    ASSERT_TRUE(frame->statusBar()->isVisible());
    EXPECT_TRUE(frame->MdiArea()->viewport()->rect().contains(main->SubWindow()->geometry()))
        << frame->MdiArea()->viewport()->height() << " " << main->SubWindow()->geometry().bottom();
}

TEST_F(FrameTest, ClosingTheFrameEndsTheProgramWithoutQuestions) {
    Refresh();
    frame->close();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(dialogs->Messages().empty());
}

}  // namespace
}  // namespace kv::test
