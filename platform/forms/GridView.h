#pragma once
// The grid on screen: a QTableView over a GridModel. The model's row 0 is the header; data row r
// is the view's row r - 1. The model is the truth: its selection (whole rows), top row, current
// cell (the focus, on the selected row while the current cell is the header), column widths and
// row heights, enabled and visible flags show in the view; what the user
// does (a click, scrolling, keys the program does not consume, a column width dragged) is
// written back to the model. A cell too narrow for its text shows the whole text as its tooltip;
// a marked row (GridModel::Mark) shows in its mark's colours, and its mark's tooltip below that.
#include <QColor>
#include <QTableView>
#include <functional>
#include <vector>

namespace kv {

class GridModel;

// How the rows of one mark number look: their text and background colours, a cue drawn before
// the first cell's text (empty for none), and their tooltip, made from the row's text
// (GridModel::RowText) when the pointer rests on it.
struct GridMark {
    QColor text;
    QColor background;
    QString cue;
    std::function<QString(const QString& rowText)> tip;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    void SetGrid(GridModel* grid);  // not owned; the view follows it from now on
    GridModel* Grid() const { return grid_; }
    // The look of each mark number (marks[0] is never used: 0 is no mark).
    void SetMarks(std::vector<GridMark> marks);
    // The tooltip of a cell: its whole text where the column cuts it, then its row's mark's tip;
    // empty when it has neither.
    QString CellTip(const QModelIndex& cell) const;

    // Whole data rows the viewport shows at once (at least 1 when the view has any height).
    int VisibleDataRows() const;
    // The width in pixels a cell needs to show text whole: the text in the grid's font, the
    // item's margins and the grid line.
    int CellWidth(const QString& text) const;

signals:
    // A mouse click on a data cell: the model's current cell and selection are already that
    // cell's row when this is raised (on release; the second click of a double-click raises
    // DblClick instead).
    void Click();
    void DblClick();
    // Before the view handles a key: a slot may set *key to 0 to consume it. key is a Qt::Key.
    void KeyDown(int* key, Qt::KeyboardModifiers modifiers);
    // The user dragged a column's edge: the model already holds the new width.
    void ColumnDragged(int column);
    // The area that shows the cells changed its size (the view, or its scroll bars, did).
    void ViewResized();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowVisible(bool on);
    void ShowSelection();
    void ShowCurrentCell();
    void ShowTopRow();
    void ShowSizes();
    void ShowAll();
    void TakeTopRowFromView();

    GridModel* grid_ = nullptr;
    std::vector<GridMark> marks_;
    bool refocus_ = false;   // hidden while it had the focus
    bool applying_ = false;  // the view is being set from the model
    bool pressedOnCell_ = false;
    bool doubleClicked_ = false;
    bool headerPressed_ = false;  // a mouse button is down on the header: a width is the user's
};

}  // namespace kv
