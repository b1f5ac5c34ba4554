#pragma once
// The grid: rows and columns of text with row 0 the fixed header row, a current cell, a whole-row
// selection, a top row, column widths and row heights in twips, enabled and visible flags.
// A Qt model, so that it holds tens of thousands of rows; GridView (forms) shows it.
//
// Each row is kept as one text whose cells are separated by TAB, the form rows arrive in, in a
// RowList: adding a batch of rows shares their list's text and splits nothing, and a cell is cut
// out of its row only when it is read. A cell therefore holds no TAB: SetTextMatrix stores a TAB
// as a blank. A row keeps whatever fields it came with; those past its cells (and its mark
// field) are left out where its text is read.
//
// Rows may carry a mark: a state of what the row stands for that its cells do not show. It comes
// as one more field after the last cell, the row's mark field, which the grid's mark reader turns
// into a mark number once, when the row is added; a row that names a mark keeps its mark field
// (RowText gives it back), any other field past the cells is dropped. The view asks for a row's
// mark with kMarkRole and shows it as the program chose (GridView::SetMarks).
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "RowList.h"

namespace kv {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A data role: the mark number of a cell's row (0: none).
    static constexpr int kMarkRole = Qt::UserRole + 1;
    // The mark number that a mark field names; 0 for none.
    using MarkReader = uint8_t (*)(QStringView markField);

    explicit GridModel(int rows = 2, int cols = 2, QObject* parent = nullptr);

    int Rows() const;
    void SetRows(int rows);  // cut or extend with empty rows; never below 1 (the header)
    int Cols() const;
    void SetCols(int cols);  // at least 1; cutting drops the cells beyond the new last column

    // How rows added from now on read their mark fields; null (the default): no row has a mark.
    void SetMarkReader(MarkReader reader);
    uint8_t Mark(int row) const;  // 0 outside the grid or for an unmarked row

    QString TextMatrix(int row, int col) const;  // empty outside the grid
    void SetTextMatrix(int row, int col, const QString& text);
    // Appends a row whose cells are the TAB-separated fields of text (extra fields dropped).
    void AddItem(const QString& text);
    // Appends many rows at once (one model reset, not a signal per row), sharing their text.
    void AddItems(const RowList& texts);
    void RemoveItem(int row);  // row 0 is never removed
    // The cells of a row joined by TAB (empty outside the grid), and of rows from..end.
    QString RowText(int row) const;
    QStringList RowTexts(int from = 1) const;
    // The data rows whose cell in col holds the most characters, at most count of them, longest
    // first (rows of one length in row order). One pass over the rows that cuts nothing out of
    // them: what a column must show whole is then measured on these few, not on every row.
    std::vector<int> LongestRows(int col, int count) const;

    int Row() const;  // current cell
    int Col() const;
    void SetCurrentCell(int row, int col);

    int SelStartRow() const;
    int SelEndRow() const;
    int SelStartCol() const;
    int SelEndCol() const;
    void SetSelection(int startRow, int endRow, int startCol, int endCol);

    int TopRow() const;  // first data row shown below the header
    void SetTopRow(int row);

    int ColWidth(int col) const;  // twips
    void SetColWidth(int col, int twips);
    int RowHeight(int row) const;  // twips
    void SetRowHeight(int twips);  // every row

    bool Enabled() const;
    void SetEnabled(bool on);
    bool Visible() const;
    void SetVisible(bool on);

    // QAbstractTableModel: the view shows rows 1.. as its rows and row 0 as its header.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void currentCellChanged();
    void selectionChanged();
    void topRowChanged();
    void enabledChanged(bool on);
    void visibleChanged(bool on);
    void layoutChangedTwips();  // column widths or row heights

private:
    // The mark that data row i's mark field names.
    uint8_t MarkOfRow(qsizetype i) const;
    void ClampPositions();

    QString header_;              // row 0: the captions joined by TAB
    RowList rows_;                // rows_[row - 1]: data row row's fields joined by TAB
    std::vector<uint8_t> marks_;  // marks_[row]: the mark of data row row; marks_[0] is 0
    MarkReader markReader_ = nullptr;
    int cols_;
    int row_ = 0, col_ = 0;
    int selStartRow_ = 0, selEndRow_ = 0, selStartCol_ = 0, selEndCol_ = 0;
    int topRow_ = 1;
    std::vector<int> colWidths_;
    int rowHeight_ = 240;
    bool enabled_ = true, visible_ = true;
};

}  // namespace kv
