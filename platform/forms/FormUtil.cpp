/*
 * Dialogs are placed over one registered frame and given a shared look. CenterOverFrame converts
 * pixel geometry to twips, lets CenterPosition work out each axis separately, and moves the dialog
 * with the result. The frame is shared state for the whole program, so it has to be registered
 * before a dialog is to be centred over it. The remaining routines set up widgets and hand back
 * those the caller still has to fill or connect.
 */
#include "FormUtil.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <cmath>

#include "Twips.h"

namespace kv {
namespace {

// Becomes null by itself when the frame is destroyed, so a late caller gets no dangling pointer.
QPointer<QWidget> frameWindow;

// One axis: centred over the frame, or on the screen when that leaves the screen.
int CenterAxis(int frameStart, int frameLength, int length, int screenLength) {
    // With a frame at 1000, 6000 long, and a dialog of 3000, this gives 2500. On a screen of
    // 15000, a frame at 13000 would give 14500 and an end at 17500, so the dialog goes to 6000
    // instead. A dialog longer than the screen gets a negative start and sticks out equally at
    // both ends.
    int at = frameStart + static_cast<int>(std::lround((frameLength - length) / 2.0));
    if (at < 0 || at + length > screenLength)
        at = static_cast<int>(std::lround((screenLength - length) / 2.0));
    return at;
}

}  // namespace

void SetFrameWindow(QWidget* frame) {
    frameWindow = frame;
}
QWidget* FrameWindow() {
    return frameWindow;
}

QPoint CenterPosition(const QRect& frame, const QSize& dialog, const QSize& screen) {
    return QPoint(CenterAxis(frame.left(), frame.width(), dialog.width(), screen.width()),
                  CenterAxis(frame.top(), frame.height(), dialog.height(), screen.height()));
}

void CenterOverFrame(QWidget* dialog) {
    if (!dialog) return;
    const QSize screen = ScreenTwips();
    // Without a frame, a frame the size of the screen puts the dialog in the screen's centre.
    const QRect frame =
        frameWindow ? PixelsToTwips(frameWindow->frameGeometry()) : QRect(QPoint(0, 0), screen);
    const QRect own = PixelsToTwips(dialog->frameGeometry());
    const QPoint at = CenterPosition(frame, own.size(), screen);
    MoveTwips(dialog, at.x(), at.y());
}

void MakeReadOnly(QLineEdit* box) {
    if (box) box->setReadOnly(true);
}

void MakeReadOnly(QPlainTextEdit* box) {
    if (box) box->setReadOnly(true);
}

void SetColors(QWidget* widget, std::initializer_list<QPalette::ColorRole> roles,
               const QColor& color) {
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : roles) palette.setColor(role, color);
    widget->setPalette(palette);
}

void UseFormLook(QWidget* form) {
    QFont formFont = form->font();
    formFont.setBold(true);
    form->setFont(formFont);
    // Without this a form that is a child widget would not paint the grey set below.
    form->setAutoFillBackground(true);
    SetColors(form, {QPalette::Window}, kFormGrey);
}

void SetUpReadOnlyWindow(QDialog* window, const QString& name, const QString& caption) {
    window->setObjectName(name);
    window->setWindowTitle(caption);
    // Changing the flags hides a window that is already visible, so this belongs before it is
    // shown.
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
}

QLabel* AddTitleLine(QWidget* window, QBoxLayout* layout) {
    auto* title = new QLabel(window);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    return title;
}

RefreshButtons AddRefreshButtons(QDialog* window, QBoxLayout* layout) {
    auto* buttons = new QHBoxLayout;
    auto* refresh = new QPushButton(QStringLiteral("&Refresh"), window);
    refresh->setObjectName(QStringLiteral("cmdRefresh"));
    auto* okay = new QPushButton(QStringLiteral("OK"), window);
    okay->setObjectName(QStringLiteral("cmdOkay"));
    okay->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(refresh);
    buttons->addWidget(okay);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Refresh is left unconnected here; the caller gets the button back to attach its own action.
    QObject::connect(okay, &QPushButton::clicked, window, &QDialog::accept);
    return {refresh, okay};
}

}  // namespace kv
