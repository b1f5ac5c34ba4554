// The module information window on the offscreen platform: opened by the version window's
// protocol for an ELF file, showing its facts in read-only boxes and its needed libraries, and
// closed by OK; a Windows file still gets the version window.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <map>

#include "DLLVER.h"
#include "HandOff.h"
#include "ModalDriver.h"
#include "ModuleInfoWindow.h"
#include "MousePointer.h"
#include "PackageCache.h"
#include "PackageIndex.h"
#include "ScriptedDialogs.h"
#include "WalkTestSupport.h"

using namespace kv;

namespace {

TEST(ModuleInfoWindow, AnElfFileOpensTheInformationWindowInsteadOfTheVersionWindow) {
    ScriptedDialogs dialogs;
    QString title, frame, soname, runpath;
    bool readOnly = false, modal = false;
    QStringList needed;
    ModalDriver driver([&](QWidget* w) {
        auto* window = qobject_cast<ModuleInfoWindow*>(w);
        ASSERT_NE(window, nullptr);
        modal = window->isModal();
        title = window->lblTitle->text();
        frame = window->fraInfo->title();
        auto* box = window->findChild<QLineEdit*>(QStringLiteral("txtSONAME"));
        ASSERT_NE(box, nullptr);
        soname = box->text();
        readOnly = box->isReadOnly();
        runpath = window->findChild<QLineEdit*>(QStringLiteral("txtRUNPATH"))->text();
        for (int i = 0; i < window->lstItems->count(); ++i)
            needed << window->lstItems->item(i)->text();
        QTest::mouseClick(window->cmdOkay, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowVersionWindow(QStringLiteral(INFO_PROBE)));
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, QStringLiteral(INFO_PROBE));
    EXPECT_EQ(frame, QStringLiteral("ELF File Information"));
    EXPECT_EQ(soname, QStringLiteral("libkvprobe.so.7"));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(runpath, QStringLiteral("/opt/kelvane-test/lib"));
    EXPECT_TRUE(needed.contains(QStringLiteral("libc.so.6")));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    EXPECT_EQ(dialogs.PointerChanges(), (std::vector<int>{vbHourglass, vbDefault}));
}

// A library of a package built by the test: the window gives its verdict, verified and then
// modified once the file is changed, with the package and the file's sum beside the recorded one.
TEST(ModuleInfoWindow, TheVerdictWithThePackageAndBothSums) {
    kv::test::TempDir dir;
    kv::test::FixturePackage package(dir, {"libkvwindow.so"});
    ASSERT_TRUE(package.installed());
    SetPackageDatabase(package.Database(), dir.File("cache"));
    const std::string library = package.File("libkvwindow.so");
    // The boxes' texts by name, the window opened as a list row opens it.
    auto shown = [&] {
        std::map<QString, QString> texts;
        ModalDriver driver([&](QWidget* w) {
            auto* window = qobject_cast<ModuleInfoWindow*>(w);
            ASSERT_NE(window, nullptr);
            for (const QLineEdit* box : window->values) texts[box->objectName()] = box->text();
            QTest::mouseClick(window->cmdOkay, Qt::LeftButton);
        });
        ShowModuleInfoWindow(QString::fromStdString(library));
        return texts;
    };
    auto clean = shown();
    EXPECT_EQ(clean["txtPackage"], QStringLiteral("kelvane-fixture"));
    EXPECT_EQ(clean["txtVerdict"], QStringLiteral("verified"));
    EXPECT_EQ(clean["txtRecordedSum"].size(), 32);
    EXPECT_EQ(clean["txtSum"], clean["txtRecordedSum"]);

    std::ofstream(library, std::ios::app) << "x";
    auto changed = shown();
    EXPECT_EQ(changed["txtVerdict"], QStringLiteral("modified"));
    EXPECT_NE(changed["txtSum"], clean["txtSum"]);
    EXPECT_EQ(changed["txtRecordedSum"], clean["txtRecordedSum"]);
    SetPackageDatabase(kPackageDatabase, DefaultPackageCacheFolder());
}

}  // namespace
