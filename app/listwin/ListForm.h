#pragma once
// What the current list window (DLLMain) and the list windows (DLLList) share: the controls
// that hold a list, the list seen as a kv::ModuleList, the layout rule, the description box's
// focus rule, the lblMsg action channel with its busy flag, the menu bar the frame shows while
// the window is active, what activation shows on the frame, and the grid's click and
// double-click. Each window adds its own handlers.
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "ColumnFit.h"
#include "GridModel.h"
#include "ListLayout.h"
#include "ModuleList.h"

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;

namespace kv {

class GridView;
struct SelectedItem;

// A hidden list box: an ordered collection of row texts.
class ListBox : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    RowList items;
};

// The description box; reports how the focus arrived.
class DescriptionBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
signals:
    void GotFocus(Qt::FocusReason reason);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class ListForm : public QWidget, public ModuleList {
    Q_OBJECT
public:
    explicit ListForm(QWidget* parent = nullptr);
    ~ListForm() override;

    // kv::ModuleList over the controls.
    QString Tag() const override { return tag_; }
    void SetTag(const QString& kind) override;
    QString Caption() const override { return windowTitle(); }
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    QString Title() const override;
    void SetTitle(const QString& title) override;
    QString Description() const override;
    void SetDescription(const QString& text) override;
    QString Filter() const override;
    void SetFilter(const QString& filter) override;
    QString CountText() const override;
    void SetCountText(const QString& text) override;
    RowList& BaseRows() override { return lstBase->items; }
    GridModel& Grid() override { return grid_; }
    int MWidthTwips() const override;
    int CellWidthTwips(const QString& text) const override;
    void SendMsg(const QString& code) override;
    QString Msg() const override;
    void CloseWindow() override;

    // The child window that hosts this form in the frame (null before it is added).
    QMdiSubWindow* SubWindow() const;
    // The window that is moved, sized, shown and closed: the child window, or the form itself
    // before it is in the frame.
    QWidget* HostWindow();
    bool IsMinimized() const;

    // The menus the frame's menu bar shows while this window is active.
    const QList<QMenu*>& Menus() const { return menus_; }

    // The frame calls these when the window becomes, or stops being, the active child. Leaving,
    // a window keeps the filter the type boxes show (a comparison has none).
    virtual void Form_Activate() = 0;
    void Form_Deactivate();

    // Prints this window's list (the "PRINT" action code).
    void PrintThisList();

    // Version information of the selected module, asking for the file first or not.
    virtual void ShowVersionInfo(bool askForFile) = 0;

    // Whole data rows the grid shows, as the last layout computed them.
    int VisibleRows() const { return layout_.visibleRows; }
    const ListLayout& LastLayout() const { return layout_; }

    // Controls, named as the form names them.
    QLabel* ListTitle;
    GridView* Grid1;
    QLabel* lblDisplayCnt;
    QLabel* Label1;
    DescriptionBox* txtCmmt;
    ListBox* lstBase;
    QLabel* lblShowState;
    QLabel* lblMsg;

    // The menu items every list window has (BuildListMenus makes them).
    QAction* mnuSave;
    QAction* mnuRestore;
    QAction* mnuPrint;
    QAction* mnuPrintSetup;
    QAction* mnuQuit;
    QAction* mnuRefresh;
    QAction* mnuShow;
    QAction* mnuCompare;
    QAction* mnuVersionInfo;
    QAction* mnuAutoload;
    QAction* mnuHelpContents;
    QAction* mnuAbout;

protected:
    // Performs the code now in lblMsg (called on every change of its text): the codes every list
    // window performs alike (SAVE, PRINT, COMPARE, FILTER) here, the others by PerformOwnAction;
    // then lblMsg is empty again, unless it holds UNLOADREGARDLESS, which stays so that the close
    // that follows asks nothing. A code that arrives while one is performed is ignored.
    void lblMsg_Change();
    // The window's own action codes; any other is ignored.
    virtual void PerformOwnAction(const QString& code) = 0;
    void Form_Resize();
    void txtCmmt_GotFocus(Qt::FocusReason reason);
    // What every list window's activation shows on the frame: the window's filter on the type
    // boxes (a comparison hides them), Compare while two lists are open, the library buttons for
    // the current list only; and a window in view is where the next list window cascades from.
    void ShowOnFrame();
    // A grid click: GridClicked, the click timer, whole-row selection.
    virtual void Grid1_Click();
    // A double-click within a second of the click shows the row's version information.
    void Grid1_DblClick();
    void Grid1_KeyDown(int* key);
    // Places the hosting child window in twips (outer size).
    void PlaceWindowTwips(int left, int top, int width, int height);
    void SetWindowSizeTwips(int width, int height);
    QMenu* AddMenu(const QString& title, int helpContext = 0);
    // The File, Actions, Options, Window and Help menus with the handlers they share; the
    // window connects mnuRefresh itself. Returns the Actions menu, for the current list to add
    // its library items at its end.
    QMenu* BuildListMenus();
    // The file the version window is to read for a selected module: its exact path, and with
    // askForFile the file the user then chooses. Nothing when the module is not on disk (after
    // saying so) or the user cancelled.
    static std::optional<QString> ChooseVersionFile(const SelectedItem& selected, bool askForFile);

    void resizeEvent(QResizeEvent* event) override;

    bool layoutSuppressed_ = false;  // the window is being sized during its load
    double margin_ = 120;            // the description gap
    GridModel grid_;
    QList<QMenu*> menus_;

private:
    void mnuPrintSetup_Click();
    // Performs a code that every list window performs alike; false for any other code.
    bool PerformSharedAction(const QString& code);
    // Name and Path as wide as their longest texts while the grid has room (ColumnFit.h).
    void FitColumns();

    bool busy_ = false;  // an action code is being performed
    QString tag_;
    ListLayout layout_;
    ColumnWidths content_{};  // what the rows in the grid need, measured when they came
};

// Adds an item to a menu under its control name.
QAction* AddItem(QMenu* menu, const QString& text, const char* name);

}  // namespace kv
