// The Window menu over ten lists: Cascade keeps each window's designed size, stepping by the
// title bar within the frame; Tile keeps a usable width; Arrange Icons lines the minimised ones
// up where no window hides them. And the placements themselves, without windows.
#include <QAction>
#include <QMenu>
#include <QStyle>

#include "FrameFixture.h"
#include "ListLayout.h"
#include "Twips.h"
#include "WindowArrange.h"

namespace kv::test {
namespace {

TEST(WindowArrangeTest, CascadeStepsDownAndRightAndStartsAgainAtTheEdge) {
    // Three of one size, the last ending in the far corner.
    EXPECT_EQ(CascadeLayout(QSize(800, 500), 3, QSize(590, 365), 20),
              (std::vector<QRect>{{0, 0, 760, 460}, {20, 20, 760, 460}, {40, 40, 760, 460}}));
    // Never smaller than designed: the run starts again in the corner.
    const std::vector<QRect> many = CascadeLayout(QSize(800, 500), 9, QSize(590, 365), 20);
    ASSERT_EQ(many.size(), 9u);
    EXPECT_EQ(many[0], QRect(0, 0, 640, 365));
    EXPECT_EQ(many[6], QRect(120, 120, 640, 365));
    EXPECT_EQ(many[7], QRect(0, 0, 640, 365));
    // Never larger than the area.
    EXPECT_EQ(CascadeLayout(QSize(400, 300), 1, QSize(590, 365), 20),
              (std::vector<QRect>{{0, 0, 400, 300}}));
    EXPECT_TRUE(CascadeLayout(QSize(400, 300), 0, QSize(590, 365), 20).empty());
}

TEST(WindowArrangeTest, TileMakesRowsAndColumnsOfUsableWidth) {
    const std::vector<QRect> ten = TileLayout(QSize(1600, 900), 10, 380);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten[0], QRect(0, 0, 400, 300));  // four columns, three rows
    EXPECT_EQ(ten[7], QRect(1200, 300, 400, 300));
    EXPECT_EQ(ten[8], QRect(0, 600, 800, 300));  // the last row's two share its width
    EXPECT_EQ(ten[9], QRect(800, 600, 800, 300));
    // Too narrow for two: one column.
    const std::vector<QRect> narrow = TileLayout(QSize(500, 600), 3, 380);
    EXPECT_EQ(narrow[2], QRect(0, 400, 500, 200));
    EXPECT_TRUE(TileLayout(QSize(500, 600), 0, 380).empty());
}

TEST(WindowArrangeTest, IconsFillRowsUpwardFromTheBottom) {
    const std::vector<QPoint> at =
        IconLayout(QSize(350, 400), {QSize(160, 30), QSize(160, 30), QSize(160, 30)});
    EXPECT_EQ(at, (std::vector<QPoint>{{0, 370}, {160, 370}, {0, 340}}));
}

class ArrangeTest : public FrameTest {
protected:
    // Ten lists: the current one and nine saved ones, all shown.
    void SetUp() override {
        FrameTest::SetUp();
        for (int i = 0; i < 9; ++i) Refresh();
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) sub->showNormal();
        QApplication::processEvents();
    }
    void Trigger(const char* name) {
        QAction* action = nullptr;
        for (QMenu* menu : main->Menus()) {
            for (QAction* a : menu->actions()) {
                if (a->objectName() == QLatin1String(name)) action = a;
            }
        }
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
        QApplication::processEvents();
    }
    QRect Area() const { return frame->MdiArea()->viewport()->rect(); }
};

TEST_F(ArrangeTest, CascadeKeepsTheDesignedSizeWithinTheFrame) {
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 10);
    Trigger("mnuCascade");
    const QSize designed = TwipsToPixels(QSize(kListWindowWidth, kListWindowHeight));
    const int step = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame.get());
    QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    QSet<QPoint> corners;
    for (int i = 0; i < windows.size(); ++i) {
        const QRect g = windows[i]->geometry();
        EXPECT_GE(g.width(), std::min(designed.width(), Area().width())) << i;
        EXPECT_GE(g.height(), std::min(designed.height(), Area().height())) << i;
        EXPECT_TRUE(Area().contains(g)) << i;
        if (i > 0 && g.topLeft() != QPoint(0, 0)) {
            EXPECT_EQ(g.topLeft(), windows[i - 1]->geometry().topLeft() + QPoint(step, step)) << i;
        }
        corners.insert(g.topLeft());
    }
    EXPECT_GT(corners.size(), 1);
}

// From the start layout (the current list filling the frame) with two more windows, every
// title bar shows after a cascade: no window above another covers the middle of its title.
TEST_F(FrameTest, CascadeShowsEveryTitle) {
    frame->resize(1200, 800);
    Refresh();
    Refresh();
    main->SubWindow()->setGeometry(frame->MdiArea()->viewport()->rect());
    Activate(main);
    QApplication::processEvents();
    for (QMenu* menu : main->Menus()) {
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("mnuCascade")) a->trigger();
        }
    }
    QApplication::processEvents();
    const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(windows.size(), 3);
    const int step = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame.get());
    for (int i = 0; i < windows.size(); ++i) {
        const QRect g = windows[i]->geometry();
        const QPoint title(g.center().x(), g.top() + step / 2);
        for (int above = i + 1; above < windows.size(); ++above)
            EXPECT_FALSE(windows[above]->geometry().contains(title)) << i << " under " << above;
    }
    EXPECT_LT(main->SubWindow()->width(), frame->MdiArea()->viewport()->width());
}

TEST_F(ArrangeTest, TileGivesEachWindowAUsableWidthWithoutOverlap) {
    Trigger("mnuTile");
    QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 10);
    for (int i = 0; i < windows.size(); ++i) {
        const QRect g = windows[i]->geometry();
        EXPECT_TRUE(Area().contains(g)) << i;
        // The grid shows at its designed width at least.
        auto* form = qobject_cast<ListForm*>(windows[i]->widget());
        ASSERT_NE(form, nullptr);
        EXPECT_GE(form->width(), TwipsToPixelsX(static_cast<int>(kMinGrowWidth))) << i;
        EXPECT_GT(form->Grid1->height(), 0) << i;
        for (int j = i + 1; j < windows.size(); ++j)
            EXPECT_FALSE(g.intersects(windows[j]->geometry())) << i << " " << j;
    }
}

TEST_F(ArrangeTest, ArrangeIconsLinesUpTheMinimisedWhereNoWindowHidesThem) {
    QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList();
    for (int i = 0; i < 4; ++i) windows[i]->showMinimized();
    Trigger("mnuTile");  // the others over the whole area
    Trigger("mnuArrangeIcons");
    const QList<QMdiSubWindow*> stack = frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    for (int i = 0; i < 4; ++i) {
        const QRect icon = windows[i]->geometry();
        EXPECT_TRUE(Area().contains(icon)) << i;
        for (int j = i + 1; j < 4; ++j) EXPECT_FALSE(icon.intersects(windows[j]->geometry()));
        // Above every window that is not minimised.
        for (QMdiSubWindow* other : windows.mid(4)) {
            EXPECT_GT(stack.indexOf(windows[i]), stack.indexOf(other)) << i;
        }
    }
}

}  // namespace
}  // namespace kv::test
