// The main of the GUI test executables: a QApplication for the widgets (offscreen in CTest), and
// after every test a check that it left no top-level window open.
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
            if (w->isVisible())
                open << QStringLiteral("%1 \"%2\"")
                            .arg(QString::fromLatin1(w->metaObject()->className()),
                                 w->windowTitle());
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
