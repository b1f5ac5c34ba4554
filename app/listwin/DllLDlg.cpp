/*
 * Lets the user pick lists in one modal dialog that serves two commands, comparing two lists or
 * bringing some to the front. The caller writes "C" or "S" into Label1 before exec();
 * Form_Activate reads that letter as the mode, replaces it with the prompt and fills the list. The
 * answer stays in the dialog after it closes, as the selected items and, for a comparison, the
 * numbers in two hidden labels. Cancelling empties these, which is how the callers learn of it.
 * The commands at the end turn the answer into windows.
 */
#include "DllLDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "CompareLists.h"
#include "ContextHelp.h"
#include "DLLList.h"
#include "FormUtil.h"
#include "Frame.h"
#include "GridView.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "MessageBox.h"
#include "MousePointer.h"
#include "Twips.h"

namespace kv {

namespace {

constexpr int kItemText = Qt::UserRole;  // the item's text: title TAB description

// " 3" for a list number that is not negative, "-1" for one that is.
QString NumberText(int n) {
    return n < 0 ? QString::number(n) : u' ' + QString::number(n);
}

void AddListItem(QTreeWidget* list, ModuleList& window) {
    // The tree owns the item, and List1->clear() deletes it. It holds copies of the texts and no
    // pointer to the window, so a chosen list has to be looked up again by its text.
    auto* item = new QTreeWidgetItem(list, {window.Title(), window.Description()});
    item->setData(0, kItemText, window.Title() + u'\t' + window.Description());
}

// 0 is the current list and numbers from 1 are places in the registry. Callers sort out negative
// numbers first.
ModuleList* ListByNumber(int n) {
    return n == 0 ? MainList() : RegisteredList(n);
}

}  // namespace

DllLDlg::DllLDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DllLDlg"));
    SetHelpContext(this, kHelpListChoice);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon());
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kFormGrey);
    setPalette(grey);
    setAutoFillBackground(true);
    // A twip is 1/1440 inch, so at 96 dots an inch 15 twips make a pixel and the dialog measures
    // 469 by 194.
    setFixedSize(TwipsToPixels(QSize(7035, 2910)));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    PlaceTwips(Label1, 240, 240, 6555, 300);

    List1 = new QTreeWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setColumnCount(2);
    List1->setHeaderHidden(true);
    List1->setRootIsDecorated(false);
    List1->setSelectionMode(QAbstractItemView::MultiSelection);  // a click toggles an item
    List1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    QPalette listGrey = List1->palette();
    listGrey.setColor(QPalette::Base, kFormGrey);
    List1->setPalette(listGrey);
    PlaceTwips(List1, 180, 660, 6675, 1395);

    cmdOkay = new QPushButton(QStringLiteral("OK"), this);
    cmdOkay->setObjectName(QStringLiteral("cmdOkay"));
    cmdOkay->setDefault(true);
    cmdOkay->setEnabled(false);
    PlaceTwips(cmdOkay, 2130, 2340, 1125, 375);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    PlaceTwips(cmdCancel, 3750, 2340, 1125, 375);

    // Never shown: the two labels only carry the chosen list numbers to ChooseListsToCompare, and
    // empty text means no choice was made.
    Index1 = new QLabel(this);
    Index1->hide();
    Index2 = new QLabel(this);
    Index2->hide();

    setTabOrder(List1, cmdOkay);
    setTabOrder(cmdOkay, cmdCancel);
    // The selection signal also covers changes made with the keyboard or by selectAll, so the OK
    // button follows those too.
    connect(List1, &QTreeWidget::itemSelectionChanged, this, [this] { List1_Click(); });
    connect(List1, &QTreeWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    connect(cmdOkay, &QPushButton::clicked, this, [this] { cmdOkay_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    CenterOverFrame(this);
}

void DllLDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The mode letter must be in Label1 by now. It is overwritten by the prompt, so it has to be
    // written again before the dialog is shown another time.
    Form_Activate();
}

void DllLDlg::Form_Activate() {
    cmdOkay->setEnabled(false);
    List1->clear();
    if (ModuleList* main = MainList()) AddListItem(List1, *main);
    // Empty places are skipped, so an item's position is not its list number: with the current
    // list and lists 2 and 5 there are three items, at positions 0, 1 and 2.
    for (int n = 1; n <= kRegistrySize; ++n) {
        if (ModuleList* list = RegisteredList(n)) AddListItem(List1, *list);
    }
    mode_ = Label1->text().trimmed();
    if (mode_ == QLatin1String("C")) {
        Label1->setText(QStringLiteral("Select two lists to compare"));
        setWindowTitle(QStringLiteral("Compare Lists"));
        // With exactly two lists there is only one possible choice, so it is made in advance and
        // Enter is enough.
        if (List1->topLevelItemCount() == 2) {
            List1->selectAll();
            cmdOkay->setEnabled(true);
        }
    } else if (mode_ == QLatin1String("S")) {
        Label1->setText(QStringLiteral("Select which list(s) to show"));
        setWindowTitle(QStringLiteral("Show Lists"));
    } else {
        MsgBox(QStringLiteral("DllLDlg invalid arg"));
        List1->clear();
        // Hidden once its modal loop runs: a dialog hidden while it is being shown would leave
        // that loop waiting for a window nobody sees.
        QMetaObject::invokeMethod(
            this, [this] { done(Rejected); }, Qt::QueuedConnection);
    }
}

int DllLDlg::SelectionCount() const {
    int count = 0;
    for (int i = 0; i < List1->topLevelItemCount(); ++i) {
        if (List1->topLevelItem(i)->isSelected()) ++count;
    }
    return count;
}

// The order is from top to bottom in the list, not the order in which the user clicked.
QStringList DllLDlg::SelectedItems() const {
    QStringList items;
    for (int i = 0; i < List1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = List1->topLevelItem(i);
        if (item->isSelected()) items << item->data(0, kItemText).toString();
    }
    return items;
}

void DllLDlg::List1_Click() {
    const int count = SelectionCount();
    // A comparison needs exactly two, so selecting a third item disables OK again; showing takes
    // one or more.
    cmdOkay->setEnabled(mode_ == QLatin1String("C") ? count == 2 : count != 0);
}

void DllLDlg::List1_DblClick() {
    // Goes by the button's state, so a double click can't get round the required number of items.
    if (cmdOkay->isEnabled()) cmdOkay_Click();
}

void DllLDlg::cmdOkay_Click() {
    if (mode_ == QLatin1String("C")) {
        // Emptied first, so that a choice refused below leaves no numbers from an earlier try. The
        // dialog then stays open for another selection.
        Index1->clear();
        Index2->clear();
        ListChoice choice;
        if (const QString problem = ChooseTwoLists(SelectedItems(), &choice); !problem.isEmpty()) {
            MsgBox(problem);
            return;
        }
        // NumberText never gives an empty text, even for list 0, so a valid choice can't be
        // mistaken for a cancelled one.
        Index1->setText(NumberText(choice.first));
        Index2->setText(NumberText(choice.second));
    }
    done(Accepted);
}

// Emptying the labels makes ChooseListsToCompare return false, and emptying the list leaves
// RunShowListsCommand no items to go through. Neither caller looks at the result of exec().
void DllLDlg::cmdCancel_Click() {
    Index1->clear();
    Index2->clear();
    List1->clear();
    done(Rejected);
}

void DllLDlg::reject() {
    // Escape and the window's close button arrive here and must clear the answer just as Cancel
    // does. cmdCancel_Click ends with done(), since calling reject() there would recurse without
    // end.
    cmdCancel_Click();
}

bool ChooseListsToCompare(ListChoice* choice) {
    DllLDlg dialog(FrameWindow());
    dialog.Label1->setText(QStringLiteral("C"));
    dialog.exec();
    if (dialog.Index1->text().isEmpty() || dialog.Index2->text().isEmpty()) return false;
    // Worked out again from the same selection to fill the caller's choice, titles included; the
    // labels hold only the numbers.
    return ChooseTwoLists(dialog.SelectedItems(), choice).isEmpty();
}

namespace {

// The dialog the show-lists command left loaded; closed at the start of the next use.
QPointer<DllLDlg>& ShownDialog() {
    // The pointer turns null by itself if the frame deletes the dialog as its child, so the next
    // use can't delete it twice.
    static QPointer<DllLDlg> dialog;
    return dialog;
}

void BringForward(ModuleList& list) {
    auto* form = dynamic_cast<ListForm*>(&list);
    if (form == nullptr) return;
    QWidget* host = form->HostWindow();
    if (form->IsMinimized()) {
        Frame* frame = TheFrame();
        // Read before the restore, which makes the restored window the active one. The cascade
        // goes on from the active window: with its top at 1500 twips NextTop becomes 1875 here and
        // 2250 at the end of the function, given a large enough screen.
        const ListForm* active = frame != nullptr ? frame->ActiveList() : nullptr;
        if (active != nullptr && active->SubWindow() != nullptr) {
            NextTop = static_cast<float>(PixelsToTwipsY(active->SubWindow()->y()));
            NextLeft = static_cast<float>(PixelsToTwipsX(active->SubWindow()->x()));
        }
        AdvanceCascade(ScreenTwips());
        list.RestoreWindow();
        host->show();
    }
    host->raise();
    if (QMdiSubWindow* sub = form->SubWindow()) sub->mdiArea()->setActiveSubWindow(sub);
    AdvanceCascade(ScreenTwips());
}

}  // namespace

void RunShowListsCommand() {
    if (DllLDlg* earlier = ShownDialog()) delete earlier;
    auto* dialog = new DllLDlg(FrameWindow());
    ShownDialog() = dialog;
    dialog->Label1->setText(QStringLiteral("S"));
    dialog->exec();
    for (const QString& item : dialog->SelectedItems()) {
        const int n = FindListByStamp(item);
        // A number of 0 or less stands for the current list. A list no longer registered gives
        // null and is passed over.
        ModuleList* list = n <= 0 ? MainList() : RegisteredList(n);
        // Each list brought forward becomes the active one, so the last selected item ends up in
        // front.
        if (list != nullptr) BringForward(*list);
    }
}

void RunCompareCommand() {
    ListChoice choice{};
    if (!ChooseListsToCompare(&choice)) return;
    // Negative numbers mean that no list was found and must not reach the registry. If both are
    // missing, the message below names the first.
    ModuleList* first = choice.first < 0 ? nullptr : ListByNumber(choice.first);
    ModuleList* second = choice.second < 0 ? nullptr : ListByNumber(choice.second);
    if (first == nullptr || second == nullptr) {
        const QString& title = first == nullptr ? choice.firstTitle : choice.secondTitle;
        MsgBox(QStringLiteral("The list (") + title + QStringLiteral(") could not be found."));
        return;
    }
    SetMousePointer(vbHourglass);
    DLLList* window = CreateListWindow(kKindCompare);
    if (window != nullptr) {
        // The rows are filled in while the window is still unseen; RestoreWindow then shows and
        // activates it, after which its grid can take the focus.
        MakeComparison(*first, *second, *window);
        window->RestoreWindow();
        window->Grid1->setFocus();
    }
    SetMousePointer(vbDefault);
}

}  // namespace kv
