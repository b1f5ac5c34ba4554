#include "GridModel.h"

#include "PathText.h"

#include <algorithm>
#include <utility>

namespace kv {

namespace {

constexpr int kDefaultColWidth = 960;  // twips

// The col-th TAB-separated field of a row text (empty when the row has fewer fields).
QStringView Field(const QString& text, int col) {
    qsizetype start = 0;
    for (int i = 0; i < col; ++i) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'), start);
        if (tab < 0) return {};
        start = tab + 1;
    }
    qsizetype end = text.indexOf(QLatin1Char('\t'), start);
    if (end < 0) end = text.size();
    return QStringView(text).mid(start, end - start);
}

}  // namespace

GridModel::GridModel(int rows, int cols, QObject* parent)
    : QAbstractTableModel(parent),
      rows_(static_cast<size_t>(std::max(1, rows))),
      marks_(rows_.size(), 0),
      cols_(std::max(1, cols)),
      colWidths_(static_cast<size_t>(cols_), kDefaultColWidth) {}

int GridModel::Rows() const {
    return static_cast<int>(rows_.size());
}

void GridModel::SetRows(int rows) {
    rows = std::max(1, rows);
    const int old = Rows();
    if (rows < old) {
        beginRemoveRows({}, rows - 1, old - 2);
        rows_.resize(static_cast<size_t>(rows));
        marks_.resize(rows_.size());
        endRemoveRows();
    } else if (rows > old) {
        beginInsertRows({}, old - 1, rows - 2);
        rows_.resize(static_cast<size_t>(rows));
        marks_.resize(rows_.size());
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
    const bool cut = cols < cols_;
    cols_ = cols;
    if (cut) {
        for (QString& row : rows_) row = CutToCols(row);
        std::fill(marks_.begin(), marks_.end(), 0);
    }
    colWidths_.resize(static_cast<size_t>(cols_), kDefaultColWidth);
    endResetModel();
    ClampPositions();
    emit layoutChangedTwips();
}

QString GridModel::TextMatrix(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= cols_) return {};
    return Field(rows_[static_cast<size_t>(row)], col).toString();
}

void GridModel::SetTextMatrix(int row, int col, const QString& text) {
    if (row < 0 || row >= Rows() || col < 0 || col >= cols_) return;
    QString& stored = rows_[static_cast<size_t>(row)];
    QStringList cells = stored.split(QLatin1Char('\t'));
    while (cells.size() <= col) cells.append(QString());
    cells[col] = QString(text).replace(QLatin1Char('\t'), QLatin1Char(' '));
    stored = cells.join(QLatin1Char('\t'));
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex cell = index(row - 1, col);
        emit dataChanged(cell, cell);
    }
}

void GridModel::SetMarkReader(MarkReader reader) {
    markReader_ = reader;
}

uint8_t GridModel::Mark(int row) const {
    if (row < 0 || row >= Rows()) return 0;
    return marks_[static_cast<size_t>(row)];
}

QString GridModel::CutToCols(const QString& text) const {
    // The text up to its cols_-th TAB, in one pass: rows are short and their TABs close together.
    const QChar* chars = text.constData();
    int tabs = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars[i] == u'\t' && ++tabs == cols_) return text.left(i);
    }
    return text;
}

void GridModel::Append(const QString& text) {
    QString cells = CutToCols(text);
    uint8_t mark = 0;
    if (markReader_ != nullptr && cells.size() < text.size()) {
        const QStringView field = Field(text, cols_);
        mark = markReader_(field);
        if (mark != 0) cells = text.left(cells.size() + 1 + field.size());
    }
    rows_.push_back(std::move(cells));
    marks_.push_back(mark);
}

void GridModel::AddItem(const QString& text) {
    const int at = Rows() - 1;
    beginInsertRows({}, at, at);
    Append(text);
    endInsertRows();
}

void GridModel::AddItems(const QStringList& texts) {
    if (texts.isEmpty()) return;
    beginResetModel();
    rows_.reserve(rows_.size() + static_cast<size_t>(texts.size()));
    marks_.reserve(rows_.capacity());
    for (const QString& text : texts) Append(text);
    endResetModel();
    // A reset drops whatever the view kept; let it take the grid's state again.
    emit currentCellChanged();
    emit selectionChanged();
    emit topRowChanged();
}

void GridModel::RemoveItem(int row) {
    if (row < 1 || row >= Rows()) return;
    beginRemoveRows({}, row - 1, row - 1);
    rows_.erase(rows_.begin() + row);
    marks_.erase(marks_.begin() + row);
    endRemoveRows();
    ClampPositions();
}

QString GridModel::RowText(int row) const {
    if (row < 0 || row >= Rows()) return {};
    return rows_[static_cast<size_t>(row)];
}

std::vector<int> GridModel::LongestRows(int col, int count) const {
    if (col < 0 || col >= cols_ || count <= 0) return {};
    // The longest rows met so far as (length, row), kept in descending order; a row longer
    // than the shortest of them takes its place. count is a handful, so the insertion is cheap.
    std::vector<std::pair<qsizetype, int>> longest;
    longest.reserve(static_cast<size_t>(count) + 1);
    for (int row = 1; row < Rows(); ++row) {
        const qsizetype length = Field(rows_[static_cast<size_t>(row)], col).size();
        if (length == 0) continue;
        if (static_cast<int>(longest.size()) == count && length <= longest.back().first) continue;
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

QStringList GridModel::RowTexts(int from) const {
    QStringList texts;
    from = std::max(0, from);
    if (from >= Rows()) return texts;
    texts.reserve(Rows() - from);
    for (size_t i = static_cast<size_t>(from); i < rows_.size(); ++i) texts.append(rows_[i]);
    return texts;
}

int GridModel::Row() const {
    return row_;
}
int GridModel::Col() const {
    return col_;
}

void GridModel::SetCurrentCell(int row, int col) {
    row = std::clamp(row, 0, Rows() - 1);
    col = std::clamp(col, 0, cols_ - 1);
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
    row = std::clamp(row, 1, std::max(1, Rows() - 1));
    if (row == topRow_) return;
    topRow_ = row;
    emit topRowChanged();
}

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
    return parent.isValid() ? 0 : Rows() - 1;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() + 1 >= Rows() || index.column() >= cols_) return {};
    if (role == kMarkRole) return marks_[static_cast<size_t>(index.row() + 1)];
    if (role != Qt::DisplayRole) return {};
    // A path's bytes that are not UTF-8 show as their Latin-1 characters.
    return ShownText(Field(rows_[static_cast<size_t>(index.row() + 1)], index.column()));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= cols_)
        return {};
    return Field(rows_[0], section).toString();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !enabled_) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace kv
