// Column widths of a list grid: Name and Path fitted to their longest texts within the view's
// blank room, and the widths the user dragged held for the grids laid out after them.
#include <gtest/gtest.h>

#include "ColumnFit.h"
#include "GridModel.h"
#include "ListGrid.h"
#include "TestList.h"

namespace kv {
namespace {

// Designed widths that add up to 4000 twips; Name and Path 1000 each.
constexpr ColumnWidths kDesigned = {1000, 1000, 400, 500, 500, 300, 300};

struct FitCase {
    const char* what;
    int nameNeeds, pathNeeds;  // content widths
    int view;
    int draggedName;
    int name, path;  // widths expected
};

TEST(ColumnFitTest, NameAndPathTakeTheBlankRoomTheyNeed) {
    const FitCase cases[] = {
        {"both fit: each as wide as its content", 1800, 2600, 8000, 0, 1800, 2600},
        {"content narrower than designed keeps the design", 600, 900, 8000, 0, 1000, 1000},
        {"room short: the smaller need whole, the rest to the other", 1500, 9000, 6000, 0, 1500,
         2500},
        {"room short for both: equal shares", 4000, 9000, 5000, 0, 1500, 1500},
        {"no room: designed widths", 3000, 3000, 3500, 0, 1000, 1000},
        {"a dragged Name holds and leaves its room to Path", 3000, 9000, 8000, 700, 700, 5300},
    };
    for (const FitCase& c : cases) {
        ColumnWidths content{};
        content[kNameColumn] = c.nameNeeds;
        content[kPathColumn] = c.pathNeeds;
        ColumnWidths dragged{};
        dragged[kNameColumn] = c.draggedName;
        const ColumnWidths widths = FitColumnWidths(kDesigned, content, dragged, c.view);
        EXPECT_EQ(widths[kNameColumn], c.name) << c.what;
        EXPECT_EQ(widths[kPathColumn], c.path) << c.what;
        EXPECT_EQ(widths[kSizeColumn], 500) << c.what;
    }
}

TEST(ColumnFitTest, ContentIsMeasuredOnTheLongestCells) {
    TestList list;
    SetupListGrid(list.Grid(), list, kKindList);
    list.Grid().AddItems({QStringLiteral("a.so\t/usr/lib/"),
                          QStringLiteral("(1)libbrotlicommon.so.1\t/lib/"),
                          QStringLiteral("\t**** Use count changed: ****")});
    const ColumnWidths content = ContentWidths(list);
    EXPECT_EQ(content[kNameColumn], 2300);  // 23 characters of 100 twips
    EXPECT_EQ(content[kPathColumn], 2800);  // the heading
    EXPECT_EQ(content[kSizeColumn], 0);
}

TEST(ColumnFitTest, ADraggedWidthHoldsForListsLaidOutLater) {
    ForgetDraggedWidths();
    TestList first;
    SetupListGrid(first.Grid(), first, kKindList);
    RememberDraggedWidth(kSizeColumn, 2222);
    RememberDraggedWidth(kPathColumn, 3333);
    TestList later;
    SetupListGrid(later.Grid(), later, kKindCompare);
    later.Grid().AddItem(QStringLiteral("x.so\t/a/very/long/path/that/wants/more/room/"));
    FitListColumns(later, ContentWidths(later), 20000);
    EXPECT_EQ(later.Grid().ColWidth(kSizeColumn), 2222);
    EXPECT_EQ(later.Grid().ColWidth(kPathColumn), 3333);
    EXPECT_EQ(later.Grid().ColWidth(kNameColumn), DesignedWidths(later)[kNameColumn]);
    ForgetDraggedWidths();
}

}  // namespace
}  // namespace kv
