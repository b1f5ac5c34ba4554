#include "ListLayout.h"

#include <algorithm>
#include <cmath>

namespace kv {

ListLayout ComputeListLayout(const ListLayoutInput& in) {
    ListLayout out;
    // One data row on screen takes its height plus a pixel of grid line and a little slack.
    const double pitch = in.dataRowHeight + in.twipsPerPixelY + 5;
    out.labelTop = in.labelTop;
    out.descTop = in.descTop;
    if (in.innerHeight > kMinGrowHeight) {
        const double room =
            in.innerHeight - in.gridTop - in.headerRowHeight - in.descHeight - 4 * in.margin;
        // Nearest whole number, halves to even, as the classic run-time rounds.
        out.visibleRows = static_cast<int>(std::nearbyint(room / pitch));
        out.gridHeight = in.headerRowHeight + pitch * out.visibleRows;
        out.descTop = in.gridTop + out.gridHeight + in.margin + 180;
        out.labelTop = out.descTop + 45;
    } else {
        out.gridHeight = kDesignGridHeight;
        out.visibleRows =
            static_cast<int>(std::floor((kDesignGridHeight - in.headerRowHeight) / pitch));
    }
    out.visibleRows = std::max(out.visibleRows, 1);
    out.gridWidth =
        in.innerWidth >= kMinGrowWidth ? in.innerWidth - 2 * in.gridLeft : kDesignGridWidth;
    out.titleWidth = out.gridWidth;
    out.labelLeft = in.gridLeft + 30;
    out.descLeft = out.labelLeft + in.labelWidth + 75;
    out.descWidth = out.gridWidth - out.descLeft;
    out.countLeft = in.gridLeft;
    out.countTop = in.gridTop + out.gridHeight + 60;
    out.countWidth = out.gridWidth;
    return out;
}

}  // namespace kv
