#pragma once
// The toolbar's captions: when the pointer rests half a second on a toolbar button, a small
// caption with the button's text appears below the pointer; it follows from button to button at
// once while the pointer stays on the toolbar, and goes when the pointer leaves the toolbar or a
// button is pressed.
//
// The controls carry their caption in their "Tag" property: "TBB/" and the caption for a button,
// "BAR/" alone for the toolbar panel. Only the first four characters decide the kind.
//
// This is the state machine alone, over a host that gives it the pointer, the controls'
// rectangles, a timer and the caption window; the frame is the host on screen, a test a script.
#include <QPoint>

#include "WindowPos.h"

class QObject;

namespace kv {

class CaptionHost {
public:
    virtual ~CaptionHost() = default;
    virtual QPoint CursorPos() const = 0;
    virtual ScreenRect WindowRect(const QObject* control) const = 0;
    // The timer tmrHelp: started (its count begins anew) with an interval, or stopped. Each tick
    // calls ToolbarCaptions::tmrHelp_Timer.
    virtual void StartTimer(int intervalMs) = 0;
    virtual void StopTimer() = 0;
    virtual void ShowCaptionWindow(const QObject* control) = 0;
    virtual void HideCaptionWindow() = 0;
};

enum class CaptionState {
    kIdle,         // no caption, no control
    kWaiting,      // pointer on a button, waiting for the delay
    kDelayOver,    // delay over (set by the timer)
    kShown,        // caption shown; the timer polls the pointer
    kClicked,      // a button was clicked
    kAfterClick,   // caption hidden after a click; waiting for another control
    kHideRequest,  // pointer left the toolbar, or a mouse button went down on a button
};

class ToolbarCaptions {
public:
    static constexpr int kDelayMs = 500;
    static constexpr int kPollMs = 50;

    ToolbarCaptions(CaptionHost& host, const QObject* toolbar) : host_(host), toolbar_(toolbar) {}

    // One step, with the control under the pointer.
    void UpdateCaptionState(const QObject* control);
    void tmrHelp_Timer();
    // A button was clicked.
    void Clicked();
    // A mouse button went down on a button: the caption goes at once.
    void MouseDown();
    // The pointer is inside the control's rectangle, edges included.
    bool CursorIsOver(const QObject* control) const;

    CaptionState State() const { return state_; }
    const QObject* Current() const { return current_; }

private:
    void StartTimer(int intervalMs);

    CaptionHost& host_;
    const QObject* toolbar_;
    CaptionState state_ = CaptionState::kIdle;
    const QObject* current_ = nullptr;
    int interval_ = kDelayMs;
};

}  // namespace kv
