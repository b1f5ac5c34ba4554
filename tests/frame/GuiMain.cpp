// The main of the window tests: a QApplication (offscreen under CTest) and, after every test, a
// check that no top-level window was left open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace {

class NoWindowLeftOpen : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        QApplication::processEvents();
        QStringList open;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                open << QStringLiteral("%1 \"%2\"")
                            .arg(QString::fromLatin1(w->metaObject()->className()),
                                 w->windowTitle());
            }
        }
        EXPECT_TRUE(open.isEmpty()) << "windows left open: " << open.join(", ").toStdString();
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new NoWindowLeftOpen);
    return RUN_ALL_TESTS();
}
