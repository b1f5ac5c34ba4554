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
        double gridWidth, gridHeight, descTop, countTop, descWidth;
        int rows;
    };
    // Growing, a data row takes 260 twips: its 240, a pixel of grid line and 5 of slack.
    const Case cases[] = {
        {5279, 4680, 4845, 3675, 4230, 4155, 3540, 13},
        {5280, 4681, 4860, 3360, 4080, 3840, 3555, 12},
        {8000, 5070, 7580, 3880, 4600, 4360, 6275, 14},
        {3000, 2000, 4845, 3675, 4230, 4155, 3540, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ListLayoutInput in;
        in.innerWidth = c.width;
        in.innerHeight = c.height;
        const ListLayout out = ComputeListLayout(in);
        EXPECT_EQ(out.gridWidth, c.gridWidth);
        EXPECT_EQ(out.gridHeight, c.gridHeight);
        EXPECT_EQ(out.descTop, c.descTop);
        EXPECT_EQ(out.visibleRows, c.rows);
        EXPECT_EQ(out.titleWidth, c.gridWidth);
        EXPECT_EQ(out.countTop, c.countTop);
        EXPECT_EQ(out.descLeft, 1305);
        EXPECT_EQ(out.descWidth, c.descWidth);
    }
}

}  // namespace
