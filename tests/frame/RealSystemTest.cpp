// The frame over the real system: the current list comes from libkelvaned.so's walk, and a
// missing library is reported by name before any window appears.
#include <unistd.h>
#include <QCheckBox>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FrameFixture.h"
#include "KvBinding.h"
#include "MessageBox.h"
#include "SharedObject.h"

namespace kv::test {
namespace {

class RealSystemTest : public FrameTest {
protected:
    RealSystemTest() { loadFrame = false; }
    void SetUp() override {
        FrameTest::SetUp();
        SetCurrentListSource(nullptr);
        SetClockSource({});
        LoadFrame();
    }
};

TEST_F(RealSystemTest, CurrentListHoldsThisProgramAndTheLibrariesItMaps) {
    const QRegularExpression title(
        QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d -- (\\d+) modules$"));
    const QRegularExpressionMatch match = title.match(main->Title());
    ASSERT_TRUE(match.hasMatch()) << main->Title().toStdString();
    const int modules = match.captured(1).toInt();
    EXPECT_EQ(modules, main->BaseRows().size());
    EXPECT_EQ(main->CountText(), QStringLiteral("%1 rows displayed").arg(modules));

    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // By its folder too: the same test program may run from another build tree at the same time.
    EXPECT_GT(RowOf(main, QFileInfo(self).fileName(), QFileInfo(self).absolutePath() + u'/'), 0);
    EXPECT_GT(RowOf(main, QStringLiteral("libkelvaned.so")), 0);

    // Only libraries by the DLL box: every row left is a shared object or a Windows library (those
    // that Wine maps, when it runs).
    for (int i = 1; i < 6; ++i) frame->chkShowMod[i]->click();
    ASSERT_GT(main->Grid().Rows(), 2);
    for (int r = 1; r < main->Grid().Rows(); ++r) {
        const QString name = main->Grid().TextMatrix(r, 0);
        EXPECT_TRUE(name.contains(QStringLiteral(".so")) ||
                    name.contains(QStringLiteral(".dll"), Qt::CaseInsensitive))
            << name.toStdString();
    }

    Refresh();
    EXPECT_EQ(RegisteredCount(), 1);
    EXPECT_EQ(Registered(1)->BaseRows().size(), modules);
}

class ModuleLibraryTest : public testing::Test {
protected:
    void TearDown() override { KvBinding::SetProgramDirectory(ProgramDirectory()); }
};

TEST_F(ModuleLibraryTest, AMissingLibraryIsReportedByName) {
    QTemporaryDir empty;
    ScriptedDialogs dialogs;
    dialogs.Answer(IDOK);
    KvBinding::SetProgramDirectory(empty.path().toStdString());
    EXPECT_FALSE(CheckModuleLibrary());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_TRUE(dialogs.Messages()[0].text.startsWith(
        QStringLiteral("Cannot load libkelvaned.so from ") + empty.path()))
        << dialogs.Messages()[0].text.toStdString();
    EXPECT_EQ(dialogs.Messages()[0].title, QStringLiteral("Kelvane"));

    KvBinding::SetProgramDirectory(ProgramDirectory());
    EXPECT_TRUE(CheckModuleLibrary());
    EXPECT_EQ(dialogs.Messages().size(), 1u);
}

}  // namespace
}  // namespace kv::test
