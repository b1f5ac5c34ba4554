/*
 * Decides when the caption shows, moves and hides, driven by two inputs: UpdateCaptionState for
 * the control under the pointer, and timer ticks. A tick changes state_ and then runs the same
 * step with current_, so showing after the delay and hiding on leaving both pass through one
 * switch. Clicked and MouseDown only prepare a state that the next step acts on, except that
 * MouseDown also hides the caption itself.
 */
#include "ToolbarCaptions.h"

#include <QObject>
#include <QVariant>

namespace kv {
namespace {

// A null control gives an empty tag, which counts as neither button nor bar.
QString TagOf(const QObject* control) {
    return control ? control->property("Tag").toString() : QString();
}

bool IsButton(const QString& tag) {
    return tag.left(4) == QLatin1String("TBB/");
}

bool IsBar(const QString& tag) {
    return tag.left(4) == QLatin1String("BAR/");
}

}  // namespace

void ToolbarCaptions::StartTimer(int intervalMs) {
    // Remembered so that a later step can restart the timer at the pace last used: 500 ms while
    // waiting, 50 ms once shown.
    interval_ = intervalMs;
    host_.StartTimer(intervalMs);
}

void ToolbarCaptions::UpdateCaptionState(const QObject* control) {
    // Each step begins with the timer stopped; a branch that still needs ticks must start it
    // again.
    host_.StopTimer();
    const QString tag = TagOf(control);
    // Controls are compared by tag, not by address, so two buttons with equal tags count as one.
    const bool sameTag = current_ && TagOf(current_) == tag;
    switch (state_) {
        case CaptionState::kIdle:
            if (IsButton(tag)) {
                StartTimer(kDelayMs);
                current_ = control;
                state_ = CaptionState::kWaiting;
            }
            break;
        case CaptionState::kWaiting:
            // Moving straight to another button only returns to idle; the delay for that button
            // starts with the next step.
            if (!sameTag) {
                current_ = nullptr;
                state_ = CaptionState::kIdle;
            } else {
                StartTimer(interval_);  // every movement on the button starts the delay anew
            }
            break;
        case CaptionState::kDelayOver:
            if (!sameTag) {
                current_ = nullptr;
                state_ = CaptionState::kIdle;
            } else {
                host_.ShowCaptionWindow(control);
                StartTimer(kPollMs);
                state_ = CaptionState::kShown;
            }
            break;
        // Over the bar the caption hides but the state stays kShown, so the next button shows its
        // caption without a new delay. Storing the bar in current_ makes a return to the previous
        // button count as a change.
        case CaptionState::kShown:
            if (IsButton(tag) && !sameTag) {
                current_ = control;
                host_.ShowCaptionWindow(control);
            } else if (IsBar(tag)) {
                host_.HideCaptionWindow();
                current_ = control;
            }
            StartTimer(interval_);
            break;
        case CaptionState::kClicked:
            host_.HideCaptionWindow();
            state_ = CaptionState::kAfterClick;
            break;
        // Holds the caption back while the pointer stays on the clicked button; current_ still
        // names the control from before the click.
        case CaptionState::kAfterClick:
            if (!sameTag) state_ = CaptionState::kIdle;
            break;
        case CaptionState::kHideRequest:
            host_.HideCaptionWindow();
            state_ = CaptionState::kIdle;
            break;
    }
}

void ToolbarCaptions::tmrHelp_Timer() {
    // Tested first, so a delay that ends after the pointer has left the toolbar hides instead of
    // showing.
    if (!CursorIsOver(toolbar_)) state_ = CaptionState::kHideRequest;
    if (state_ == CaptionState::kWaiting) {
        state_ = CaptionState::kDelayOver;
        // Passing current_ makes the tags match, so this step shows the caption and goes on to
        // kShown.
        UpdateCaptionState(current_);
    } else if (state_ == CaptionState::kHideRequest) {
        UpdateCaptionState(current_);
    }
}

void ToolbarCaptions::Clicked() {
    state_ = CaptionState::kClicked;
}

// The caption could otherwise stay over whatever the click opens until the timer's next tick, or
// for good when the press was quicker than a tick.
void ToolbarCaptions::MouseDown() {
    state_ = CaptionState::kHideRequest;
    host_.HideCaptionWindow();
}

bool ToolbarCaptions::CursorIsOver(const QObject* control) const {
    const ScreenRect r = host_.WindowRect(control);
    const QPoint p = host_.CursorPos();
    const bool outside = p.x() < r.left || p.x() > r.right || p.y() < r.top || p.y() > r.bottom;
    return !outside;
}

}  // namespace kv
