#include "HelpWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kv {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Kelvane Help"));
    txtHelp = new QTextBrowser(this);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    // The document's own links ("#ctx30") move within it; nothing is opened outside.
    txtHelp->setOpenLinks(true);
    txtHelp->setOpenExternalLinks(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(txtHelp);
    resize(640, 560);
    // Beside the program rather than over its lists: at the right edge of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() + 1, area.top());
    }
}

void HelpWindow::StandAbove(QWidget* dialog) {
    if (parentWidget() == dialog) return;
    const QRect place = geometry();
    const bool shown = isVisible();
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    setParent(dialog, windowFlags());
    setGeometry(place);
    if (dialog) dialog->installEventFilter(this);
    if (shown) show();
}

// The dialog closes: the help stays open where it is, and no longer goes with the dialog.
bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Hide) StandAbove(nullptr);
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::ShowDocument(const QString& html, const QString& anchor) {
    anchor_ = anchor;
    // Shown first, so that the document is laid out at the window's width before it scrolls.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    txtHelp->setHtml(html);
    txtHelp->verticalScrollBar()->setValue(0);
    txtHelp->scrollToAnchor(anchor);
}

}  // namespace kv
