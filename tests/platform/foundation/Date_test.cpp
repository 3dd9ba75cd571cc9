/*
 * Checks Date's formatting, parsing and same-day test against the local time zone, which
 * ScopedTimeZone switches for the length of each test. Also checks that Date::now reads whatever
 * clock is installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "support/ScopedTimeZone.h"

namespace {

using ns::Date;

using testsupport::ScopedTimeZone;

constexpr double March21 = 1458547200.0;  // 2016-03-21 08:00:00 UTC

TEST(DateTest, FormatsPatternsInTheLocalTimeZone) {
    ScopedTimeZone zone("Asia/Shanghai");
    struct Case {
        double time;
        const char* pattern;
        const char* expected;
    };
    // Shanghai is UTC+8, so 08:00 UTC prints as 16:00 and the epoch prints as 08:00. The +5.9 s
    // case shows seconds are cut, not rounded. hh turns 16 into 04.
    const Case cases[] = {
        {March21, "yyyyMMddHHmmss", "20160321160000"},
        {March21 + 5.9, "yyyy-MM-dd HH:mm:ss", "2016-03-21 16:00:05"},
        {March21, "yy-MM-dd HH:mm", "16-03-21 16:00"},
        {March21, "MM-dd hh:mm", "03-21 04:00"},  // 12-hour clock, no AM/PM
        {March21, "yyyy-MM-dd", "2016-03-21"},
        {0, "yyyy-MM-dd HH:mm:ss", "1970-01-01 08:00:00"},
        // Week-year: the last days of December belong to the next year's first week.
        {1451520000.0 /* 2015-12-31 00:00 UTC */, "YYYY-MM-dd", "2016-12-31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Date::format(c.time, c.pattern), c.expected) << c.pattern;
    }
    EXPECT_EQ(Date::localTimeZoneName(), "Asia/Shanghai");
}

TEST(DateTest, FollowsChangesOfTz) {
    {
        ScopedTimeZone zone("America/New_York");
        // By 21 March New York was on daylight time (UTC-4) but London was still on UTC, so 08:00
        // UTC reads as 04:00 and 08:00. The zone name with a leading colon must be accepted too.
        EXPECT_EQ(Date::format(March21, "yyyy-MM-dd HH:mm"), "2016-03-21 04:00");  // daylight time
    }
    ScopedTimeZone zone(":Europe/London");
    EXPECT_EQ(Date::format(March21, "yyyy-MM-dd HH:mm"), "2016-03-21 08:00");
}

TEST(DateTest, ParsesWholeTextStrictly) {
    ScopedTimeZone zone("Asia/Shanghai");
    EXPECT_EQ(Date::parse("2016-03-21 16:00:00", "yyyy-MM-dd HH:mm:ss"), March21);
    EXPECT_EQ(Date::parse("20160321160000", "yyyyMMddHHmmss"), March21);
    // Trailing text and an out-of-range month both make parsing fail, instead of being ignored or
    // rolled over into the next year.
    EXPECT_EQ(Date::parse("2016-03-21 16:00:00 extra", "yyyy-MM-dd HH:mm:ss"), std::nullopt);
    EXPECT_EQ(Date::parse("2016-13-45", "yyyy-MM-dd"), std::nullopt);
    EXPECT_EQ(Date::parse("", "yyyy-MM-dd"), std::nullopt);
}

TEST(DateTest, SameDayIsTheLocalCalendarDay) {
    ScopedTimeZone zone("Asia/Shanghai");
    // 15:59 and 16:01 UTC are the same UTC day but straddle midnight in Shanghai.
    const double beforeMidnight = March21 + 7 * 3600 + 59 * 60;
    // beforeMidnight is 15:59 UTC, which is 23:59 in Shanghai. Two minutes later it is 00:01 on
    // the 22nd, a different local day, though still the same UTC day.
    EXPECT_FALSE(Date::isSameDay(beforeMidnight, beforeMidnight + 120));
    EXPECT_TRUE(Date::isSameDay(March21, beforeMidnight));
}

TEST(DateTest, NowComesFromTheClock) {
    auto& clock = ns::VirtualClock::install(March21);
    clock.advance(1.5);
    EXPECT_DOUBLE_EQ(Date::now(), March21 + 1.5);
    clock.setWallTime(100);
    EXPECT_DOUBLE_EQ(Date::now(), 100);
    // Once the virtual clock is uninstalled, now() reads real time again, which is later than
    // March21.
    ns::VirtualClock::uninstall();
    EXPECT_GT(Date::now(), March21);
}

}  // namespace
