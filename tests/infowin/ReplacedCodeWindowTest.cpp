// The window of the processes that run replaced code over a report made up for it: processes
// grouped under their units in kvlist stale's order (those of no unit last), a user's unit with
// its manager, each unit's restart command in the box for the selected item, and Copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "ReplacedCodeWindow.h"

namespace kv {
namespace {

StaleProcess Process(pid_t pid, const std::string& unit, bool userUnit = false) {
    StaleProcess process;
    process.pid = pid;
    process.user = userUnit ? "ann" : "root";
    process.managerName = userUnit ? "ann" : "";
    process.command = "/usr/bin/daemon --" + std::to_string(pid);
    process.unit.name = unit;
    process.unit.userUnit = userUnit;
    process.modules.push_back({"/usr/lib/libssl.so.3 (deleted)", "libssl3:amd64",
                               "3.0.16-1~deb12u1", "3.0.15-1~deb12u1", 1750000000});
    return process;
}

TEST(ReplacedCodeWindowTest, ProcessesStandUnderTheirUnitsWithTheCommandToCopy) {
    StaleReport report;
    report.processes = {Process(10, ""), Process(20, "ssh.service"),
                        Process(30, "pipewire.service", true), Process(40, "ssh.service")};
    ReplacedCodeWindow window;
    window.ShowReport(report);
    QTreeWidget* units = window.lstUnits;
    ASSERT_EQ(units->topLevelItemCount(), 3);
    EXPECT_EQ(units->topLevelItem(0)->text(0),
              QStringLiteral("pipewire.service (user ann): systemctl --user -M ann@ restart "
                             "pipewire.service"));
    EXPECT_EQ(units->topLevelItem(1)->text(0),
              QStringLiteral("ssh.service: systemctl restart ssh.service"));
    EXPECT_EQ(units->topLevelItem(2)->text(0),
              QStringLiteral("(no unit): restart each process by hand"));
    QTreeWidgetItem* ssh = units->topLevelItem(1);
    ASSERT_EQ(ssh->childCount(), 2);
    EXPECT_EQ(ssh->child(0)->text(0), QStringLiteral("20 root /usr/bin/daemon --20"));
    EXPECT_EQ(ssh->child(1)->text(0), QStringLiteral("40 root /usr/bin/daemon --40"));
    ASSERT_EQ(ssh->child(1)->childCount(), 1);
    EXPECT_EQ(ssh->child(1)->child(0)->text(0), QStringLiteral("/usr/lib/libssl.so.3 (deleted)"));
    EXPECT_TRUE(ssh->child(1)->child(0)->text(1).startsWith(QStringLiteral(
        "libssl3:amd64 3.0.15-1~deb12u1 \u2192 3.0.16-1~deb12u1 (upgraded 2025-06-")));
    EXPECT_EQ(window.lblCount->text(), QStringLiteral("4 processes run replaced code."));

    // The first unit comes selected; a file of another unit selects that unit's command.
    EXPECT_EQ(window.txtRestart->text(),
              QStringLiteral("systemctl --user -M ann@ restart pipewire.service"));
    units->setCurrentItem(ssh->child(1)->child(0));
    EXPECT_EQ(window.txtRestart->text(), QStringLiteral("systemctl restart ssh.service"));
    EXPECT_TRUE(window.txtRestart->isReadOnly());
    QTest::mouseClick(window.cmdCopy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("systemctl restart ssh.service"));
    // Processes of no unit are restarted by hand: nothing to copy.
    units->setCurrentItem(units->topLevelItem(2)->child(0));
    EXPECT_EQ(window.txtRestart->text(), QString());
    EXPECT_FALSE(window.cmdCopy->isEnabled());

    window.ShowReport(StaleReport{});
    EXPECT_EQ(units->topLevelItemCount(), 0);
    EXPECT_EQ(window.lblCount->text(), QStringLiteral("No process runs replaced code."));
    EXPECT_FALSE(window.cmdCopy->isEnabled());
}

}  // namespace
}  // namespace kv
