// The Qt help engine's window while a dialog is modal: it opens above the dialog and takes the
// mouse and keys there, and stays open, a window of its own again, once the dialog has closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>

#include "Help.h"
#include "HelpWindow.h"
#include "ModalDriver.h"
#include "TestSupport.h"

namespace kv {
namespace {

// Counts the mouse presses that reach an object.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

HelpWindow* ShownHelpWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<HelpWindow*>(w); help && help->isVisible()) return help;
    }
    return nullptr;
}

TEST(HelpWindowTest, OpensAboveAModalDialogAndTakesInputThere) {
    test::TempDir dir;
    const QString file = QString::fromStdString(dir.File("help.html"));
    test::WriteFile(file.toStdString(),
                    "<html><body><h1><a name=\"contents\"></a>Contents</h1>"
                    "<h2><a name=\"ctx50\"></a>A dialog</h2><p>Its own topic.</p></body></html>");
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("A dialog"));
    QPointer<HelpWindow> help;
    PressCounter counter;
    ModalDriver driver([&](QWidget* modal) {
        ASSERT_TRUE(WinHelp(modal, file, HELP_CONTEXT, 50));
        help = ShownHelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->Anchor(), QStringLiteral("ctx50"));
        // Above the dialog: a window of the dialog's own, so that the dialog's modality leaves
        // it usable and the window manager keeps it in front of the dialog.
        EXPECT_EQ(help->parentWidget(), modal);
        EXPECT_TRUE(help->isWindow());
        help->txtHelp->viewport()->installEventFilter(&counter);
        // Through the window system, which is where a modal dialog blocks other windows.
        QWidget* viewport = help->txtHelp->viewport();
        const QPoint at = viewport->mapTo(help.data(), viewport->rect().center());
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, at);
    });
    dialog.exec();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(counter.presses, 1) << "the help window is blocked by the dialog";
    ASSERT_NE(help, nullptr) << "the help window went with the dialog";
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->parentWidget(), nullptr);
    WinHelp(nullptr, QString(), HELP_QUIT, 0);
    QApplication::processEvents();
    EXPECT_EQ(ShownHelpWindow(), nullptr);
}

}  // namespace
}  // namespace kv
