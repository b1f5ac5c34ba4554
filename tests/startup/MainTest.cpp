// The start-up routine in this process: the autoload of the command line, before any window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "Clock.h"
#include "DLLMDI.h"
#include "FormUtil.h"
#include "ListRegistry.h"
#include "MessageBox.h"
#include "ScriptedDialogs.h"
#include "Startup.h"
#include "TestSupport.h"

namespace kv::test {
namespace {

TEST(CommandLine, TheArgumentsAreOnePath) {
    const char* none[] = {"kelvane"};
    const char* one[] = {"kelvane", "/tmp/load list.txt"};
    const char* several[] = {"kelvane", "/tmp/load", "list.txt", "now"};
    EXPECT_EQ(CommandLineText(1, none), "");
    EXPECT_EQ(CommandLineText(2, one), "/tmp/load list.txt");
    EXPECT_EQ(CommandLineText(4, several), "/tmp/load list.txt now");
}

class MainTest : public testing::Test {
protected:
    void TearDown() override {
        frame_.reset();
        QApplication::processEvents();
        ResetListRegistry();
        EXPECT_TRUE(dialogs_.Unexpected().isEmpty())
            << dialogs_.Unexpected().join(QStringLiteral("; ")).toStdString();
    }
    ScriptedDialogs dialogs_;
    std::unique_ptr<DLLMDI> frame_;
};

// The autoload tells what failed; then the frame waits minimised and empty.
TEST_F(MainTest, AnAutoloadStartTellsItsMessagesThenWaitsMinimised) {
    TempDir dir;
    const std::string list = dir.File("loadlist.txt");
    WriteFile(list, dir.File("libnone.so") + "\r\n");
    dialogs_.Answer(IDOK).Answer(IDOK);
    frame_ = Main(list);
    frame_ = Main("several words as one path");
    ASSERT_EQ(dialogs_.Messages().size(), 2u);
    EXPECT_EQ(dialogs_.Messages()[0].text,
              QString::fromStdString("Could not find " + dir.File("libnone.so")));
    EXPECT_EQ(dialogs_.Messages()[1].text,
              QStringLiteral("Could not find input file several words as one path"));
    EXPECT_EQ(dialogs_.Messages()[1].title, QStringLiteral("Kelvane"));
    EXPECT_TRUE(frame_->isMinimized());
    EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
}

// A failed load before the last line asks with Yes and No and the exclamation icon.
TEST_F(MainTest, TheAbortQuestionIsAYesNoBoxWithTheExclamationIcon) {
    TempDir dir;
    const std::string list = dir.File("loadlist.txt");
    WriteFile(dir.File("notes.txt"), "text");
    WriteFile(list, dir.File("notes.txt") + "\r\n; more to come\r\n");
    dialogs_.Answer(IDYES);
    frame_ = Main(list);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].flags, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_TRUE(dialogs_.Messages()[0].text.startsWith(
        QString::fromStdString("Error loading " + dir.File("notes.txt") +
                               ". LoadLibrary call returned 11. Abort loading files?\n")));
}

}  // namespace
}  // namespace kv::test
