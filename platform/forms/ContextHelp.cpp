/*
 * F1 presses are caught by an application-wide event filter and turned into a call for the help
 * file. The filter passes the widget that got the key to ShowContextHelp, which asks
 * CurrentContext for a number and opens that topic, or the contents for 0. Numbers are stored as a
 * dynamic property on the objects themselves, so an unset property and 0 mean the same: look
 * further out.
 */
#include "ContextHelp.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "Events.h"
#include "FormUtil.h"
#include "Help.h"

namespace kv {

void SetHelpContext(QObject* object, int context) {
    object->setProperty("helpContext", context);
}

int HelpContext(const QObject* object) {
    return object->property("helpContext").toInt();
}

namespace {

// A highlighted item's own context, else its menu's.
int MenuContext(const QMenu* menu) {
    if (!menu) return 0;
    if (const QAction* item = menu->activeAction()) {
        if (const int own = HelpContext(item)) return own;
    }
    return HelpContext(menu);
}

// The first context on the way from the widget up to its window.
int ContextAbove(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        if (const int context = HelpContext(widget)) return context;
        // Stops at the window, so a dialog without a context does not take that of the parent
        // behind it.
        if (widget->isWindow()) break;
    }
    return 0;
}

}  // namespace

ContextHelp::ContextHelp(QWidget* owner, std::function<QWidget*()> activeForm)
    : QObject(owner), owner_(owner), activeForm_(std::move(activeForm)) {
    qApp->installEventFilter(this);
}

ContextHelp::~ContextHelp() {
    qApp->removeEventFilter(this);
}

int ContextHelp::CurrentContext(const QWidget* receiver) const {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        if (const int context = MenuContext(menu)) return context;
    }
    QWidget* focus = QApplication::focusWidget();
    // The menu bar walked with the keyboard: the highlighted menu.
    if (auto* bar = qobject_cast<QMenuBar*>(focus)) {
        if (const QAction* title = bar->activeAction()) {
            if (const int context = MenuContext(title->menu())) return context;
        }
    }
    if (const int context = ContextAbove(receiver)) return context;
    if (const int context = ContextAbove(focus)) return context;
    QWidget* active = QApplication::activeWindow();
    // Another active window, such as a dialog, settles the matter even with 0, so the active form
    // behind it is not consulted.
    if (active && active != owner_) return ContextAbove(active);
    return activeForm_ ? ContextAbove(activeForm_()) : 0;
}

void ContextHelp::ShowContextHelp(const QWidget* receiver) {
    // Read before the popups close, because the highlighted menu item is part of the answer.
    const int context = CurrentContext(receiver);
    while (QWidget* popup = QApplication::activePopupWidget()) {
        // A popup that refuses to close would otherwise keep this loop running forever.
        if (!popup->close()) break;
    }
    if (context != 0) {
        WinHelp(owner_, HelpFile(), HELP_CONTEXT, context);
    } else {
        WinHelp(owner_, HelpFile(), HELP_CONTENTS, 0);
    }
}

bool ContextHelp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // A watched object that is no widget casts to null, and the search then starts from
            // the popup or the focus.
            ShowContextHelp(qobject_cast<const QWidget*>(watched));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SendHelpKey() {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) target = FrameWindow();
    SendKey(target, Qt::Key_F1);
}

}  // namespace kv
