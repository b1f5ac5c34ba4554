#pragma once
// The layout rule of every list window (the current list and the list windows): the grid grows
// with the window above 4680 twips of inner height and 5280 twips of inner width, and keeps its
// designed size of 4845 x 3675 below; the description row and the count label follow the grid.
// All values in twips.

namespace kv {

struct ListLayoutInput {
    double innerWidth = 0;
    double innerHeight = 0;
    double gridLeft = 210;
    double gridTop = 420;
    double headerRowHeight = 240;  // grid row 0
    double dataRowHeight = 240;    // grid row 1
    double twipsPerPixelY = 15;
    double descHeight = 300;  // txtCmmt
    double descTop = 4230;    // kept when the window is too low to grow the grid
    double labelTop = 4275;   // Label1, likewise
    double labelWidth = 990;  // Label1
    double margin = 120;
};

struct ListLayout {
    double gridWidth = 0;
    double gridHeight = 0;
    int visibleRows = 0;  // whole data rows the grid shows
    double titleWidth = 0;
    double labelLeft = 0, labelTop = 0;
    double descLeft = 0, descTop = 0, descWidth = 0;
    double countLeft = 0, countTop = 0, countWidth = 0;
};

inline constexpr double kMinGrowHeight = 4680;  // the grid grows only above this inner height
inline constexpr double kMinGrowWidth = 5280;   // and only from this inner width on
inline constexpr double kDesignGridHeight = 3675;
inline constexpr double kDesignGridWidth = 4845;
// A list window's designed outer size, in twips.
inline constexpr int kListWindowWidth = 8830;
inline constexpr int kListWindowHeight = 5470;
// Where the current list window stands at first: this far from the frame's top-left corner.
inline constexpr int kListWindowMargin = 150;

ListLayout ComputeListLayout(const ListLayoutInput& in);

}  // namespace kv
