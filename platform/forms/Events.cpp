/*
 * Key presses are imitated by posting events to the target's queue, which run later unless the
 * caller waits.
 */
#include "Events.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kv {

void DoEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, bool wait) {
    if (!target) return;
    QString text;
    // In this range key codes equal character codes: 0x41 gives "a", or "A" with Shift; Ctrl or
    // Alt leaves the text empty.
    if (key >= 0x20 && key <= 0x7E && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c(key);
        text = (modifiers & Qt::ShiftModifier) ? QString(c) : QString(c).toLower();
    }
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
    if (wait) DoEvents();
}

}  // namespace kv
