// Centring over the frame, read-only text boxes, keys, twips.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include "Events.h"
#include "FormUtil.h"
#include "Twips.h"

namespace kv {
namespace {

// Checks how dialogs are placed over a frame or on the screen, how text boxes are made read-only,
// how keystrokes are posted, and how twips convert to pixels. Placement is worked out in twips,
// while widgets are moved in pixels, so the widget tests convert back and allow a pixel of
// rounding. The registered frame is shared state that outlives a test, so the test that sets it
// also clears it.
TEST(CenterPosition, CentresOverTheFrameOrOnTheScreenPerAxis) {
    const QSize screen(15360, 11520);  // 1024 x 768 pixels
    struct Case {
        const char* what;
        QRect frame;
        QSize dialog;
        QPoint expected;
    } cases[] = {
        {"centred over the frame", {1000, 500, 9000, 6000}, {3000, 2000}, {4000, 2500}},
        {"half twips to the nearest", {0, 0, 9001, 6001}, {3000, 2000}, {3001, 2001}},
        {"frame partly off the left edge", {-6000, 500, 9000, 6000}, {2000, 2000}, {6680, 2500}},
        {"frame partly off the bottom", {1000, 9000, 9000, 6000}, {3000, 2000}, {4000, 4760}},
        {"dialog wider than a frame at the left", {0, 0, 3000, 11520}, {7320, 6270}, {4020, 2625}},
        {"past the right edge", {12000, 0, 9000, 11520}, {3000, 2000}, {6180, 4760}},
        {"dialog larger than the screen", {0, 0, 15360, 11520}, {16000, 12000}, {-320, -240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each axis falls back to the screen centre on its own. With the frame at x = -6000, the
        // centred x is -6000 + (9000 - 2000) / 2 = -2500, off the screen, so x becomes (15360 -
        // 2000) / 2 = 6680 while y stays 2500.
        EXPECT_EQ(CenterPosition(c.frame, c.dialog, screen), c.expected);
    }
}

TEST(CenterOverFrame, MovesTheDialogOverTheRegisteredFrameElseToTheScreenCentre) {
    QDialog dialog;
    dialog.resize(TwipsToPixels(QSize(3000, 1500)));
    const QSize screen = ScreenTwips();

    SetFrameWindow(nullptr);
    CenterOverFrame(&dialog);
    const QPoint atScreen = PixelsToTwips(dialog.frameGeometry()).topLeft();
    EXPECT_NEAR(atScreen.x(), (screen.width() - 3000) / 2, TwipsPerPixelX());
    EXPECT_NEAR(atScreen.y(), (screen.height() - 1500) / 2, TwipsPerPixelY());

    QMainWindow frame;
    frame.setGeometry(TwipsToPixels(1500, 900, 9000, 6000));
    SetFrameWindow(&frame);
    CenterOverFrame(&dialog);
    const QRect f = PixelsToTwips(frame.frameGeometry());
    const QPoint over = PixelsToTwips(dialog.frameGeometry()).topLeft();
    EXPECT_NEAR(over.x(), f.left() + (f.width() - 3000) / 2, TwipsPerPixelX());
    EXPECT_NEAR(over.y(), f.top() + (f.height() - 1500) / 2, TwipsPerPixelY());
    // The frame is a local about to be destroyed, so the registration must not outlive it.
    SetFrameWindow(nullptr);
}

TEST(MakeReadOnly, TextCanBeSelectedButNotTyped) {
    QLineEdit box;
    box.setText(QStringLiteral("Copyright"));
    MakeReadOnly(&box);
    box.selectAll();
    // All the text is selected, so in an editable box the first key would replace it.
    QTest::keyClicks(&box, QStringLiteral("xy"));
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QStringLiteral("Copyright"));
    EXPECT_EQ(box.selectedText(), QStringLiteral("Copyright"));
}

TEST(SendKey, PostsTheKeystrokeAndWaitProcessesIt) {
    QLineEdit box;
    SendKey(&box, Qt::Key_Space);
    EXPECT_EQ(box.text(), QString());  // only posted
    DoEvents();
    EXPECT_EQ(box.text(), QStringLiteral(" "));
    // With the last argument true the key is handled before the call returns, so no DoEvents is
    // needed.
    SendKey(&box, Qt::Key_A, Qt::ShiftModifier, true);
    EXPECT_EQ(box.text(), QStringLiteral(" A"));
}

TEST(Twips, FifteenTwipsAPixelAtNinetySixDpi) {
    // The figures below hold only at 96 dpi: 1440 twips to the inch / 96 = 15.
    if (LogicalDpiX() != 96.0 || LogicalDpiY() != 96.0) GTEST_SKIP() << "screen is not 96 dpi";
    EXPECT_EQ(TwipsPerPixelX(), 15);
    EXPECT_EQ(TwipsPerPixelY(), 15);
    EXPECT_EQ(TwipsToPixels(150, 30, 6975, 1575), QRect(10, 2, 465, 105));
    // Rounds to the nearest pixel: 7 / 15 is under a half, 8 / 15 over.
    EXPECT_EQ(TwipsToPixelsX(7), 0);
    EXPECT_EQ(TwipsToPixelsX(8), 1);
    EXPECT_EQ(PixelsToTwips(QRect(10, 2, 465, 105)), QRect(150, 30, 6975, 1575));
}

}  // namespace
}  // namespace kv
