#pragma once
// A running frame over a fixture walk: the frame loaded as the program loads it, the current
// list built from a fixed set of modules, a settable clock for the time stamps, scripted message
// boxes and file dialogs, and the list windows' factory installed. Shared by the frame and the
// list window tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolTip>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "ColumnFit.h"
#include "DLLList.h"
#include "DLLMDI.h"
#include "DLLMain.h"
#include "GridModel.h"
#include "GridView.h"
#include "HandOff.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "ModuleSource.h"
#include "RestoreCommand.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"

namespace kv::test {

// The fixture walk; a hook may run inside a walk (events that arrive while a list is built).
class HookedSource : public FixtureModuleSource {
public:
    using FixtureModuleSource::FixtureModuleSource;
    bool First() override {
        if (onFirst) onFirst();
        return FixtureModuleSource::First();
    }
    std::function<void()> onFirst;
};

inline std::string Row(const std::string& name, const std::string& dir) {
    return name + "\t" + dir + "\t 0001\t0012345\t05/31/1994\t03:10p";
}

// The directory of the version fixtures, ending in "/".
inline std::string VersionDir() {
    return std::string(KELVANE_TEST_DATA) + "/version/";
}

// Twelve modules, given out of order; "one_lang32.dll" is a real file with a version resource.
inline std::vector<FixtureModuleSource::Module> FixtureModules() {
    const std::vector<std::pair<std::string, std::string>> modules = {
        {"USER.EXE", "/win/"},   {"GDI.EXE", "/win/"},     {"KERNEL.EXE", "/win/"},
        {"SHELL.DLL", "/win/"},  {"commdlg.dll", "/win/"}, {"VGA.DRV", "/win/"},
        {"SYSTEM.FON", "/win/"}, {"THREED.VBX", "/win/"},  {"libc.so.6", "/usr/lib/"},
        {"bash", "/usr/bin/"},   {"VGA.3GR", "/win/"},     {"one_lang32.dll", VersionDir()},
    };
    std::vector<FixtureModuleSource::Module> out;
    for (const auto& [name, dir] : modules) out.push_back({dir + name, Row(name, dir)});
    return out;
}

inline constexpr int kFixtureCount = 12;

// The tooltip the grid shows for a cell, or empty when it shows none.
inline QString TooltipAt(GridView* view, QPoint at) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("qtooltip_label")) top->hide();
    }
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The colour the grid paints at a cell's top left corner, inside the margin before its text.
inline QColor GroundOf(GridView* view, const QModelIndex& cell) {
    const QPoint corner = view->visualRect(cell).topLeft() + QPoint(1, 1);
    return view->viewport()->grab().toImage().pixelColor(corner);
}

class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        ResetListRegistry();
        ForgetDraggedWidths();
        InstallListWindowFactory();
        NextTop = NextLeft = 0;
        GridClicked = false;
        PendingPath.clear();
        now = kv::test::LocalMoment(1994, 5, 31, 15, 10, 22);
        SetClockSource([this] { return now; });
        // The splash's two seconds pass in a few rounds of its wait.
        SetTimerSource([this] { return splashTimer += 0.5; });
        SetCurrentListSource(&source);
        dialogs = std::make_unique<ScriptedDialogs>();
        frame = std::make_unique<DLLMDI>();
        InstallListCommands(*frame);
        frame->SetQuitHandler([this] { ++quits; });
        if (loadFrame) LoadFrame();
    }

    void LoadFrame() {
        frame->MDIForm_Load();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        main = CurrentList();
        ASSERT_NE(main, nullptr);
        Activate(main);
    }

    void TearDown() override {
        frame.reset();
        QApplication::processEvents();
        SetCurrentListSource(nullptr);
        ResetListRegistry();
        SetClockSource({});
        SetTimerSource({});
        if (dialogs) {
            EXPECT_TRUE(dialogs->Unexpected().isEmpty())
                << dialogs->Unexpected().join(QStringLiteral("; ")).toStdString();
        }
        dialogs.reset();
    }

    void Activate(ListForm* form) {
        frame->MdiArea()->setActiveSubWindow(form->SubWindow());
        QApplication::processEvents();
    }

    // Runs what is pending, including the deletion of closed windows.
    static void Flush() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A refresh one minute after the last build.
    void Refresh() {
        now += 60;
        frame->cmdtbb_Click(kRefreshButton);
        QApplication::processEvents();
    }

    // The current list window (null until the frame made it).
    static DLLMain* CurrentList() { return dynamic_cast<DLLMain*>(MainList()); }

    // The list window at registry position n.
    static DLLList* Registered(int n) { return dynamic_cast<DLLList*>(RegisteredList(n)); }

    QPoint CellCentre(ListForm* form, int dataRow) const {
        return form->Grid1->visualRect(form->Grid().index(dataRow - 1, 0)).center();
    }
    void ClickRow(ListForm* form, int dataRow) {
        QTest::mouseClick(form->Grid1->viewport(), Qt::LeftButton, {}, CellCentre(form, dataRow));
    }
    void DoubleClickRow(ListForm* form, int dataRow) {
        QTest::mouseDClick(form->Grid1->viewport(), Qt::LeftButton, {}, CellCentre(form, dataRow));
    }

    // The data row that holds name (in directory, when one is given), 0 when none.
    static int RowOf(ListForm* form, const QString& name, const QString& directory = {}) {
        for (int r = 1; r < form->Grid().Rows(); ++r) {
            if (form->Grid().TextMatrix(r, 0) != name) continue;
            if (directory.isEmpty() || form->Grid().TextMatrix(r, 1) == directory) return r;
        }
        return 0;
    }

    bool loadFrame = true;
    time_t now = 0;
    double splashTimer = 0;
    int quits = 0;
    HookedSource source{FixtureModules()};
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<DLLMDI> frame;
    DLLMain* main = nullptr;
};

}  // namespace kv::test
