// The registry of saved lists: time order, the limit of nine, closing and archiving.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "ListGrid.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "TestList.h"

using namespace kv;

namespace {

// "05-dd-1994 12:00:00 -- 57 modules": stamps that grow with day.
QString TitleOfDay(int day) {
    // The day is padded to two digits, so day 5 gives "05-05-1994 12:00:00 -- 57 modules". The
    // date and time take the first 19 characters, and the day stands at index 3, where Days()
    // reads it.
    return QStringLiteral("05-%1-1994 12:00:00 -- 57 modules").arg(day, 2, 10, QLatin1Char('0'));
}

// Gives each test a current list and an otherwise empty registry. The registry works on plain
// pointers, while windows_ owns the lists, so a list that the registry has closed can still be
// asked for its closed and asked flags.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is reached through free functions and is shared by the whole test program,
        // so whatever an earlier test left is dropped before the main list and the factory are
        // set.
        ResetListRegistry();
        main_.SetTitle(QStringLiteral("06-30-1994 08:00:00 -- 3 modules"));
        SetMainList(&main_);
        // The factory keeps the new window in windows_ and hands out only a pointer. It captures
        // this, so it must not be called once the fixture is gone.
        SetListWindowFactory([this] {
            windows_.push_back(std::make_unique<TestList>());
            return windows_.back().get();
        });
    }
    // TearDown runs before the members are destroyed, so the lists still exist while the registry
    // lets go of them.
    void TearDown() override { ResetListRegistry(); }

    // Registering may close another list to make room. The returned pointer stays good until the
    // fixture ends, because nothing is taken out of windows_.
    TestList* Restore(int day) {
        windows_.push_back(std::make_unique<TestList>(TitleOfDay(day)));
        windows_.back()->SetTag(kKindList);
        RegisterList(windows_.back().get());
        return windows_.back().get();
    }
    // The registry as the day numbers of its titles, position 1 first.
    std::vector<int> Days() const {
        std::vector<int> days;
        // Positions run from 1 to RegisteredCount() inclusive. The main list is not among them.
        for (int i = 1; i <= RegisteredCount(); ++i)
            days.push_back(RegisteredList(i)->Title().mid(3, 2).toInt());
        return days;
    }

    TestList main_;
    // Holding the lists by pointer keeps their addresses fixed while the container grows, as the
    // registry needs.
    std::deque<std::unique_ptr<TestList>> windows_;
};

TEST_F(RegistryTest, RestoredListsStandNewestFirst) {
    Restore(2);
    Restore(3);
    Restore(1);
    EXPECT_EQ(Days(), (std::vector<int>{3, 2, 1}));
    // Three saved lists and the main list make four. The count includes the main list, whereas
    // RegisteredCount() does not.
    EXPECT_EQ(OpenListCount(), 4);
    EXPECT_EQ(FindListByStamp(TitleOfDay(2)), 2);
    // Only the first 19 characters, "05-02-1994 12:00:00", decide the match. The text behind them
    // may differ.
    EXPECT_EQ(FindListByStamp(TitleOfDay(2).left(19) + QStringLiteral(" -- other text")), 2);
    // The main list answers as position 0, and a stamp that no list has gives -1.
    EXPECT_EQ(FindListByStamp(main_.Title()), 0);
    EXPECT_EQ(FindListByStamp(TitleOfDay(4)), -1);
}

TEST_F(RegistryTest, NinthListDropsOutWithoutAQuestion) {
    for (int day = 10; day <= 18; ++day) Restore(day);
    ASSERT_EQ(OpenListCount(), 10);
    // Day 10 stands at position 9. The pointer is taken before the next Restore, after which
    // position 9 holds another list. The cast gives access to the flags of the test class.
    TestList* oldest = static_cast<TestList*>(RegisteredList(9));
    // An equal stamp is not later, so the new list goes behind the one already there.
    Restore(15);
    EXPECT_TRUE(oldest->closed);
    // The list is closed without its question being asked, because the user has no say in this
    // case.
    EXPECT_FALSE(oldest->asked);
    EXPECT_EQ(Days(), (std::vector<int>{18, 17, 16, 15, 15, 14, 13, 12, 11}));
    EXPECT_EQ(OpenListCount(), 10);
}

TEST_F(RegistryTest, NewerListWithNineRegisteredTakesItsPlaceInTime) {
    for (int day = 10; day <= 18; ++day) Restore(day);
    TestList* oldest = static_cast<TestList*>(RegisteredList(9));
    Restore(20);
    EXPECT_TRUE(oldest->closed);
    EXPECT_FALSE(oldest->asked);
    EXPECT_EQ(Days(), (std::vector<int>{20, 18, 17, 16, 15, 14, 13, 12, 11}));
    EXPECT_EQ(OpenListCount(), 10);
}

// The oldest list goes even when the new one is older still: day 10 makes room and day 1 takes
// position 9. A list being restored is never the one dropped.
TEST_F(RegistryTest, ListOlderThanAllNineReplacesTheOldest) {
    for (int day = 10; day <= 18; ++day) Restore(day);
    TestList* oldest = static_cast<TestList*>(RegisteredList(9));
    TestList* older = Restore(1);
    EXPECT_TRUE(oldest->closed);
    EXPECT_EQ(RegisteredList(9), older);
    EXPECT_EQ(Days(), (std::vector<int>{18, 17, 16, 15, 14, 13, 12, 11, 1}));
    EXPECT_EQ(OpenListCount(), 10);
}

TEST_F(RegistryTest, ClosingPositionThreeOfFiveClosesTheGap) {
    for (int day = 1; day <= 5; ++day) Restore(day);
    TestList* third = static_cast<TestList*>(RegisteredList(3));
    third->CloseWindow();
    EXPECT_EQ(Days(), (std::vector<int>{5, 4, 2, 1}));
    // Four lists remain, so position 5 is empty again and gives a null pointer.
    EXPECT_EQ(RegisteredList(5), nullptr);
    EXPECT_EQ(OpenListCount(), 5);
    TestList unregistered(TitleOfDay(7));
    // Taking out a list that was never registered, or the main list, leaves the count at five:
    // four saved lists and the main one.
    UnregisterList(&unregistered);
    UnregisterList(&main_);
    EXPECT_EQ(OpenListCount(), 5);
}

TEST_F(RegistryTest, OnlySavedListsAreRegisteredAndOnlyOnce) {
    TestList* list = Restore(3);
    RegisterList(list);
    TestList comparison(QStringLiteral("Compare 05-01-1994 12:00:00(1) -> 05-02-1994 12:00:00(2)"));
    comparison.SetTag(kKindCompare);
    // A comparison is passed over because of its tag, so the count stays at one saved list.
    RegisterList(&comparison);
    EXPECT_EQ(RegisteredCount(), 1);
    EXPECT_EQ(OpenListCount(), 2);
}

TEST_F(RegistryTest, ArchiveWithoutAWindowFactoryDropsNothing) {
    for (int day = 10; day <= 18; ++day) Restore(day);
    // With nine registered, archiving would have to close day 10. Without a factory there is no
    // window for the copy, so this must be found out before any list is closed.
    SetListWindowFactory({});
    EXPECT_EQ(ArchiveCurrentList(main_), nullptr);
    EXPECT_EQ(RegisteredCount(), 9);
    EXPECT_FALSE(static_cast<TestList*>(RegisteredList(9))->closed);
}

TEST_F(RegistryTest, ArchiveCopiesTheCurrentListToPositionOne) {
    main_.BaseRows() = {QStringLiteral("GDI.EXE\tC:\\W\\"), QStringLiteral("USER.DLL\tC:\\W\\")};
    main_.SetFilter(QStringLiteral("EXE"));
    // The grid is filled under "EXE", which leaves one of the two rows and the text "1 rows
    // displayed".
    main_.SetCountText(FillGrid(main_.Grid(), main_.BaseRows(), main_.Filter()));
    main_.SetFilter(QStringLiteral("DLL"));  // changed on the toolbar, grid not yet re-filtered
    main_.SetDescription(QStringLiteral("before the update"));
    Restore(1);

    TestList* archive = static_cast<TestList*>(ArchiveCurrentList(main_));
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(RegisteredList(1), archive);
    // The main list, the restored list and the archive make three. The archive's June stamp is
    // later than day 1 in May, which puts it at position 1.
    EXPECT_EQ(OpenListCount(), 3);
    EXPECT_EQ(archive->Tag(), kKindList);
    EXPECT_EQ(archive->Caption(), QStringLiteral("06-30-1994 08:00:00"));
    EXPECT_EQ(archive->Title(), main_.Title());
    EXPECT_EQ(archive->BaseRows(), main_.BaseRows());
    EXPECT_EQ(archive->Filter(), QStringLiteral("DLL"));
    EXPECT_EQ(archive->CountText(), QStringLiteral("1 rows displayed"));
    EXPECT_EQ(archive->Description(), QStringLiteral("before the update"));
    // One heading row and the single "EXE" row. Filling the grid anew under "DLL" would show
    // USER.DLL instead.
    ASSERT_EQ(archive->Grid().Rows(), 2);  // the grid as it was, not re-filtered
    EXPECT_EQ(archive->Grid().TextMatrix(1, 0), QStringLiteral("GDI.EXE"));
    EXPECT_EQ(archive->Grid().SelStartRow(), 1);
    EXPECT_TRUE(archive->Grid().Visible());
    EXPECT_TRUE(archive->restored);
}

TEST_F(RegistryTest, ArchivingWithNineClosesTheOldest) {
    for (int day = 10; day <= 18; ++day) Restore(day);
    TestList* oldest = static_cast<TestList*>(RegisteredList(9));
    ModuleList* archive = ArchiveCurrentList(main_);
    EXPECT_TRUE(oldest->closed);
    EXPECT_FALSE(oldest->asked);
    EXPECT_EQ(RegisteredList(1), archive);
    // Day 10 is gone and the archive stands first, so days 18 to 11 move to positions 2 to 9.
    EXPECT_EQ(RegisteredList(9)->Title(), TitleOfDay(11));
    EXPECT_EQ(OpenListCount(), 10);
}

TEST(StampTest, LaterStampsCompareByDateThenTime) {
    struct Case {
        const char* a;
        const char* b;
        bool later;
    };
    // The stamps begin with the month, so comparing them as plain text would put 12-31-1994 after
    // 01-01-1995. The year has to count first, then month and day, then the time.
    const Case cases[] = {
        {"01-01-1995 00:00:00", "12-31-1994 23:59:59", true},
        {"12-31-1994 23:59:59", "01-01-1995 00:00:00", false},
        {"05-31-1994 15:10:23", "05-31-1994 15:10:22", true},
        {"05-31-1994 15:10:22 -- 57 modules", "05-31-1994 15:10:22 -- 3 modules", false},
        {"06-01-1994 09:00:00", "05-31-1994 15:10:22", true},
        // A short title is compared on what it has.
        {"05-31-1995", "05-31-1994 15:10:22", true},
        {"05-31-1994", "05-31-1994 15:10:22", false},
        {"05-31-1994 15:10:22", "05-31-1994", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLaterStamp(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.later)
            << c.a << " / " << c.b;
}

TEST_F(RegistryTest, ShortTitleIsFoundOnlyByItself) {
    windows_.push_back(std::make_unique<TestList>(QStringLiteral("05-31-1994")));
    RegisterList(windows_.back().get());
    EXPECT_EQ(FindListByStamp(QStringLiteral("05-31-1994")), 1);
    // A title that is only a date does not match every stamp of that day: the whole 19 characters
    // are compared with the 10 that exist.
    EXPECT_EQ(FindListByStamp(QStringLiteral("05-31-1994 15:10:22")), -1);
    EXPECT_EQ(TimeStamp(QStringLiteral("05-31-1994")), QStringLiteral("05-31-1994"));
}

TEST_F(RegistryTest, RefreshAsksFirstOnlyWhenItWouldCloseTheOldestList) {
    for (int day = 1; day <= 8; ++day) Restore(day);
    // Eight saved lists leave room for one more, so there is nothing to ask and the question is
    // empty.
    EXPECT_EQ(RefreshQuestion(), QString());
    Restore(9);
    // Nine saved lists and the main one are the "10 lists". The list named is the oldest, day 1,
    // with its full title.
    EXPECT_EQ(RefreshQuestion(),
              QStringLiteral("10 lists exist. Refreshing the list will cause the list '05-01-1994 "
                             "12:00:00 -- 57 modules' to be deleted. Proceed?"));
}

// The chosen entries are "title TAB description", in the dialog's order.
TEST_F(RegistryTest, AComparisonTakesExactlyTwoChosenLists) {
    Restore(4);
    const QString mainEntry = main_.Title() + QStringLiteral("\tnow");
    const QString savedEntry = TitleOfDay(4) + u'\t';
    const QString goneEntry = TitleOfDay(5) + QStringLiteral("\tclosed since");
    // Positions are 0 for the main list, 1 for day 4 and -1 for day 5, which is not registered. A
    // list closed since the dialog is no problem here, so the caller has to look for -1 itself.
    const struct {
        QStringList items;
        QString problem;
        int first, second;
        QString firstTitle;
    } cases[] = {
        {{mainEntry, savedEntry}, {}, 0, 1, main_.Title()},
        {{savedEntry, goneEntry}, {}, 1, -1, TitleOfDay(4)},
        {{}, QStringLiteral("Must have two lists to compare"), -1, -1, {}},
        {{mainEntry}, QStringLiteral("Must have two lists to compare"), -1, -1, {}},
        {{mainEntry, savedEntry, goneEntry}, QStringLiteral("Too many lists selected"), -1, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.join(u'|').toStdString());
        ListChoice choice;
        EXPECT_EQ(ChooseTwoLists(c.items, &choice), c.problem);
        EXPECT_EQ(choice.first, c.first);
        EXPECT_EQ(choice.second, c.second);
        EXPECT_EQ(choice.firstTitle, c.firstTitle);
        if (c.problem.isEmpty()) {
            // The title is the part before the TAB, and it is filled in even when the list is no
            // longer open.
            EXPECT_EQ(choice.secondTitle, c.items[1].section(u'\t', 0, 0));
        }
    }
}

TEST(CloseQuestion, AComparisonIsNamedByKindAListByItsTimeStamp) {
    EXPECT_EQ(CloseQuestion(kKindCompare, QStringLiteral("Compare 05-31-1994 15:10:22(1) -> x")),
              QStringLiteral("Are you sure you want to delete the compare list?"));
    // The question takes the time stamp from the title and leaves out " -- 57 modules".
    EXPECT_EQ(CloseQuestion(kKindList, QStringLiteral("05-31-1994 15:10:22 -- 57 modules")),
              QStringLiteral(
                  "Are you sure you want to delete the module list from 05-31-1994 15:10:22?"));
}

}  // namespace
