#pragma once
// The list selection dialog: the open lists (the current list, then the registered saved lists)
// to pick from. Mode "C" picks exactly two lists to compare, mode "S" any number to bring
// forward. The caller writes the mode into Label1 before showing it modally; the dialog comes
// back hidden with its results readable.
#include <QDialog>
#include <QStringList>

#include "ListRegistry.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kv {

class DllLDlg : public QDialog {
    Q_OBJECT
public:
    explicit DllLDlg(QWidget* parent = nullptr);

    QLabel* Label1;      // the mode letter in, then the prompt
    QTreeWidget* List1;  // one item a list: its title, and its description in a second column
    QPushButton* cmdOkay;
    QPushButton* cmdCancel;
    QLabel* Index1;  // hidden: mode "C"'s two list numbers (" 0", " 3", "-1"), or "" after a cancel
    QLabel* Index2;

    // The item texts ("title TAB description") that are selected, in list order.
    QStringList SelectedItems() const;

    void Form_Activate();
    void List1_Click();
    void List1_DblClick();
    void cmdOkay_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Esc and the window menu's Close: as Cancel, the dialog hidden, not destroyed.
    void reject() override;

private:
    int SelectionCount() const;
    QString mode_;
};

// Runs the dialog in mode "C". Gives the two lists chosen (ChooseTwoLists); false when the user
// cancelled.
bool ChooseListsToCompare(ListChoice* choice);

// The compare command: two lists chosen in the dialog compared into a new comparison window,
// older list as (1); a chosen entry whose list cannot be found by its time stamp stops it with
// "The list (<title>) could not be found."
void RunCompareCommand();

// The show-lists command: the lists chosen in the dialog (mode "S") brought to the front in
// list order, a minimised one back in its normal state at the next cascade position. The dialog
// stays loaded, hidden, until the next use.
void RunShowListsCommand();

}  // namespace kv
