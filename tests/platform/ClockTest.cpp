// The clock and its replacement in tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "Clock.h"

namespace {

using namespace kv;

TEST(Clock, TextsFromTheInstalledSource) {
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_sec = 9;
    time_t fixed = timegm(&t);
    SetClockSource([fixed] { return fixed; });
    EXPECT_EQ(ClockNow(), fixed);
    EXPECT_EQ(DateText(), "01-05-2026");
    EXPECT_EQ(TimeText(), "13:05:09");
    EXPECT_DOUBLE_EQ(SecondsSinceMidnight(), 13 * 3600 + 5 * 60 + 9);

    SetClockSource({});
    time_t before = std::time(nullptr);
    time_t now = ClockNow();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
}

}  // namespace
