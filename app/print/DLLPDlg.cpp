/*
 * Builds the print options dialog and runs it modally for one answer. ChoosePrintScope creates it,
 * calls Form_Load to place it and preselect an option, then blocks in exec. The button handlers
 * leave the outcome in accepted_ and scope_, which are copied out before the dialog is deleted.
 */
#include "DLLPDlg.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "ContextHelp.h"
#include "FormUtil.h"
#include "ListPrint.h"
#include "Twips.h"

namespace kv {
namespace {

// The inside of the dialog, in twips.
constexpr int kWidth = 4680;
constexpr int kHeight = 1350;

QRadioButton* Option(QWidget* parent, const QString& caption, int index, int top) {
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(QStringLiteral("optPrint%1").arg(index));
    PlaceTwips(option, 270, top, 2565, 255);
    return option;
}

QPushButton* Button(QWidget* parent, const QString& caption, const char* name, int left, int top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    PlaceTwips(button, left, top, 1095, 375);
    return button;
}

}  // namespace

DLLPDlg::DLLPDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DLLPDlg"));
    setWindowTitle(QStringLiteral("Print List"));
    SetHelpContext(this, kHelpPrintList);
    // A title, a window menu and a close button; no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);
    UseFormLook(this);
    Frame3D1 = new QFrame(this);
    Frame3D1->setObjectName(QStringLiteral("Frame3D1"));
    Frame3D1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    optPrint[0] = Option(Frame3D1, QStringLiteral("Print entire list"), 0, 240);
    optPrint[1] = Option(Frame3D1, QStringLiteral("Print displayed items only"), 1, 570);
    // The options as wide as their captions in this font, the frame and the buttons making room.
    int optionWidth = 2565;
    for (QRadioButton* option : optPrint)
        optionWidth = std::max(optionWidth, PixelsToTwipsX(option->sizeHint().width()));
    // These tops settle where the options stand, replacing the placement Option gave them.
    const int tops[] = {240, 570};
    for (size_t i = 0; i < optPrint.size(); ++i)
        PlaceTwips(optPrint[i], 270, tops[i], optionWidth, 255);
    // Whatever the options gain beyond 2565 is added to the frame's width, the buttons' left and
    // the dialog's width. Options 2800 wide give a growth of 235: frame 3220, buttons at 3625,
    // dialog 4915.
    const int growth = optionWidth - 2565;
    PlaceTwips(Frame3D1, 180, 150, 2985 + growth, 975);

    cmdOkay = Button(this, QStringLiteral("Okay"), "cmdOkay", 3390 + growth, 240);
    cmdOkay->setDefault(true);
    cmdCancel = Button(this, QStringLiteral("Cancel"), "cmdCancel", 3390 + growth, 750);
    // Without this, Cancel would become the default button while focused; Enter keeps meaning
    // Okay.
    cmdCancel->setAutoDefault(false);
    setFixedSize(TwipsToPixels(QSize(kWidth + growth, kHeight)));

    connect(cmdOkay, &QPushButton::clicked, this, &DLLPDlg::cmdOkay_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &DLLPDlg::cmdCancel_Click);
}

void DLLPDlg::Form_Load() {
    CenterOverFrame(this);
    // Wherever the frame is, the whole dialog stays on the screen.
    const QSize screen = ScreenTwips();
    const QRect own = PixelsToTwips(frameGeometry());
    int left = own.left(), top = own.top();
    // Adds top and height because QRect::bottom() is one less than that sum. With a screen 12000
    // high, a dialog 1800 high at 11000 moves up to 10200.
    if (own.top() + own.height() > screen.height()) top = screen.height() - own.height();
    if (own.left() + own.width() > screen.width()) left = screen.width() - own.width();
    if (left != own.left() || top != own.top()) MoveTwips(this, left, top);
    optPrint[0]->setChecked(true);
    optPrint[0]->setFocus();
}

void DLLPDlg::cmdOkay_Click() {
    accepted_ = true;
    // The two options share a parent, so Qt keeps them exclusive and testing the first is enough.
    scope_ = optPrint[0]->isChecked() ? kScopeAll : kScopeDisplayed;
    accept();
}

void DLLPDlg::cmdCancel_Click() {
    reject();
}

// Cancel's click ends here too. scope_ is not cleared, so it means something only when Accepted()
// is true.
void DLLPDlg::reject() {
    accepted_ = false;
    QDialog::reject();
}

std::optional<QString> ChoosePrintScope() {
    // On the heap and watched: if the frame goes while the dialog is open, it takes the dialog.
    QPointer<DLLPDlg> dialog = new DLLPDlg(FrameWindow());
    dialog->Form_Load();
    dialog->exec();
    // The pointer is null if the parent deleted the dialog during exec, so this test precedes any
    // further use of it and counts as a cancel.
    if (!dialog) return std::nullopt;
    std::optional<QString> scope;
    if (dialog->Accepted()) scope = dialog->Scope();
    delete dialog;
    return scope;
}

}  // namespace kv
