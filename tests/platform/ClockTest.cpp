// The clock and its replacement in tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

#include "Clock.h"
#include "TestSupport.h"

namespace {

using namespace kv;

// Local time in UTC for this test; the zone the other tests run in comes back afterwards.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = getenv("TZ");
        hadZone_ = zone != nullptr;
        if (hadZone_) zone_ = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        SetClockSource({});
        if (hadZone_) {
            setenv("TZ", zone_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    bool hadZone_ = false;
    std::string zone_;
};

TEST_F(ClockTest, TextsFromTheInstalledSource) {
    time_t fixed = kv::test::LocalMoment(2026, 1, 5, 13, 5, 9);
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
