/*
 * Shows a modal dialog that explains how to have libraries loaded at login. The constructor builds
 * the controls at their design size; Form_Load must then run before exec, as it puts in the text,
 * grows the box to fit and centres the result. ShowAutoloadExplanation keeps that order and
 * returns when the user closes the window.
 */
#include "DLLBatch.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <cmath>

#include "ContextHelp.h"
#include "FormUtil.h"
#include "Twips.h"

namespace kv {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kIndent = QString(25, u' ');

void SetGrey(QWidget* w) {
    // A plain widget paints its background with Window and a text edit with Base, so setting both
    // lets one helper serve the dialog and its text box.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kFormGrey);
    pal.setColor(QPalette::Base, kFormGrey);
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
    SetHelpContext(this, kHelpAutoloading);
    // CustomizeWindowHint turns off the default decorations, leaving the title and the close
    // button asked for here.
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
    PlaceTwips(Text1, 330, 240, 5655, 3225);

    connect(Command1, &QPushButton::clicked, this, &DLLBatch::Command1_Click);
}

void DLLBatch::Form_Load() {
    MakeReadOnly(Text1);
    // The box breaks lines at LF; the CR of each CR LF would show as a glyph.
    QString shown = AutoloadExplanation();
    shown.remove(u'\r');
    Text1->setPlainText(shown);
    FitTextHeight(shown);
    // Centred after the fit: growing downwards later would leave the window too low.
    CenterOverFrame(this);
    Command1->setFocus();
}

// The text in this font wraps to more lines than the design's box holds: the box, and with it
// the window, grows downwards until the whole text shows, the button keeping its place below.
void DLLBatch::FitTextHeight(const QString& text) {
    // The box's own document gives its height in lines, not pixels, so a separate one with the
    // same font and margin is laid out to get pixels.
    QTextDocument measure;
    measure.setDefaultFont(Text1->font());
    measure.setDocumentMargin(Text1->document()->documentMargin());
    measure.setPlainText(text);
    // Measured as wrapped beside a scroll bar, which the box shows until it is tall enough.
    const int scrollBar = Text1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Text1);
    measure.setTextWidth(Text1->width() - 2 * Text1->frameWidth() - scrollBar);
    // Rounded up so that no part of a pixel is lost, with one line to spare. A text 300.2 high,
    // with no frame and a line spacing of 15, needs 316; in a box of 215 that makes grow 101, and
    // button and window follow by the same 101.
    const int needed = static_cast<int>(std::ceil(measure.size().height())) +
                       2 * Text1->frameWidth() + Text1->fontMetrics().lineSpacing();
    const int grow = needed - Text1->height();
    // A text that already fits leaves the design size alone; the box is not shrunk.
    if (grow <= 0) return;
    Text1->resize(Text1->width(), needed);
    Command1->move(Command1->x(), Command1->y() + grow);
    setFixedSize(width(), height() + grow);
}

void DLLBatch::Command1_Click() {
    accept();
}

void ShowAutoloadExplanation() {
    // Can live on the stack because exec blocks until the dialog ends; the controls are destroyed
    // with it, as its children.
    DLLBatch box(FrameWindow());
    box.Form_Load();
    box.exec();
}

}  // namespace kv
