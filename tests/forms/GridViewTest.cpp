// The grid view over a GridModel: the model's state shows in the view, and clicks, wheel turns
// and keys come back to the model, with real QTest events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "GridModel.h"
#include "GridView.h"
#include "Twips.h"

namespace kv {
namespace {

class GridViewTest : public testing::Test {
protected:
    void SetUp() override {
        grid.SetTextMatrix(0, 0, QStringLiteral("Name"));
        grid.SetTextMatrix(0, 1, QStringLiteral("Path"));
        grid.SetTextMatrix(0, 2, QStringLiteral("Usage"));
        grid.SetRows(1);
        Fill(1000);
        view.SetGrid(&grid);
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override { view.close(); }

    void Fill(int rows) {
        QStringList texts;
        for (int i = 1; i <= rows; ++i)
            texts << QStringLiteral("mod%1.so\t/usr/lib\t 000%2").arg(i).arg(i % 10);
        grid.AddItems(texts);
    }
    QPoint CellCentre(int dataRow, int col) const {
        return view.visualRect(grid.index(dataRow - 1, col)).center();
    }
    int FirstShownRow() const { return view.rowAt(0) + 1; }

    GridModel grid{2, 3};
    GridView view;
};

TEST_F(GridViewTest, HeaderWidthsAndRowsComeFromTheModel) {
    EXPECT_EQ(grid.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Path"));
    EXPECT_EQ(view.horizontalHeader()->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Name"));
    EXPECT_EQ(view.model()->rowCount(), 1000);
    EXPECT_EQ(view.model()->index(0, 0).data().toString(), QStringLiteral("mod1.so"));

    grid.SetColWidth(1, 2100);
    grid.SetRowHeight(300);
    EXPECT_EQ(view.columnWidth(1), TwipsToPixelsX(2100));
    EXPECT_EQ(view.rowHeight(0), TwipsToPixelsY(300));
    EXPECT_EQ(view.horizontalHeader()->height(), TwipsToPixelsY(300));
    EXPECT_EQ(view.VisibleDataRows(), view.viewport()->height() / TwipsToPixelsY(300));
}

TEST_F(GridViewTest, ModelSelectionAndTopRowShowInTheView) {
    grid.SetSelection(40, 40, 0, 2);
    grid.SetTopRow(37);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(39, {}));
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(FirstShownRow(), 37);

    // A rebuild while hidden, with far more rows, shows the selection and top row the program
    // set once the grid is visible again.
    grid.SetVisible(false);
    grid.SetRows(1);
    Fill(100000);
    grid.SetSelection(99990, 99990, 0, 2);
    grid.SetTopRow(99980);
    grid.SetVisible(true);
    QApplication::processEvents();
    EXPECT_TRUE(view.selectionModel()->isRowSelected(99989, {}));
    EXPECT_EQ(FirstShownRow(), 99980);
    grid.SetSelection(0, 0, 0, 2);  // the header row only: nothing selected on screen
    EXPECT_FALSE(view.selectionModel()->hasSelection());
}

TEST_F(GridViewTest, ClickSetsTheCurrentCellAndSelectionThenRaisesClick) {
    QSignalSpy clicks(&view, &GridView::Click), doubles(&view, &GridView::DblClick);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.SelStartRow(), 3);
    EXPECT_EQ(grid.SelEndRow(), 3);
    EXPECT_EQ(grid.SelStartCol(), 0);
    EXPECT_EQ(grid.SelEndCol(), 2);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2, {}));

    // The second click of a double-click is the double-click, not another click.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    EXPECT_EQ(doubles.size(), 1);
    EXPECT_EQ(clicks.size(), 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(5, 0));
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(grid.SelStartRow(), 5);

    // A disabled grid (the empty list) takes no clicks.
    grid.SetEnabled(false);
    EXPECT_FALSE(view.isEnabled());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(grid.SelStartRow(), 5);
    grid.SetVisible(false);
    EXPECT_FALSE(view.isVisible());
}

TEST_F(GridViewTest, ConsumedKeysAreNotHandledByTheView) {
    grid.SetSelection(10, 10, 0, 2);
    grid.SetCurrentCell(10, 0);
    grid.SetTopRow(5);
    view.setFocus();
    std::vector<int> seen;
    QObject::connect(&view, &GridView::KeyDown, [&](int* key, Qt::KeyboardModifiers) {
        seen.push_back(*key);
        if (*key == Qt::Key_Down || *key == Qt::Key_PageDown) *key = 0;
    });
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(grid.SelStartRow(), 10);
    EXPECT_EQ(grid.Row(), 10);
    EXPECT_EQ(FirstShownRow(), 5);
    EXPECT_EQ(grid.TopRow(), 5);

    // A key the program leaves alone moves the cursor, and the row selection follows it.
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(grid.Row(), 9);
    EXPECT_EQ(grid.SelStartRow(), 9);
    EXPECT_EQ(grid.SelEndRow(), 9);
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up}));
}

TEST_F(GridViewTest, ScrollingByTheUserMovesTheModelsTopRow) {
    grid.SetTopRow(1);
    const QPoint at = view.viewport()->rect().center();
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_GT(grid.TopRow(), 1);
    EXPECT_EQ(grid.TopRow(), FirstShownRow());

    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(grid.TopRow(), FirstShownRow());
    EXPECT_GT(grid.TopRow(), view.VisibleDataRows());
}

// The tooltip the view shows for the cell at a point, or empty when it shows none. A tooltip
// left from before is put away at once first (hiding one otherwise takes a moment).
QString TooltipAt(GridView& view, QPoint at) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("qtooltip_label")) top->hide();
    }
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(GridViewTest, ACutCellShowsItsWholeTextAsItsTooltip) {
    const QString longPath = QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/");
    grid.SetTextMatrix(2, 1, longPath);
    grid.SetColWidth(1, PixelsToTwipsX(view.CellWidth(QStringLiteral("/usr/lib")) + 4));
    EXPECT_EQ(TooltipAt(view, CellCentre(2, 1)), longPath);
    EXPECT_EQ(TooltipAt(view, CellCentre(1, 1)), QString());  // "/usr/lib" shows whole
    grid.SetColWidth(1, PixelsToTwipsX(view.CellWidth(longPath) + 4));
    EXPECT_EQ(TooltipAt(view, CellCentre(2, 1)), QString());
}

// A row's mark: its colours come from the view's table, its tooltip from the row's text and
// stands below a cut cell's whole text; text that could pass for markup shows as it is.
TEST_F(GridViewTest, AMarkedRowShowsItsMarksTooltipBelowACutCellsText) {
    grid.SetMarkReader([](QStringView field) -> uint8_t { return field == u"hot" ? 1 : 0; });
    grid.SetRows(1);
    grid.AddItems({QStringLiteral("a\t<b>/usr/lib/x86_64-linux-gnu/</b>\t1\thot"),
                   QStringLiteral("a\t/\t2\tcold")});
    view.SetMarks({{}, {Qt::red, Qt::yellow, QStringLiteral("!! "), [](const QString& row) {
                            return QStringLiteral("hot row ") + row.section(u'\t', 2, 2);
                        }}});
    grid.SetColWidth(1, PixelsToTwipsX(view.CellWidth(QStringLiteral("/usr")) + 4));
    EXPECT_EQ(grid.Mark(1), 1);
    EXPECT_EQ(grid.Mark(2), 0);
    EXPECT_EQ(
        TooltipAt(view, CellCentre(1, 1)),
        QStringLiteral("<qt>&lt;b&gt;/usr/lib/x86_64-linux-gnu/&lt;/b&gt;<br>hot row 1</qt>"));
    EXPECT_EQ(TooltipAt(view, CellCentre(1, 0)), QStringLiteral("hot row 1"));
    EXPECT_EQ(TooltipAt(view, CellCentre(2, 0)), QString());
    const QPoint corner = view.visualRect(grid.index(0, 0)).topLeft() + QPoint(1, 1);
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(corner), QColor(Qt::yellow));
    // The cue stands before the first cell's text only: the same name is drawn wider when marked.
    const int cue = view.CellWidth(QStringLiteral("!! a")) - view.CellWidth(QStringLiteral("a"));
    EXPECT_NEAR(view.sizeHintForIndex(grid.index(0, 0)).width() -
                    view.sizeHintForIndex(grid.index(1, 0)).width(),
                cue, 1);
    EXPECT_EQ(view.sizeHintForIndex(grid.index(0, 2)).width(),
              view.sizeHintForIndex(grid.index(1, 2)).width());
}

TEST_F(GridViewTest, OnlyAWidthTheUserDragsIsReportedAsDragged) {
    QSignalSpy dragged(&view, &GridView::ColumnDragged);
    grid.SetColWidth(0, 1200);
    EXPECT_EQ(dragged.count(), 0);

    QHeaderView* header = view.horizontalHeader();
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    ASSERT_GE(dragged.count(), 1);
    EXPECT_EQ(dragged.last().at(0).toInt(), 0);
    EXPECT_EQ(grid.ColWidth(0), PixelsToTwipsX(header->sectionSize(0)));
    EXPECT_GT(header->sectionSize(0), TwipsToPixelsX(1200) + 30);
}

}  // namespace
}  // namespace kv
