// The start-up routine in this process: the autoload of the command line before any window, the
// interactive start with its splash, the autoload start's first restore, and the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <deque>
#include <optional>

#include "Clock.h"
#include "DLLMDI.h"
#include "DLLMain.h"
#include "DllLogo.h"
#include "FormUtil.h"
#include "Help.h"
#include "KELVANEA.h"
#include "ListRegistry.h"
#include "MessageBox.h"
#include "ModalDriver.h"
#include "ModuleSource.h"
#include "ScriptedDialogs.h"
#include "Startup.h"
#include "SystemInfo.h"
#include "TestSupport.h"

namespace kv::test {
namespace {

TEST(CommandLine, TheArgumentsAreOnePath) {
    const char* none[] = {"kelvane"};
    const char* one[] = {"kelvane", "/tmp/load list.txt"};
    const char* several[] = {"kelvane", "/tmp/load", "list.txt", "now"};
    EXPECT_EQ(CommandLineText(1, none), "");
    EXPECT_EQ(CommandLineText(2, one), "/tmp/load list.txt");
    EXPECT_EQ(CommandLineText(4, several), "/tmp/load list.txt now");
}

class MainTest : public testing::Test {
protected:
    void SetUp() override { SetCurrentListSource(&source_); }
    void TearDown() override {
        frame_.reset();
        QApplication::processEvents();
        SetCurrentListSource(nullptr);
        SetTimerSource({});
        ResetListRegistry();
        EXPECT_TRUE(dialogs_.Unexpected().isEmpty())
            << dialogs_.Unexpected().join(QStringLiteral("; ")).toStdString();
    }
    static DLLMain* CurrentList() { return dynamic_cast<DLLMain*>(MainList()); }
    static DllLogo* Splash() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* logo = qobject_cast<DllLogo*>(w); logo && logo->isVisible()) return logo;
        }
        return nullptr;
    }

    FixtureModuleSource source_{
        {{"/usr/bin/bash", "bash\t/usr/bin/\t 0001\t0012345\t05/31/1994\t03:10p"}}};
    ScriptedDialogs dialogs_;
    std::unique_ptr<DLLMDI> frame_;
};

// While the splash is up, the frame is maximised, its menus and toolbar are off and the current
// list does not exist yet; two seconds later the splash is gone and the list is there.
TEST_F(MainTest, AnInteractiveStartShowsTheSplashForTwoSeconds) {
    struct Seen {
        double timer;
        bool splash, list, toolbar, menus;
    };
    std::vector<Seen> seen;
    double timer = 100;
    DLLMDI* frame = nullptr;
    SetTimerSource([&] {
        frame = dynamic_cast<DLLMDI*>(FrameWindow());
        bool menus = false;
        for (QAction* a : frame->menuBar()->actions()) menus = menus || a->isEnabled();
        seen.push_back({timer, Splash() != nullptr, CurrentList() != nullptr,
                        frame->pnlTool->isEnabled(), menus});
        return timer += 0.25;
    });
    frame_ = Main("");
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.splash && !s.list && !s.toolbar && !s.menus) << s.timer;
    }
    // The first reading starts the wait, and the last is the first two seconds after it.
    EXPECT_EQ(seen.front().timer, 100);
    EXPECT_EQ(seen.back().timer, 102);
    EXPECT_EQ(Splash(), nullptr);
    ASSERT_NE(CurrentList(), nullptr);
    EXPECT_TRUE(frame_->pnlTool->isEnabled());
    EXPECT_TRUE(frame_->windowState() & Qt::WindowMaximized);
    for (QAction* a : frame_->menuBar()->actions()) EXPECT_TRUE(a->isEnabled());
}

// The darkest grey level in a widget's picture as it is drawn now.
int DarkestGrey(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// The toolbar is off while the splash is up, but it still reads: its captions are drawn in the
// darker grey of disabled text, not in a grey the panel's own grey swallows, and the small
// switch box stays as grey as the panel.
TEST_F(MainTest, TheToolbarStaysLegibleWhileTheSplashIsUp) {
    struct Seen {
        int show = 255, boxes = 0, switchDarkest = 0, switchLightest = 255;
    };
    std::optional<Seen> seen;
    double timer = 0;
    SetTimerSource([&]() -> double {
        auto* frame = dynamic_cast<DLLMDI*>(FrameWindow());
        if (!seen && Splash() && !frame->pnlTool->isEnabled()) {
            Seen s;
            s.show = DarkestGrey(frame->lblShow);
            for (QCheckBox* box : frame->chkShowMod)
                if (DarkestGrey(box) < 0x90) ++s.boxes;
            const QImage sw = frame->txtcmmt->grab().toImage();
            for (int y = 0; y < sw.height(); ++y)
                for (int x = 0; x < sw.width(); ++x) {
                    s.switchDarkest = std::max(s.switchDarkest, qGray(sw.pixel(x, y)));
                    s.switchLightest = std::min(s.switchLightest, qGray(sw.pixel(x, y)));
                }
            seen = s;
        }
        return timer += 0.5;
    });
    frame_ = Main("");
    ASSERT_TRUE(seen.has_value());
    EXPECT_LT(seen->show, 0x90);
    EXPECT_EQ(seen->boxes, 6);
    EXPECT_EQ(seen->switchDarkest, 0xC0);
    EXPECT_EQ(seen->switchLightest, 0xC0);
}

// The timer starts again at midnight; the wait still ends two seconds after it began.
TEST(SplashWait, SurvivesMidnight) {
    EXPECT_DOUBLE_EQ(TimerElapsed(86399.0, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(TimerElapsed(10.0, 12.5), 2.5);
    std::deque<double> readings{86398.9, 86399.6, 0.2, 0.8, 1.0, 5.0};
    int reads = 0;
    SetTimerSource([&] {
        ++reads;
        const double t = readings.front();
        if (readings.size() > 1) readings.pop_front();
        return t;
    });
    WaitProcessingEvents(2);
    SetTimerSource({});
    EXPECT_EQ(reads, 5);  // 86398.9 to 1.0 is 2.1 seconds
}

// Started with a list file: no splash and no list until the frame is restored, then one list,
// however often it is restored again.
TEST_F(MainTest, AnAutoloadStartMakesTheListOnTheFirstRestoreOnly) {
    TempDir dir;
    const std::string list = dir.File("loadlist.txt");
    WriteFile(list, "; nothing to load\r\n");
    int timerReads = 0;
    SetTimerSource([&] { return ++timerReads; });
    frame_ = Main(list);
    QApplication::processEvents();
    EXPECT_EQ(timerReads, 0);
    EXPECT_TRUE(frame_->isMinimized());
    EXPECT_EQ(CurrentList(), nullptr);
    frame_->showNormal();
    QApplication::processEvents();
    DLLMain* created = CurrentList();
    ASSERT_NE(created, nullptr);
    for (int i = 0; i < 2; ++i) {
        frame_->showMinimized();
        QApplication::processEvents();
        frame_->showNormal();
        QApplication::processEvents();
    }
    EXPECT_EQ(CurrentList(), created);
    EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(timerReads, 0);
}

// The About box from the frame's Help menu: the version, the notice, and the figures of the
// system as it opened.
TEST_F(MainTest, TheAboutBoxShowsTheVersionAndTheSystemsFigures) {
    TempDir proc;
    WriteFile(proc.File("meminfo"), "MemTotal: 16000000 kB\nMemAvailable: 8123456 kB\n");
    WriteFile(proc.File("sys/fs/file-nr"), "2500\t500\t10000\n");
    WriteFile(proc.File("sys/kernel/pid_max"), "32768\n");
    WriteFile(proc.File("loadavg"), "0.52 0.58 0.59 2/16384 401234\n");
    SetSystemInfoRoot(proc.path());
    // An installed program's help file lies in its data folder, not beside the program.
    const QString installedHelp = QStringLiteral("/usr/share/kelvane/KELVANE.HLP");
    SetHelpFile(installedHelp);
    frame_ = std::make_unique<DLLMDI>();
    frame_->show();
    bool seen = false;
    ModalDriver driver([&](QWidget* modal) {
        auto* box = qobject_cast<KELVANEA*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("About Kelvane"));
        EXPECT_EQ(box->Label1->text(), QStringLiteral("Kelvane"));
        EXPECT_EQ(box->Label2->text(), QStringLiteral("Version 3.0.0.3"));
        EXPECT_EQ(box->lblNotice->text(),
                  QStringLiteral("Copyright \u00A9 2026 The Kelvane developers"));
        EXPECT_EQ(box->lblHelp->text(), QStringLiteral("Help: ") + installedHelp);
        EXPECT_EQ(box->lblMode->text(), QStringLiteral("Enhanced Mode"));
        EXPECT_EQ(box->lblMemory->text(), QStringLiteral(" 8318418 KB Free"));
        EXPECT_EQ(box->lblResources->text(), QStringLiteral(" 50% Free"));
        box->cmdOkay->click();
        EXPECT_FALSE(box->isVisible());
    });
    QMenu* help = nullptr;
    for (QAction* a : frame_->menuBar()->actions()) {
        if (a->text() == QStringLiteral("&Help")) help = a->menu();
    }
    ASSERT_NE(help, nullptr);
    help->actions().constLast()->trigger();
    SetSystemInfoRoot("/proc");
    SetHelpFile(QString());
    EXPECT_TRUE(seen);
}

TEST(AboutBox, FiguresAndFittingOnTheScreen) {
    EXPECT_EQ(ModeText(WF_ENHANCED | WF_STANDARD), QStringLiteral("Enhanced Mode"));
    EXPECT_EQ(ModeText(WF_STANDARD), QStringLiteral("Standard Mode"));
    EXPECT_EQ(ModeText(0), QStringLiteral("Mode"));
    EXPECT_EQ(MemoryText(999), QStringLiteral(" 0 KB Free"));
    EXPECT_EQ(MemoryText(8318418944ull), QStringLiteral(" 8318418 KB Free"));
    const QSize screen(1600, 1000);
    EXPECT_EQ(FitOnScreen(QRect(100, 100, 400, 300), screen), QPoint(100, 100));
    EXPECT_EQ(FitOnScreen(QRect(100, 800, 400, 300), screen), QPoint(100, 700));
    EXPECT_EQ(FitOnScreen(QRect(1300, 100, 400, 300), screen), QPoint(1200, 100));
    EXPECT_EQ(FitOnScreen(QRect(1500, 900, 400, 300), screen), QPoint(1200, 700));
}

// The autoload tells what failed; then the frame waits minimised and empty.
TEST_F(MainTest, AnAutoloadStartTellsItsMessagesThenWaitsMinimised) {
    TempDir dir;
    const std::string list = dir.File("loadlist.txt");
    WriteFile(list, dir.File("libnone.so") + "\r\n");
    dialogs_.Answer(IDOK).Answer(IDOK);
    frame_ = Main(list);
    frame_ = Main("several words as one path");
    ASSERT_EQ(dialogs_.Messages().size(), 2u);
    EXPECT_EQ(dialogs_.Messages()[0].text,
              QString::fromStdString("Could not find " + dir.File("libnone.so")));
    EXPECT_EQ(dialogs_.Messages()[1].text,
              QStringLiteral("Could not find input file several words as one path"));
    EXPECT_EQ(dialogs_.Messages()[1].title, QStringLiteral("Kelvane"));
    EXPECT_TRUE(frame_->isMinimized());
    EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
    // The help file is the one beside the program.
    EXPECT_EQ(HelpFile(), QCoreApplication::applicationDirPath() + QStringLiteral("/KELVANE.HLP"));
}

// A failed load before the last line asks with Yes and No and the exclamation icon.
TEST_F(MainTest, TheAbortQuestionIsAYesNoBoxWithTheExclamationIcon) {
    TempDir dir;
    const std::string list = dir.File("loadlist.txt");
    WriteFile(dir.File("notes.txt"), "text");
    WriteFile(list, dir.File("notes.txt") + "\r\n; more to come\r\n");
    dialogs_.Answer(IDYES);
    frame_ = Main(list);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].flags, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_TRUE(dialogs_.Messages()[0].text.startsWith(
        QString::fromStdString("Error loading " + dir.File("notes.txt") +
                               ". LoadLibrary call returned 11. Abort loading files?\n")));
}

}  // namespace
}  // namespace kv::test
