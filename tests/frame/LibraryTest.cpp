// The library operations of the current list window and the autoload explanation window.
#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DLLBatch.h"
#include "FrameFixture.h"
#include "ModalDriver.h"

namespace kv::test {
namespace {

// The explanation opens modally from the Options menu of the current list and of a list window,
// shows its text read-only and closes with OK.
TEST_F(FrameTest, AutoloadingOpensTheExplanationFromBothListWindows) {
    Refresh();
    ASSERT_NE(Registered(1), nullptr);
    QString expected = AutoloadExplanation();
    EXPECT_EQ(expected.count(QStringLiteral("\r\n")), 10);
    EXPECT_TRUE(expected.contains(QString(25, u' ') + QStringLiteral("kelvane loadlist.txt")));
    expected.remove(u'\r');
    for (ListForm* form : {static_cast<ListForm*>(main), static_cast<ListForm*>(Registered(1))}) {
        Activate(form);
        bool seen = false;
        ModalDriver driver([&](QWidget* modal) {
            auto* box = qobject_cast<DLLBatch*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Autoloading At Startup"));
            EXPECT_TRUE(box->Text1->isReadOnly());
            EXPECT_EQ(box->Text1->toPlainText(), expected);
            EXPECT_EQ(box->Text1->focusPolicy(), Qt::ClickFocus);
            EXPECT_EQ(box->focusWidget(), box->Command1);
            box->Command1->click();
            EXPECT_FALSE(box->isVisible());
        });
        form->mnuAutoload->trigger();
        EXPECT_TRUE(seen);
        EXPECT_EQ(driver.Handled(), 1);
    }
}

}  // namespace
}  // namespace kv::test
