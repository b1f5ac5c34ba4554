// The grid model: row 0 as the header, rows added from TAB-separated texts, positions kept in
// range as rows go, and what a view is told.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "GridModel.h"

using kv::GridModel;

namespace {

TEST(GridModelTest, RowZeroIsTheHeaderAndTheRestAreTheModelsRows) {
    GridModel grid(1, 3);
    grid.SetTextMatrix(0, 0, QStringLiteral("Name"));
    grid.SetTextMatrix(0, 2, QStringLiteral("Size"));
    // The first text has five fields for three columns, the second only one, so both a surplus and
    // a shortage of fields are covered.
    grid.AddItems({QStringLiteral("A.DLL\tC:\\\t12\textra\tfields"), QStringLiteral("B.EXE")});
    EXPECT_EQ(grid.Rows(), 3);
    // Rows() counts the header and rowCount() does not, so model index row 0 is grid row 1, where
    // A.DLL stands.
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Size");
    EXPECT_EQ(grid.data(grid.index(0, 0), Qt::DisplayRole).toString(), "A.DLL");
    EXPECT_EQ(grid.TextMatrix(1, 2), "12");
    EXPECT_EQ(grid.TextMatrix(2, 1), QString());  // fewer fields: empty cells
    // Reading past the last row gives an empty text.
    EXPECT_EQ(grid.TextMatrix(9, 0), QString());
    grid.SetCols(5);  // fields beyond the columns were dropped when the row was added
    EXPECT_EQ(grid.TextMatrix(1, 3), QString());
    // The two columns just added leave no trailing TABs in the row's text.
    EXPECT_EQ(grid.RowText(1), "A.DLL\tC:\\\t12");
}

TEST(GridModelTest, CellTextCannotSplitARow) {
    GridModel grid(2, 3);
    // TAB separates the cells of a row's text, so one kept inside a cell would push "b" into
    // column 2; it is stored as a space.
    grid.SetTextMatrix(1, 1, QStringLiteral("a\tb"));
    EXPECT_EQ(grid.TextMatrix(1, 1), "a b");
    EXPECT_EQ(grid.TextMatrix(1, 2), QString());
}

TEST(GridModelTest, BatchOfRowsIsOneReset) {
    GridModel grid(1, 7);
    QSignalSpy resets(&grid, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&grid, &QAbstractItemModel::rowsInserted);
    QStringList rows;
    for (int i = 0; i < 1000; ++i) rows << QStringLiteral("M%1.DLL\tC:\\").arg(i);
    grid.AddItems(rows);
    // A view is told once for the whole batch, not a thousand times.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(grid.Rows(), 1001);
    EXPECT_EQ(grid.TextMatrix(1000, 0), "M999.DLL");
}

TEST(GridModelTest, RemovingAndCuttingRowsKeepsPositionsInside) {
    GridModel grid(1, 2);
    for (int i = 1; i <= 6; ++i) grid.AddItem(QStringLiteral("R%1\tx").arg(i));
    // The header cannot be removed: the call is ignored and all 1 + 6 rows stay.
    grid.RemoveItem(0);
    EXPECT_EQ(grid.Rows(), 7);
    grid.RemoveItem(2);
    EXPECT_EQ(grid.TextMatrix(2, 0), "R3");
    grid.SetSelection(5, 5, 0, 1);
    grid.SetTopRow(4);
    grid.SetCurrentCell(6, 1);
    QSignalSpy selection(&grid, &GridModel::selectionChanged);
    // Rows 0 to 2 remain, so the selection at row 5 and the top row 4 are both pulled back to 2,
    // the new last row.
    grid.SetRows(3);
    EXPECT_EQ(grid.SelStartRow(), 2);
    EXPECT_EQ(grid.SelEndRow(), 2);
    EXPECT_EQ(grid.TopRow(), 2);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(selection.count(), 1);
    grid.SetRows(5);  // extended with empty rows
    EXPECT_EQ(grid.TextMatrix(4, 0), QString());
    grid.SetRows(0);
    // The header outlives a cut to nothing, and the top row stays at 1 although no such row is
    // left.
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST(GridModelTest, StateChangesAreSignalledOnce) {
    GridModel grid(5, 2);
    QSignalSpy top(&grid, &GridModel::topRowChanged);
    QSignalSpy enabled(&grid, &GridModel::enabledChanged);
    QSignalSpy visible(&grid, &GridModel::visibleChanged);
    grid.SetTopRow(3);
    // Setting the value already held emits nothing.
    grid.SetTopRow(3);
    grid.SetEnabled(false);
    grid.SetEnabled(false);
    grid.SetVisible(false);
    EXPECT_EQ(top.count(), 1);
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(visible.count(), 1);
    EXPECT_EQ(grid.flags(grid.index(0, 0)), Qt::NoItemFlags);
    grid.SetEnabled(true);
    EXPECT_TRUE(grid.flags(grid.index(0, 0)) & Qt::ItemIsSelectable);
}

TEST(GridModelTest, LongestRowsOfAColumnAreFoundInOnePass) {
    GridModel grid(1, 2);
    grid.AddItems({QStringLiteral("ab\t/usr/lib/"), QStringLiteral("abcd\t/"),
                   QStringLiteral("\t**** Added: ****"), QStringLiteral("abcd\t/bin/"),
                   QStringLiteral("a"), QStringLiteral("abcdef\t/usr/")});
    // The names of rows 1 to 6 have 2, 4, 0, 4, 1 and 6 characters.
    EXPECT_EQ(grid.LongestRows(0, 3), (std::vector<int>{6, 2, 4}));  // equal lengths in row order
    // In column 1, row 3 has 16 characters and row 1 has 9.
    EXPECT_EQ(grid.LongestRows(1, 2), (std::vector<int>{3, 1}));
    EXPECT_EQ(grid.LongestRows(0, 99).size(), 5u);  // the row with an empty name is not among them
    // Column 2 is past the last column, which gives an empty result, as does asking for zero rows.
    EXPECT_TRUE(grid.LongestRows(2, 3).empty());
    EXPECT_TRUE(grid.LongestRows(0, 0).empty());
}

}  // namespace
