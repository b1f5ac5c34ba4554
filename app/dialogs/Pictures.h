#pragma once
// The toolbar pictures (22 x 22) and the window icons (32 x 32), drawn in code so that the
// program carries no image files.
#include <QIcon>
#include <QPixmap>

namespace kv {

inline constexpr int kToolbarPictureSize = 22;
inline constexpr int kIconSize = 32;

// Device pixels to a logical pixel on the sharpest screen (at least 1): what pictures are
// drawn at.
qreal PictureRatio();

// Toolbar buttons 0-7: diskette, opening folder, printer, page of lines, two pages (compare),
// arrow down onto layers (load), arrow up from layers (decrement), lightning onto layers (unload).
// Drawn at ratio device pixels to each of its 22 x 22 logical pixels.
QPixmap ToolbarPicture(int index, qreal ratio = PictureRatio());
// The compare button while fewer than two lists exist: the two pages dotted and empty.
QPixmap CompareDisabledPicture();

QIcon FrameIcon();    // the frame: a window with a list in it
QIcon ListIcon();     // a saved list window: a page of lines with a clock corner
QIcon CompareIcon();  // a comparison window: two pages with arrows between them

}  // namespace kv
