// The toolbar caption state machine under a script: a toolbar of three buttons on a panel, a
// pointer the script moves, a clock the script advances (the timer ticks when its interval is
// over), and a caption window that records what it shows. Each scenario is a sequence of events
// with the state, the current control, the timer and the caption expected after each.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <array>
#include <string>
#include <vector>

#include "ToolbarCaptions.h"

namespace kv {
namespace {

constexpr int kOff = 0;        // timer stopped
constexpr int kAny = -1;       // not checked
const char* const kNone = "";  // no current control

class ScriptedToolbar : public CaptionHost {
public:
    ScriptedToolbar() {
        panel.setObjectName("bar");
        panel.setProperty("Tag", "BAR/");
        const std::array<const char*, 3> texts = {"Save list to file", "Print list",
                                                  "Refresh list"};
        for (int i = 0; i < 3; ++i) {
            buttons[i].setObjectName(QStringLiteral("b%1").arg(i));
            buttons[i].setProperty("Tag", QStringLiteral("TBB/") + texts[i]);
        }
    }

    // Screen rectangles: the panel 0..600 x 0..36, buttons 27 pixels square, 30 apart.
    ScreenRect WindowRect(const QObject* control) const override {
        if (control == &panel) return {0, 0, 600, 36};
        for (int i = 0; i < 3; ++i) {
            if (control == &buttons[i]) return {10 + 30 * i, 4, 37 + 30 * i, 31};
        }
        return {};
    }
    QPoint CursorPos() const override { return pointer; }
    void StartTimer(int intervalMs) override {
        interval = intervalMs;
        due = now + intervalMs;
    }
    void StopTimer() override { interval = kOff; }
    void ShowCaptionWindow(const QObject* control) override {
        caption = control->property("Tag").toString().mid(4);
        ++shows;
    }
    void HideCaptionWindow() override { caption.clear(); }

    // The pointer moves to p: the control under it (a button, else the panel) gets the move;
    // off the toolbar nothing does.
    void MoveTo(QPoint p) {
        pointer = p;
        for (const QObject& button : buttons) {
            const ScreenRect r = WindowRect(&button);
            if (p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom) {
                captions.UpdateCaptionState(&button);
                return;
            }
        }
        if (p.x() >= 0 && p.x() < 600 && p.y() >= 0 && p.y() < 36)
            captions.UpdateCaptionState(&panel);
    }

    void Wait(int ms) {
        const int end = now + ms;
        while (interval != kOff && due <= end) {
            now = due;
            due = now + interval;
            captions.tmrHelp_Timer();
        }
        now = end;
    }

    QObject panel;
    std::array<QObject, 3> buttons;
    QPoint pointer{300, 300};
    int now = 0;
    int interval = kOff;
    int due = 0;
    QString caption;  // empty: hidden
    int shows = 0;
    ToolbarCaptions captions{*this, &panel};
};

// Points on the buttons and the panel, and one off the toolbar.
QPoint OnButton(int i, int dx = 0) {
    return {20 + 30 * i + dx, 15};
}
const QPoint kOnPanel{300, 15};
const QPoint kOffToolbar{300, 200};

enum class Act { Move, Wait, Down, Click };
using enum CaptionState;

struct Step {
    Act act;
    QPoint at;  // Move
    int ms;     // Wait
    CaptionState state;
    const char* current;
    int timer;  // expected interval, kOff or kAny
    const char* caption;
};

Step Move(QPoint at, CaptionState state, const char* current, int timer, const char* caption) {
    return {Act::Move, at, 0, state, current, timer, caption};
}
Step Wait(int ms, CaptionState state, const char* current, int timer, const char* caption) {
    return {Act::Wait, {}, ms, state, current, timer, caption};
}
Step Down(CaptionState state, const char* current, int timer, const char* caption) {
    return {Act::Down, {}, 0, state, current, timer, caption};
}
Step Click(CaptionState state, const char* current, int timer, const char* caption) {
    return {Act::Click, {}, 0, state, current, timer, caption};
}

void RunSteps(const std::vector<Step>& steps) {
    ScriptedToolbar bar;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        switch (s.act) {
            case Act::Move:
                bar.MoveTo(s.at);
                break;
            case Act::Wait:
                bar.Wait(s.ms);
                break;
            case Act::Down:
                bar.captions.MouseDown();
                break;
            case Act::Click:
                bar.captions.Clicked();
                break;
        }
        SCOPED_TRACE("step " + std::to_string(i + 1));
        EXPECT_EQ(bar.captions.State(), s.state);
        const QObject* current = bar.captions.Current();
        EXPECT_EQ(current ? current->objectName().toStdString() : std::string(), s.current);
        if (s.timer != kAny) {
            EXPECT_EQ(bar.interval, s.timer);
        }
        EXPECT_EQ(bar.caption.toStdString(), s.caption);
    }
}

const char* const kSave = "Save list to file";
const char* const kPrint = "Print list";
const char* const kRefresh = "Refresh list";

TEST(ToolbarCaptions, RestingHalfASecondOnAButtonShowsItsCaption) {
    RunSteps({
        Move(OnButton(0), kWaiting, "b0", 500, ""), Wait(499, kWaiting, "b0", 500, ""),
        Wait(1, kShown, "b0", 50, kSave), Wait(1000, kShown, "b0", 50, kSave),
        Move(OnButton(0, 3), kShown, "b0", 50,
             kSave),  // moving on the shown button changes nothing
    });
}

TEST(ToolbarCaptions, MovingOnAButtonStartsTheDelayAnewSoAMovingPointerShowsNothing) {
    std::vector<Step> steps = {Move(OnButton(1), kWaiting, "b1", 500, "")};
    for (int dx = 1; dx <= 6; ++dx) {
        steps.push_back(Wait(450, kWaiting, "b1", 500, ""));
        steps.push_back(Move(OnButton(1, dx), kWaiting, "b1", 500, ""));
    }
    steps.push_back(Wait(499, kWaiting, "b1", 500, ""));
    steps.push_back(Wait(1, kShown, "b1", 50, kPrint));
    RunSteps(steps);
}

TEST(ToolbarCaptions, TheNeighbouringButtonReplacesTheCaptionAtOnce) {
    RunSteps({
        Move(OnButton(0), kWaiting, "b0", 500, ""),
        Wait(500, kShown, "b0", 50, kSave),
        Move(OnButton(1), kShown, "b1", 50, kPrint),
        Move(OnButton(2), kShown, "b2", 50, kRefresh),
    });
}

TEST(ToolbarCaptions, TheBarePanelHidesAndTheNextButtonShowsAtOnce) {
    RunSteps({
        Move(OnButton(0), kWaiting, "b0", 500, ""),
        Wait(500, kShown, "b0", 50, kSave),
        Move(kOnPanel, kShown, "bar", 50, ""),
        Wait(1000, kShown, "bar", 50, ""),
        Move(OnButton(2), kShown, "b2", 50, kRefresh),
        Move(kOnPanel, kShown, "bar", 50, ""),
        Move(OnButton(0), kShown, "b0", 50, kSave),
    });
}

TEST(ToolbarCaptions, LeavingTheToolbarHidesWithinOneTick) {
    RunSteps({
        Move(OnButton(1), kWaiting, "b1", 500, ""),
        Wait(500, kShown, "b1", 50, kPrint),
        Move(kOffToolbar, kShown, "b1", 50, kPrint),  // no control of the toolbar hears this move
        Wait(50, kIdle, "b1", kOff, ""),
        Wait(2000, kIdle, "b1", kOff, ""),
        // Back on the toolbar, the delay applies again.
        Move(OnButton(2), kWaiting, "b2", 500, ""),
        Wait(500, kShown, "b2", 50, kRefresh),
    });
}

TEST(ToolbarCaptions, LeavingTheToolbarBeforeTheDelayShowsNothing) {
    RunSteps({
        Move(OnButton(0), kWaiting, "b0", 500, ""),
        Move(kOffToolbar, kWaiting, "b0", 500, ""),
        Wait(500, kIdle, "b0", kOff, ""),
        // From a button onto the panel before the delay: the wait ends.
        Move(OnButton(1), kWaiting, "b1", 500, ""),
        Wait(300, kWaiting, "b1", 500, ""),
        Move(kOnPanel, kIdle, kNone, kOff, ""),
        Wait(1000, kIdle, kNone, kOff, ""),
    });
}

TEST(ToolbarCaptions, PressingHidesAndAfterAClickTheCaptionReturnsOnlyAfterAnotherControl) {
    RunSteps({
        Move(OnButton(0), kWaiting, "b0", 500, ""),
        Wait(500, kShown, "b0", 50, kSave),
        Down(kHideRequest, "b0", kAny, ""),  // hidden at once, before the timer's next tick
        Click(kClicked, "b0", kAny, ""),
        Wait(50, kClicked, "b0", 50, ""),
        Move(OnButton(0, 2), kAfterClick, "b0", kOff, ""),
        Wait(2000, kAfterClick, "b0", kOff, ""),
        Move(OnButton(0, 4), kAfterClick, "b0", kOff, ""),
        Move(kOnPanel, kIdle, "b0", kOff, ""),
        Move(OnButton(0), kWaiting, "b0", 500, ""),
        Wait(500, kShown, "b0", 50, kSave),
    });
    // The press held longer than a tick: the tick finishes the hiding.
    RunSteps({
        Move(OnButton(2), kWaiting, "b2", 500, ""),
        Wait(500, kShown, "b2", 50, kRefresh),
        Down(kHideRequest, "b2", 50, ""),
        Wait(50, kIdle, "b2", kOff, ""),
        Click(kClicked, "b2", kOff, ""),
        Move(OnButton(1), kAfterClick, "b2", kOff, ""),
        Move(OnButton(1, 1), kIdle, "b2", kOff, ""),
        Move(OnButton(1, 2), kWaiting, "b1", 500, ""),
        Wait(500, kShown, "b1", 50, kPrint),
    });
}

TEST(ToolbarCaptions, CursorIsOverIncludesTheEdges) {
    ScriptedToolbar bar;
    const QObject* button = &bar.buttons[0];  // 10..37 x 4..31
    const struct {
        QPoint at;
        bool over;
    } cases[] = {
        {{10, 4}, true},   {{37, 31}, true}, {{9, 15}, false},
        {{38, 15}, false}, {{20, 3}, false}, {{20, 32}, false},
    };
    for (const auto& c : cases) {
        bar.pointer = c.at;
        EXPECT_EQ(bar.captions.CursorIsOver(button), c.over) << c.at.x() << "," << c.at.y();
    }
}

}  // namespace
}  // namespace kv
