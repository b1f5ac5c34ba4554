// Replaced code in the running frame: a library that a child process maps and the test then
// replaces by rename, as an upgrade does, stands out in the current list with its tooltip, and
// Processes Running Replaced Code... lists the child under its unit with the restart command; a
// marked row keeps its mark through save, restore and a comparison.
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DllLDlg.h"
#include "FrameFixture.h"
#include "ModalDriver.h"
#include "ModuleMarks.h"
#include "ReplacedCodeWindow.h"
#include "ScriptedHelp.h"
#include "WalkTestSupport.h"

namespace kv::test {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const QColor kReplacedGround = QColor::fromRgb(kModuleMarks[kReplacedMark].background);

class ReplacedCodeTest : public FrameTest {
protected:
    ReplacedCodeTest() { loadFrame = false; }

    // A child maps library, then a new copy is renamed over it.
    void ReplaceMappedLibrary() {
        kv::test::CopyFile(BinFile("libwalk_probe.so"), library);
        child = std::make_unique<MapperProcess>(std::vector<std::string>{library});
        ASSERT_TRUE(child->ready());
        kv::test::CopyFile(BinFile("libwalk_unresolved.so"), temp.File("new.so"));
        std::filesystem::rename(temp.File("new.so"), library);
    }

    TempDir temp;
    const std::string library = temp.File("libmarked.so");
    std::unique_ptr<MapperProcess> child;
};

TEST_F(ReplacedCodeTest, TheCurrentListMarksALibraryReplacedUnderARunningProcess) {
    ReplaceMappedLibrary();
    SetCurrentListSource(nullptr);
    SetClockSource({});
    LoadFrame();
    const QString directory = QString::fromStdString(temp.path() + "/");
    const int row = RowOf(main, QStringLiteral("libmarked.so (deleted)"), directory);
    ASSERT_GT(row, 0);
    EXPECT_EQ(main->Grid().Mark(row), kReplacedMark);
    EXPECT_EQ(main->Grid().TextMatrix(row, kVersionColumn), QString());
    const int plain = RowOf(main, QStringLiteral("libkelvaned.so"));
    ASSERT_GT(plain, 0);
    EXPECT_EQ(main->Grid().Mark(plain), kNoMark);

    // Drawn in the mark's colours while not selected; the selection is elsewhere.
    ClickRow(main, plain);
    main->Grid().SetTopRow(row);
    const QModelIndex version = main->Grid().index(row - 1, kVersionColumn);
    EXPECT_EQ(GroundOf(main->Grid1, main->Grid().index(row - 1, 0)), kReplacedGround);
    main->Grid().SetTopRow(plain);
    EXPECT_NE(GroundOf(main->Grid1, main->Grid().index(plain - 1, 0)), kReplacedGround);
    main->Grid().SetTopRow(row);

    const QString tip = TooltipAt(main->Grid1, main->Grid1->visualRect(version).center());
    EXPECT_TRUE(tip.startsWith(
        QStringLiteral("Replaced since it was loaded: 1 process still runs this copy.")))
        << tip.toStdString();
    EXPECT_EQ(
        TooltipAt(main->Grid1,
                  main->Grid1->visualRect(main->Grid().index(plain - 1, kVersionColumn)).center()),
        QString());
}

// The child is listed under its unit, its replaced file below it; the restart command of the
// selected unit is in the box to copy; F1 opens the window's help.
TEST_F(ReplacedCodeTest, TheWindowListsTheProcessUnderItsUnitWithTheRestartCommand) {
    ReplaceMappedLibrary();
    LoadFrame();
    ScriptedHelp help;
    QString heading, restart, copied, shownCommand, package;
    bool found = false;
    ModalDriver driver([&](QWidget* w) {
        auto* window = qobject_cast<ReplacedCodeWindow*>(w);
        ASSERT_NE(window, nullptr);
        const QString pid = QString::number(child->pid()) + u' ';
        for (int u = 0; u < window->lstUnits->topLevelItemCount() && !found; ++u) {
            QTreeWidgetItem* unit = window->lstUnits->topLevelItem(u);
            for (int p = 0; p < unit->childCount(); ++p) {
                QTreeWidgetItem* process = unit->child(p);
                if (!process->text(0).startsWith(pid)) continue;
                found = true;
                heading = unit->text(0);
                ASSERT_EQ(process->childCount(), 1);
                EXPECT_EQ(process->child(0)->text(0),
                          QString::fromStdString(library + " (deleted)"));
                package = process->child(0)->text(1);
                restart = unit->data(0, Qt::UserRole).toString();
                window->lstUnits->setCurrentItem(process->child(0));
                shownCommand = window->txtRestart->text();
                EXPECT_EQ(window->cmdCopy->isEnabled(), !restart.isEmpty());
                if (!restart.isEmpty()) QTest::mouseClick(window->cmdCopy, Qt::LeftButton);
                copied = QApplication::clipboard()->text();
                break;
            }
        }
        EXPECT_TRUE(window->lblCount->text().contains(QStringLiteral("replaced code.")));
        QTest::keyClick(window->lstUnits, Qt::Key_F1);
        QTest::mouseClick(window->cmdOkay, Qt::LeftButton);
    });
    main->mnuReplaced->trigger();
    EXPECT_EQ(driver.Handled(), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(package, QStringLiteral("no package"));
    EXPECT_EQ(shownCommand, restart);
    // The heading names the unit and its command, or says to restart by hand.
    if (restart.isEmpty()) {
        EXPECT_TRUE(heading.endsWith(QStringLiteral("by hand"))) << heading.toStdString();
    } else {
        EXPECT_TRUE(heading.endsWith(QStringLiteral(": ") + restart)) << heading.toStdString();
        EXPECT_EQ(copied, restart);
    }
    EXPECT_EQ(help.LastAnchor(), QStringLiteral("ctx85"));
    EXPECT_TRUE(dialogs->Messages().empty());
}

// Before the upgrade libz is as it was; after it, the same path names a new file (replaced, not
// deleted) and libc's old copy runs deleted. The comparison of the two lists shows both marked,
// and the list saved after the upgrade restores with both marks.
TEST_F(ReplacedCodeTest, MarksStayThroughAComparisonASaveAndARestore) {
    source = HookedSource{{{"/usr/lib/libz.so.1", Row("libz.so.1", "/usr/lib/")}}};
    LoadFrame();
    source = HookedSource{{
        {"/usr/lib/libz.so.1", Row("libz.so.1", "/usr/lib/"), true},
        {"/usr/lib/libc.so.6 (deleted)", Row("libc.so.6 (deleted)", "/usr/lib/"), true},
    }};
    Refresh();  // the list before the upgrade becomes list window 1
    ASSERT_EQ(main->BaseRows().size(), 2);

    ModalDriver driver([](QWidget* modal) {
        auto* dialog = qobject_cast<DllLDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->cmdOkay, Qt::LeftButton);
    });
    frame->RunCompare();
    Flush();
    ASSERT_EQ(driver.Handled(), 1);
    auto* comparison = dynamic_cast<DLLList*>(frame->ActiveList());
    ASSERT_NE(comparison, nullptr);
    ASSERT_EQ(comparison->Tag(), kKindCompare);
    GridModel& compared = comparison->Grid();
    ASSERT_EQ(compared.Rows(), 9);
    EXPECT_EQ(compared.TextMatrix(2, 0), QStringLiteral("libc.so.6 (deleted)"));  // added
    EXPECT_EQ(compared.Mark(2), kReplacedMark);
    EXPECT_EQ(compared.TextMatrix(7, 0), QStringLiteral("(1)libz.so.1"));
    EXPECT_EQ(compared.Mark(7), kNoMark);
    EXPECT_EQ(compared.TextMatrix(8, 0), QStringLiteral("(2)libz.so.1"));
    EXPECT_EQ(compared.Mark(8), kReplacedMark);

    const std::string path = temp.File("after.txt");
    Activate(main);
    dialogs->Choose(QString::fromStdString(path));
    frame->cmdtbb_Click(kSaveButton);
    // Kept as last night's list: another time stamp, so that it is not the list open now.
    std::string bytes = Slurp(path);
    const std::string stamp = "05-31-1994 15:11:22";
    ASSERT_NE(bytes.find(stamp), std::string::npos);
    bytes.replace(bytes.find(stamp), stamp.size(), "05-30-1994 02:00:00");
    WriteFile(path, bytes);
    dialogs->Choose(QString::fromStdString(path));
    frame->cmdtbb_Click(kRestoreButton);
    Flush();
    auto* restored = dynamic_cast<DLLList*>(frame->ActiveList());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->BaseRows(), main->BaseRows());
    const int z = RowOf(restored, QStringLiteral("libz.so.1"));
    ASSERT_GT(z, 0);
    EXPECT_EQ(restored->Grid().Mark(z), kReplacedMark);
    EXPECT_EQ(restored->Grid().Mark(RowOf(restored, QStringLiteral("libc.so.6 (deleted)"))),
              kReplacedMark);
    const QModelIndex cell = restored->Grid().index(z - 1, kUsageColumn);
    EXPECT_TRUE(TooltipAt(restored->Grid1, restored->Grid1->visualRect(cell).center())
                    .startsWith(QStringLiteral("Replaced since it was loaded: 1 process")));
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->MessageTexts().join(u'|').toStdString();
}

}  // namespace
}  // namespace kv::test
