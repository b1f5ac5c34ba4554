#pragma once
// Where the Window menu's Cascade, Tile and Arrange Icons put the child windows, worked out from
// sizes alone (pixels of the frame's client area, origin at its top-left corner).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace kv {

// Cascade of count windows: all of one size, the area less a step a window after the first (so
// that the last of them ends in the far corner and every title shows), but never smaller than
// designed nor larger than the area; the first stands in the corner and each next one step lower
// and to the right. A window that would pass the area's right or bottom edge starts a new run
// in the corner.
std::vector<QRect> CascadeLayout(QSize area, int count, QSize designed, int step);

// Tile: count windows in rows and columns over the whole area, as many columns as fit at
// minWidth (at least one, and no more than rows), the last row's windows sharing its width.
std::vector<QRect> TileLayout(QSize area, int count, int minWidth);

// Arrange Icons: minimised windows of the given sizes in rows along the bottom edge, left to
// right, a row higher when one is full.
std::vector<QPoint> IconLayout(QSize area, const std::vector<QSize>& icons);

}  // namespace kv
