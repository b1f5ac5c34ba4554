// The layout rule of the list windows, in twips, without a window.
#include <gtest/gtest.h>

#include "ListLayout.h"

using namespace kv;

namespace {

// The layout rule in twips, at and around its limits (grid at 210, 420; rows 240 high; a pixel
// is 15 twips; description box 300 high; label 990 wide).
TEST(ListLayoutTest, GridGrowsAboveItsLimitsAndKeepsItsDesignedSizeBelow) {
    struct Case {
        double width, height;
        double gridWidth, gridHeight, descTop;
        int rows;
    };
    const Case cases[] = {
        {5279, 4680, 4845, 3675, 4230, 13},
        {5280, 4681, 4860, 240 + 260 * 12, 420 + 240 + 260 * 12 + 300, 12},
        {8000, 5070, 7580, 240 + 260 * 14, 420 + 240 + 260 * 14 + 300, 14},
        {3000, 2000, 4845, 3675, 4230, 13},
    };
    for (const Case& c : cases) {
        ListLayoutInput in;
        in.innerWidth = c.width;
        in.innerHeight = c.height;
        const ListLayout out = ComputeListLayout(in);
        EXPECT_EQ(out.gridWidth, c.gridWidth) << c.width;
        EXPECT_EQ(out.gridHeight, c.gridHeight) << c.height;
        EXPECT_EQ(out.descTop, c.descTop) << c.height;
        EXPECT_EQ(out.visibleRows, c.rows) << c.height;
        EXPECT_EQ(out.titleWidth, out.gridWidth);
        EXPECT_EQ(out.countTop, 420 + out.gridHeight + 60);
        EXPECT_EQ(out.descLeft, 210 + 30 + 990 + 75);
        EXPECT_EQ(out.descWidth, out.gridWidth - out.descLeft);
    }
}

}  // namespace
