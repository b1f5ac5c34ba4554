#pragma once
// The pointer and window placement in screen pixels, as the windowing system gives them.
#include <QPoint>
#include <QRect>

class QWidget;

namespace kv {

// A window's rectangle on the screen; right and bottom lie one pixel past its last column and
// row.
struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The mouse pointer's position on the screen.
QPoint GetCursorPos();

// The screen rectangle of a window or of a control inside one (a window's with its frame).
ScreenRect GetWindowRect(const QWidget* window);

// Places a top-level window at r (screen pixels, outer size) above the other windows and shows
// it, without activating it or taking the focus. The window stays where it was put, also when
// that is partly off the screen.
void ShowWindowNoActivate(QWidget* window, const QRect& r);

}  // namespace kv
