/*
 * Shows a modal box that explains how to have libraries loaded at login. ShowAutoloadExplanation
 * builds the dialog on the stack, calls Form_Load to place and fill it, then blocks in exec until
 * the user closes it. The constructor only lays out the controls, so Form_Load has to run before
 * exec or the text box stays empty.
 */
#include "DLLBatch.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "FormUtil.h"
#include "Twips.h"

namespace kv {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kIndent = QString(25, u' ');

// Sets both roles because a plain widget paints its background from Window, while a text box
// paints behind its text from Base; one helper thus serves the dialog and Text1.
void SetGrey(QWidget* w) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    w->setPalette(pal);
}

}  // namespace

QString AutoloadExplanation() {
    return QStringLiteral(
               "You can instruct Kelvane to automatically load one or more libraries "
               "when you log in. ") +
           QStringLiteral(
               "Simply add Kelvane to the autostart programs of your desktop, and pass "
               "it a text file as a command line argument. ") +
           QStringLiteral("The text file consists of a list of files like this:") + kCrLf + kCrLf +
           kIndent + QStringLiteral("/opt/cstuff/libthis.so") + kCrLf + kIndent +
           QStringLiteral("/opt/cstuff/libthat.so") + kCrLf + kIndent +
           QStringLiteral("/home/test/libtheother.so") + kCrLf + kCrLf +
           QStringLiteral(
               "If this file were named loadlist.txt, the command of the autostart "
               "entry would look like this:") +
           kCrLf + kCrLf + kIndent + QStringLiteral("kelvane loadlist.txt") + kCrLf + kCrLf +
           QStringLiteral(
               "Note that this will not work with libraries that are loaded into memory "
               "before the Kelvane loader routine gets control. ");
}

DLLBatch::DLLBatch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DLLBatch"));
    setWindowTitle(QStringLiteral("Autoloading At Startup"));
    // CustomizeWindowHint drops the default title bar buttons, so only those named here are asked
    // for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    SetGrey(this);
    setFixedSize(TwipsToPixels(QSize(6300, 4200)));

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    PlaceTwips(Command1, 2580, 3630, 1155, 375);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFrameShape(QFrame::NoFrame);
    Text1->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetGrey(Text1);
    // In twips the box ends at 240 + 3225 = 3465, which leaves 165 above the button's top at 3630.
    PlaceTwips(Text1, 330, 240, 5655, 3225);

    connect(Command1, &QPushButton::clicked, this, &DLLBatch::Command1_Click);
}

void DLLBatch::Form_Load() {
    CenterOverFrame(this);
    MakeReadOnly(Text1);
    // The box breaks lines at LF; the CR of each CR LF would show as a glyph.
    QString shown = AutoloadExplanation();
    shown.remove(u'\r');
    Text1->setPlainText(shown);
    // The dialog is not shown yet; Qt remembers this choice and gives the button the focus when
    // the window appears.
    Command1->setFocus();
}

// Ends exec; its result is ignored, so OK and the close box have the same effect.
void DLLBatch::Command1_Click() {
    accept();
}

void ShowAutoloadExplanation() {
    DLLBatch box(FrameWindow());
    box.Form_Load();
    box.exec();
}

}  // namespace kv
