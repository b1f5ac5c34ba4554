/*
 * Reads the pointer and window rectangles in screen coordinates and shows windows without
 * activating them.
 */
#include "WindowPos.h"

#include <QCursor>
#include <QWidget>

namespace kv {

QPoint GetCursorPos() {
    return QCursor::pos();
}

ScreenRect GetWindowRect(const QWidget* window) {
    if (!window) return {};
    const QRect r = window->isWindow() ? window->frameGeometry()
                                       : QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    // Computed from the width because QRect::right() is left + width - 1: left 10 and width 5 give
    // right 15, not 14.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void ShowWindowNoActivate(QWidget* window, const QRect& r) {
    if (!window) return;
    // Must be set before show(), which consults it.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setGeometry(r);
    window->show();
    window->raise();
}

}  // namespace kv
