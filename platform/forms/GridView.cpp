#include "GridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

#include "GridModel.h"
#include "Twips.h"

namespace kv {
namespace {

// Sets a flag for the length of a scope.
class Applying {
public:
    explicit Applying(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~Applying() { flag_ = before_; }
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;

private:
    bool& flag_;
    bool before_;
};

// Draws a marked row's cells in its mark's colours; the mark number is one byte the model keeps
// for each row, so painting costs no more than for any other row.
class MarkDelegate : public QStyledItemDelegate {
public:
    MarkDelegate(const std::vector<GridMark>& marks, QObject* parent)
        : QStyledItemDelegate(parent), marks_(marks) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const size_t mark = index.data(GridModel::kMarkRole).toUInt();
        if (mark == 0 || mark >= marks_.size()) return;
        option->palette.setColor(QPalette::Text, marks_[mark].text);
        option->backgroundBrush = marks_[mark].background;
        if (index.column() == 0) option->text.prepend(marks_[mark].cue);
    }

private:
    const std::vector<GridMark>& marks_;
};

// Plain text as a tooltip: outside text (a path, a version) that looks like markup is escaped,
// so that it is never taken for rich text.
QString PlainTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
           QStringLiteral("</qt>");
}

}  // namespace

GridView::GridView(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new MarkDelegate(marks_, this));
    // The view never selects by itself: it shows the model's selection (set from clicks and by the
    // program), so what the program reads and what the user sees cannot drift apart.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        if (grid_ && !applying_) grid_->SetTopRow(verticalScrollBar()->sliderPosition() + 1);
    });
    // A width the user drags becomes the model's, so that refilling the grid keeps it.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (!grid_ || applying_ || column >= grid_->Cols()) return;
                grid_->SetColWidth(column, PixelsToTwipsX(width));
                if (headerPressed_) emit ColumnDragged(column);
            });
    horizontalHeader()->viewport()->installEventFilter(this);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            headerPressed_ = true;
        if (event->type() == QEvent::MouseButtonRelease) headerPressed_ = false;
    }
    return QTableView::eventFilter(watched, event);
}

int GridView::CellWidth(const QString& text) const {
    if (text.isEmpty()) return 0;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin + 1;
}

void GridView::SetMarks(std::vector<GridMark> marks) {
    marks_ = std::move(marks);
    viewport()->update();
}

QString GridView::CellTip(const QModelIndex& cell) const {
    if (!cell.isValid() || !grid_) return {};
    QString tip = cell.data().toString();
    if (tip.isEmpty() || CellWidth(tip) <= visualRect(cell).width()) tip.clear();
    const size_t mark = cell.data(GridModel::kMarkRole).toUInt();
    if (mark != 0 && mark < marks_.size() && marks_[mark].tip) {
        if (!tip.isEmpty()) tip += u'\n';
        tip += marks_[mark].tip(grid_->RowText(cell.row() + 1));
    }
    return tip;
}

bool GridView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) emit ViewResized();
    if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex cell = indexAt(help->pos());
    const QString tip = CellTip(cell);
    if (!tip.isEmpty()) {
        QToolTip::showText(help->globalPos(), PlainTip(tip), viewport(), visualRect(cell));
    } else {
        QToolTip::hideText();
    }
    return true;
}

void GridView::SetGrid(GridModel* grid) {
    if (grid_) disconnect(grid_, nullptr, this, nullptr);
    grid_ = grid;
    setModel(grid);
    if (!grid) return;
    connect(grid, &GridModel::selectionChanged, this, &GridView::ShowSelection);
    connect(grid, &GridModel::selectionChanged, this, &GridView::ShowCurrentCell);
    connect(grid, &GridModel::currentCellChanged, this, &GridView::ShowCurrentCell);
    connect(grid, &GridModel::topRowChanged, this, &GridView::ShowTopRow);
    connect(grid, &GridModel::layoutChangedTwips, this, &GridView::ShowSizes);
    connect(grid, &GridModel::enabledChanged, this, &QWidget::setEnabled);
    connect(grid, &GridModel::visibleChanged, this, &GridView::ShowVisible);
    connect(grid, &QAbstractItemModel::modelReset, this, &GridView::ShowAll);
    connect(grid, &QAbstractItemModel::rowsRemoved, this, &GridView::ShowAll);
    ShowAll();
    setEnabled(grid->Enabled());
    // A child follows the model's flag at once; a view that is a window of its own is not shown
    // just by getting its model.
    if (!isWindow() || !grid->Visible()) setVisible(grid->Visible());
}

// A grid that is hidden while it is refilled (as a type filter does) and had the keyboard focus
// takes it back when it is shown again, enabled, and the focus is still among its own window's
// controls: the refill is no reason for the focus to move on to the next control.
void GridView::ShowVisible(bool on) {
    if (!on) refocus_ = hasFocus();
    setVisible(on);
    if (!on || !refocus_) return;
    refocus_ = false;
    QWidget* focus = QApplication::focusWidget();
    if (isEnabled() && (focus == nullptr || window()->isAncestorOf(focus))) setFocus();
}

int GridView::VisibleDataRows() const {
    if (!grid_) return 0;
    const int rowPx = verticalHeader()->defaultSectionSize();
    if (rowPx <= 0) return 0;
    return std::max(viewport()->height() / rowPx, viewport()->height() > 0 ? 1 : 0);
}

void GridView::ShowSelection() {
    if (!grid_ || !selectionModel()) return;
    Applying on(applying_);
    const int last = grid_->Rows() - 1;
    const int start = std::max(1, grid_->SelStartRow());
    const int end = std::min(last, grid_->SelEndRow());
    if (last < 1 || grid_->SelEndRow() < 1 || start > end) {
        selectionModel()->clearSelection();
        return;
    }
    const QItemSelection rows(grid_->index(start - 1, 0), grid_->index(end - 1, grid_->Cols() - 1));
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

void GridView::ShowCurrentCell() {
    if (!grid_ || !selectionModel()) return;
    Applying on(applying_);
    // Moving the cursor would scroll the view to it; the top row is the model's to decide.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    // The focus stands on the current cell, or, while that is the header (as after a whole-row
    // selection), on the first selected row.
    int row = grid_->Row();
    if (row < 1 && grid_->SelEndRow() >= 1) row = std::max(1, grid_->SelStartRow());
    const QModelIndex cell =
        row >= 1 && row < grid_->Rows() ? grid_->index(row - 1, grid_->Col()) : QModelIndex();
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
}

void GridView::ShowTopRow() {
    if (!grid_) return;
    Applying on(applying_);
    verticalScrollBar()->setValue(grid_->TopRow() - 1);
}

void GridView::ShowSizes() {
    if (!grid_) return;
    Applying on(applying_);
    for (int c = 0; c < grid_->Cols(); ++c)
        horizontalHeader()->resizeSection(c, TwipsToPixelsX(grid_->ColWidth(c)));
    const int rowPx = std::max(
        1, TwipsToPixelsY(grid_->RowHeight(1) > 0 ? grid_->RowHeight(1) : grid_->RowHeight(0)));
    verticalHeader()->setDefaultSectionSize(rowPx);
    horizontalHeader()->setFixedHeight(std::max(1, TwipsToPixelsY(grid_->RowHeight(0))));
}

void GridView::ShowAll() {
    ShowSizes();
    ShowSelection();
    ShowCurrentCell();
    ShowTopRow();
}

void GridView::updateGeometries() {
    QTableView::updateGeometries();
    // The scroll range has just been worked out again; the model's top row still holds.
    if (grid_ && !applying_) ShowTopRow();
}

void GridView::TakeTopRowFromView() {
    if (!grid_ || applying_) return;
    const int top = verticalScrollBar()->value() + 1;
    if (top != grid_->TopRow()) grid_->SetTopRow(top);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    if (!grid_) return QTableView::keyPressEvent(event);
    int key = event->key();
    emit KeyDown(&key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    const QModelIndex now = currentIndex();
    if (now.isValid() && now != before) {
        const int row = now.row() + 1;
        grid_->SetCurrentCell(row, now.column());
        grid_->SetSelection(row, row, 0, grid_->Cols() - 1);
    }
    TakeTopRowFromView();
}

void GridView::mousePressEvent(QMouseEvent* event) {
    doubleClicked_ = false;
    pressedOnCell_ = false;
    QTableView::mousePressEvent(event);
    if (!grid_ || event->button() != Qt::LeftButton) return;
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (cell.isValid()) {
        const int row = cell.row() + 1;
        grid_->SetCurrentCell(row, cell.column());
        grid_->SetSelection(row, row, 0, grid_->Cols() - 1);
        pressedOnCell_ = true;
    }
    TakeTopRowFromView();
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const bool click = pressedOnCell_ && !doubleClicked_;
    pressedOnCell_ = false;
    doubleClicked_ = false;
    if (click) emit Click();
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (!grid_ || event->button() != Qt::LeftButton) return;
    if (!indexAt(event->position().toPoint()).isValid()) return;
    doubleClicked_ = true;
    emit DblClick();
}

}  // namespace kv
