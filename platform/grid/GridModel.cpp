/*
 * Stores a text grid as one TAB-separated string per row and serves it to Qt views as a table
 * model. Grid row 0 is the header, kept apart in header_, so grid row n is both rows_[n - 1] and
 * model row n - 1, while marks_ has an entry for the header too and is indexed by n itself. Fields
 * are cut out of the row text when asked for. Functions that change the number of rows must keep
 * rows_ and marks_ in step, and those that can shrink the grid finish with ClampPositions, so that
 * the current cell, selection and top row stay inside it.
 */
#include "GridModel.h"

#include "PathText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kv {

namespace {

constexpr int kDefaultColWidth = 960;  // twips

// The first TAB of text at or after from, or -1.
qsizetype IndexOfTab(QLatin1StringView text, qsizetype from) {
    // After a trailing TAB from equals text.size(); the count is then 0 and nothing is found.
    const auto* tab = static_cast<const char*>(
        std::memchr(text.data() + from, '\t', static_cast<size_t>(text.size() - from)));
    return tab == nullptr ? -1 : tab - text.data();
}
qsizetype IndexOfTab(QStringView text, qsizetype from) {
    return text.indexOf(u'\t', from);
}

// Where the col-th TAB-separated field of a row text begins and ends (empty past its fields).
template <typename Text>
std::pair<qsizetype, qsizetype> FieldBounds(Text text, int col) {
    // For "ab\tc\td" and col 1 the loop steps past the TAB at 2, so start is 3, and the next TAB
    // at 4 ends the field: {3, 4}, which is "c". For col 3 the TABs run out and the result is the
    // empty range {6, 6}.
    qsizetype start = 0;
    for (int i = 0; i < col; ++i) {
        const qsizetype tab = IndexOfTab(text, start);
        if (tab < 0) return {text.size(), text.size()};
        start = tab + 1;
    }
    const qsizetype end = IndexOfTab(text, start);
    return {start, end < 0 ? text.size() : end};
}

// Given a string view, this returns a view into the same characters, so callers copy it with
// toString() before handing the text out.
template <typename Text>
Text Field(Text text, int col) {
    const auto [start, end] = FieldBounds(text, col);
    return text.mid(start, end - start);
}

// The text up to its cols-th TAB.
template <typename Text>
Text CutToCols(Text text, int cols) {
    // With cols 2, "a\tb\tc" becomes "a\tb". A row with fewer fields comes back whole and is not
    // padded.
    return text.left(FieldBounds(text, cols - 1).second);
}

// A path's bytes that are not UTF-8 show as their Latin-1 characters; Latin-1 text holds none.
QString Shown(QStringView text) {
    return ShownText(text);
}
QString Shown(QLatin1StringView text) {
    return text.toString();
}

}  // namespace

// colWidths_ is sized from cols_, so cols_ has to be declared before it in the class: members are
// initialised in declaration order.
GridModel::GridModel(int rows, int cols, QObject* parent)
    : QAbstractTableModel(parent),
      cols_(std::max(1, cols)),
      colWidths_(static_cast<size_t>(cols_), kDefaultColWidth) {
    rows_.resize(std::max(1, rows) - 1);
    marks_.resize(static_cast<size_t>(Rows()), 0);
}

int GridModel::Rows() const {
    return static_cast<int>(rows_.size()) + 1;
}

void GridModel::SetRows(int rows) {
    rows = std::max(1, rows);
    const int old = Rows();
    if (rows < old) {
        // Model rows are one less than grid rows. Going from 10 rows to 4 drops grid rows 4 to 9,
        // announced as model rows 3 to 8; growing from 4 to 10 announces the same range as
        // inserted.
        beginRemoveRows({}, rows - 1, old - 2);
        rows_.resize(rows - 1);
        marks_.resize(static_cast<size_t>(rows));
        endRemoveRows();
    } else if (rows > old) {
        beginInsertRows({}, old - 1, rows - 2);
        rows_.resize(rows - 1);
        marks_.resize(static_cast<size_t>(rows));
        endInsertRows();
    }
    ClampPositions();
}

int GridModel::Cols() const {
    return cols_;
}

void GridModel::SetCols(int cols) {
    cols = std::max(1, cols);
    if (cols == cols_) return;
    beginResetModel();
    // Rows keep the fields they showed: what lay past their cells stays left out.
    const bool cut = cols < cols_;
    // CutToCols and RowText below cut by cols_, so narrowing must lower it first. When widening,
    // the old count still applies here, so header text past the old columns does not surface in
    // the new ones.
    if (cut) cols_ = cols;
    header_ = CutToCols(QStringView(header_), cols_).toString();
    // RowText keeps one field more for a marked row. After narrowing, that field would be a former
    // cell and not the mark field, so the marks have to be cleared before the loop.
    if (cut) std::fill(marks_.begin(), marks_.end(), 0);
    RowList kept;
    kept.reserve(rows_.size());
    for (int row = 1; row < Rows(); ++row) kept.append(RowText(row));
    rows_ = std::move(kept);
    cols_ = cols;
    colWidths_.resize(static_cast<size_t>(cols_), kDefaultColWidth);
    endResetModel();
    ClampPositions();
    emit layoutChangedTwips();
}

// Gives the field as stored, whereas data() passes it through Shown() for display. A position
// outside the grid gives an empty string.
QString GridModel::TextMatrix(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= cols_) return {};
    if (row == 0) return Field(QStringView(header_), col).toString();
    return rows_.Visit(row - 1, [col](auto text) { return Field(text, col).toString(); });
}

void GridModel::SetTextMatrix(int row, int col, const QString& text) {
    if (row < 0 || row >= Rows() || col < 0 || col >= cols_) return;
    // The whole row is split, including fields past the last column, so a mark field survives an
    // edit. Short rows are padded: setting column 2 of "a" to "x" gives "a\t\tx".
    QStringList cells = (row == 0 ? header_ : rows_[row - 1]).split(QLatin1Char('\t'));
    while (cells.size() <= col) cells.append(QString());
    // A TAB inside the new text would split the cell and shift the later ones to the right, so it
    // becomes a space.
    cells[col] = QString(text).replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (row == 0) {
        header_ = cells.join(QLatin1Char('\t'));
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        rows_.Set(row - 1, cells.join(QLatin1Char('\t')));
        const QModelIndex cell = index(row - 1, col);
        emit dataChanged(cell, cell);
    }
}

// Affects only rows added afterwards by AddItem or AddItems. Marks already in marks_ are not read
// again, so the reader has to be set before the rows are loaded.
void GridModel::SetMarkReader(MarkReader reader) {
    markReader_ = reader;
}

uint8_t GridModel::Mark(int row) const {
    if (row < 0 || row >= Rows()) return 0;
    return marks_[static_cast<size_t>(row)];
}

// Takes an index into rows_, not a grid row. The mark field directly follows the last cell: with
// two columns, the reader gets "7" from "a\tb\t7". A missing or empty field gives 0 without
// calling the reader.
uint8_t GridModel::MarkOfRow(qsizetype i) const {
    if (markReader_ == nullptr) return 0;
    return rows_.Visit(i, [this](auto text) -> uint8_t {
        const auto field = Field(text, cols_);
        return field.isEmpty() ? 0 : markReader_(field.toString());
    });
}

void GridModel::AddItem(const QString& text) {
    const int at = Rows() - 1;
    beginInsertRows({}, at, at);
    rows_.append(text);
    // MarkOfRow reads the text from rows_, so the row must have been appended first.
    marks_.push_back(MarkOfRow(rows_.size() - 1));
    endInsertRows();
}

void GridModel::AddItems(const RowList& texts) {
    if (texts.isEmpty()) return;
    // One reset stands for the whole batch, instead of an insertion notice for each row.
    beginResetModel();
    // Index of the first new row, so that the marks of earlier rows are neither read again nor
    // duplicated.
    const qsizetype from = rows_.size();
    if (rows_.isEmpty()) {
        rows_ = texts;
    } else {
        rows_.append(texts);
    }
    if (markReader_ == nullptr) {
        marks_.resize(marks_.size() + static_cast<size_t>(texts.size()), 0);
    } else {
        marks_.reserve(marks_.size() + static_cast<size_t>(texts.size()));
        for (qsizetype i = from; i < rows_.size(); ++i) marks_.push_back(MarkOfRow(i));
    }
    endResetModel();
    // A reset drops whatever the view kept; let it take the grid's state again.
    emit currentCellChanged();
    emit selectionChanged();
    emit topRowChanged();
}

void GridModel::RemoveItem(int row) {
    // The header cannot be removed, hence the lower bound of 1.
    if (row < 1 || row >= Rows()) return;
    beginRemoveRows({}, row - 1, row - 1);
    rows_.removeAt(row - 1);
    // No offset here, unlike rows_, because marks_ also counts the header.
    marks_.erase(marks_.begin() + row);
    endRemoveRows();
    ClampPositions();
}

// With two columns, "a\tb\t7\tx" gives "a\tb\t7" when the row has a mark and "a\tb" when it has
// none. Adding the returned text again with the same reader and columns therefore restores the
// mark.
QString GridModel::RowText(int row) const {
    if (row < 0 || row >= Rows()) return {};
    if (row == 0) return header_;
    // The cells, and the mark field of a row that has a mark.
    const int fields = marks_[static_cast<size_t>(row)] != 0 ? cols_ + 1 : cols_;
    return rows_.Visit(row - 1, [fields](auto text) { return CutToCols(text, fields).toString(); });
}

// Compares text lengths, not drawn widths, and leaves out the header and empty cells. For count 2
// and lengths 3, 5, 5, 4 in rows 1 to 4 the result is rows 2 and 3.
std::vector<int> GridModel::LongestRows(int col, int count) const {
    if (col < 0 || col >= cols_ || count <= 0) return {};
    // The longest rows met so far as (length, row), kept in descending order; a row longer
    // than the shortest of them takes its place. count is a handful, so the insertion is cheap.
    std::vector<std::pair<qsizetype, int>> longest;
    // One place more than count, since the list briefly holds the new entry before the shortest is
    // dropped.
    longest.reserve(static_cast<size_t>(count) + 1);
    for (int row = 1; row < Rows(); ++row) {
        const qsizetype length =
            rows_.Visit(row - 1, [col](auto text) { return Field(text, col).size(); });
        if (length == 0) continue;
        if (static_cast<int>(longest.size()) == count && length <= longest.back().first) continue;
        // The strict comparison places a row behind those of equal length, so the earlier row
        // comes first in a tie.
        const auto at = std::find_if(longest.begin(), longest.end(),
                                     [length](const auto& kept) { return kept.first < length; });
        longest.insert(at, {length, row});
        if (static_cast<int>(longest.size()) > count) longest.pop_back();
    }
    std::vector<int> out;
    out.reserve(longest.size());
    for (const auto& kept : longest) out.push_back(kept.second);
    return out;
}

// Starting at 0 or below includes the header as the first entry.
QStringList GridModel::RowTexts(int from) const {
    QStringList texts;
    from = std::max(0, from);
    if (from >= Rows()) return texts;
    texts.reserve(Rows() - from);
    for (int row = from; row < Rows(); ++row) texts.append(RowText(row));
    return texts;
}

int GridModel::Row() const {
    return row_;
}
int GridModel::Col() const {
    return col_;
}

// Out-of-range positions are pulled in, not refused: in a grid of 10 rows and 3 columns (12, -1)
// becomes (9, 0). The selection is left alone.
void GridModel::SetCurrentCell(int row, int col) {
    row = std::clamp(row, 0, Rows() - 1);
    col = std::clamp(col, 0, cols_ - 1);
    // No signal without a change, so a slot that sets the same cell again does not start a loop.
    if (row == row_ && col == col_) return;
    row_ = row;
    col_ = col;
    emit currentCellChanged();
}

int GridModel::SelStartRow() const {
    return selStartRow_;
}
int GridModel::SelEndRow() const {
    return selEndRow_;
}
int GridModel::SelStartCol() const {
    return selStartCol_;
}
int GridModel::SelEndCol() const {
    return selEndCol_;
}

void GridModel::SetSelection(int startRow, int endRow, int startCol, int endCol) {
    const int lastRow = Rows() - 1, lastCol = cols_ - 1;
    startRow = std::clamp(startRow, 0, lastRow);
    endRow = std::clamp(endRow, 0, lastRow);
    startCol = std::clamp(startCol, 0, lastCol);
    endCol = std::clamp(endCol, 0, lastCol);
    // The ends may come in either order; storing them sorted lets readers rely on start <= end.
    if (startRow > endRow) std::swap(startRow, endRow);
    if (startCol > endCol) std::swap(startCol, endCol);
    if (startRow == selStartRow_ && endRow == selEndRow_ && startCol == selStartCol_ &&
        endCol == selEndCol_)
        return;
    selStartRow_ = startRow;
    selEndRow_ = endRow;
    selStartCol_ = startCol;
    selEndCol_ = endCol;
    emit selectionChanged();
}

int GridModel::TopRow() const {
    return topRow_;
}

void GridModel::SetTopRow(int row) {
    // Row 0 is the header and never the top row. The inner max matters when only the header
    // exists: the upper bound would be 0, below the lower one, which std::clamp does not allow.
    row = std::clamp(row, 1, std::max(1, Rows() - 1));
    if (row == topRow_) return;
    topRow_ = row;
    emit topRowChanged();
}

// Only pulls positions in: after shrinking from 10 rows to 4, current row 8 becomes 3 and
// selection 2 to 8 becomes 2 to 3. Call it after the end call of a model change, because its
// signals can make slots read the model.
void GridModel::ClampPositions() {
    const int lastRow = Rows() - 1, lastCol = cols_ - 1;
    const int row = std::min(row_, lastRow), col = std::min(col_, lastCol);
    if (row != row_ || col != col_) {
        row_ = row;
        col_ = col;
        emit currentCellChanged();
    }
    const int s0 = std::min(selStartRow_, lastRow), s1 = std::min(selEndRow_, lastRow);
    const int c0 = std::min(selStartCol_, lastCol), c1 = std::min(selEndCol_, lastCol);
    if (s0 != selStartRow_ || s1 != selEndRow_ || c0 != selStartCol_ || c1 != selEndCol_) {
        selStartRow_ = s0;
        selEndRow_ = s1;
        selStartCol_ = c0;
        selEndCol_ = c1;
        emit selectionChanged();
    }
    SetTopRow(topRow_);
}

int GridModel::ColWidth(int col) const {
    if (col < 0 || col >= cols_) return 0;
    return colWidths_[static_cast<size_t>(col)];
}

void GridModel::SetColWidth(int col, int twips) {
    if (col < 0 || col >= cols_) return;
    // A negative width is stored as 0. The signal follows even when the width is unchanged.
    colWidths_[static_cast<size_t>(col)] = std::max(0, twips);
    emit layoutChangedTwips();
}

int GridModel::RowHeight(int row) const {
    if (row < 0 || row >= Rows()) return 0;
    return rowHeight_;
}

void GridModel::SetRowHeight(int twips) {
    rowHeight_ = std::max(0, twips);
    emit layoutChangedTwips();
}

bool GridModel::Enabled() const {
    return enabled_;
}

void GridModel::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    emit enabledChanged(on);
}

bool GridModel::Visible() const {
    return visible_;
}

void GridModel::SetVisible(bool on) {
    if (on == visible_) return;
    visible_ = on;
    emit visibleChanged(on);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gives 0. The header is not counted, as views
    // get it through headerData().
    return parent.isValid() ? 0 : Rows() - 1;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // Adding 1 turns the model row into a grid row for the comparison with Rows() and for marks_
    // below.
    if (!index.isValid() || index.row() + 1 >= Rows() || index.column() >= cols_) return {};
    if (role == kMarkRole) return marks_[static_cast<size_t>(index.row() + 1)];
    if (role != Qt::DisplayRole) return {};
    const int col = index.column();
    return rows_.Visit(index.row(), [col](auto text) { return Shown(Field(text, col)); });
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= cols_)
        return {};
    return Field(QStringView(header_), section).toString();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    // Disabling the grid makes its cells unselectable but leaves the stored selection as it is.
    if (!index.isValid() || !enabled_) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace kv
