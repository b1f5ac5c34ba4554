#pragma once
// Processing pending events and sending keystrokes to the program's own widgets.
#include <Qt>

class QWidget;

namespace kv {

// Runs every pending event (posted events, timers that are due, deferred deletes stay queued).
void DoEvents();

// Posts a key press and release for key (a Qt::Key) to target, with its text for printable keys
// (a space is " "). With wait the events are processed before the call returns.
void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool wait = false);

}  // namespace kv
