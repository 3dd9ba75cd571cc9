// The bookmark store of the earlier reader views, its mark record and the day comparisons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/RangeString.h"
#include "platform/foundation/UserDefaults.h"
#include "reader/E_CommonManager.h"
#include "reader/E_Date.h"
#include "reader/E_Mark.h"
#include "support/FoundationVirtualClock.h"
#include "support/ScopedTimeZone.h"

namespace {

ns::UserDefaults& defaults() {
    return ns::UserDefaults::standard();
}

using testsupport::ScopedTimeZone;

// Reads the text as local time in the time zone in force, which these tests set to Asia/Shanghai.
double localTime(const char* text) {
    return *ns::Date::parse(text, "yyyy-MM-dd HH:mm:ss");
}

// The store starts empty and is emptied again after each test.
class MarkStoreTest : public ::testing::Test {
protected:
    void SetUp() override { defaults().removeObjectForKey(E_CommonManager::kMarkKey); }
    void TearDown() override { defaults().removeObjectForKey(E_CommonManager::kMarkKey); }

    // The range is stored in its text form, e.g. {5, 1} as "{5, 1}".
    static E_Mark mark(const char* chapter, ns::Range range) {
        return E_Mark{chapter, ns::stringFromRange(range), "x", "2024-01-01"};
    }
    static void store(const std::vector<E_Mark>& marks) {
        defaults().setObject(E_CommonManager::kMarkKey, ns::Value::data(E_Mark::archiveList(marks)));
    }

    ScopedTimeZone m_zone{"Asia/Shanghai"};
};

TEST_F(MarkStoreTest, MarkListsRoundTripAndRefuseOtherClasses) {
    const std::vector<E_Mark> marks{{"1", "{0, 4}", "第一章节", "2024-12-31"}, {"12", "{7, 2}", "", ""}};
    store(marks);
    EXPECT_EQ(E_CommonManager::Manager_getMark(), marks);

    // The same keys under another class name are not a mark: the list is refused as a whole.
    ns::Value list = ns::Value::array({marks[0].encode(), marks[1].encode()});
    ns::Value stranger = marks[1].encode();
    stranger.set(ns::kArchivedClassKey, ns::Value("E_Note"));
    list.setAt(1, stranger);
    defaults().setObject(E_CommonManager::kMarkKey, ns::Value::data(ns::archivedData(list, "root")));
    // One foreign entry empties the whole result; the matching first mark is not returned alone.
    EXPECT_TRUE(E_CommonManager::Manager_getMark().empty());

    // Bytes that are not an archive, a string instead of data, and an archive of an empty array
    // all give no marks.
    for (const ns::Value& junk : {ns::Value::data(std::string("not an archive")), ns::Value("text"),
                                  ns::Value::data(ns::archivedData(ns::Value::array(), "root"))}) {
        defaults().setObject(E_CommonManager::kMarkKey, junk);
        EXPECT_TRUE(E_CommonManager::Manager_getMark().empty()) << junk.description();
    }
}

TEST_F(MarkStoreTest, NewMarkIsDatedByCalendarYearAtNewYear) {
    // 31 December 2024 lies in week 1 of 2025: a week-based year would date the mark 2025.
    testsupport::ScopedVirtualClock clock(localTime("2024-12-31 21:30:00"));
    // The content's characters 2 to 4 become "八部之", and the day is written in calendar-year form.
    E_CommonManager::saveCurrentMark(3, {2, 3}, "天龙八部之雁门关");

    const std::vector<E_Mark> marks = E_CommonManager::Manager_getMark();
    ASSERT_EQ(marks.size(), 1U);
    EXPECT_EQ(marks[0], (E_Mark{"3", "{2, 3}", "八部之", "2024-12-31"}));
}

TEST_F(MarkStoreTest, SavingOverMarksRemovesEveryMarkStartingInTheRange) {
    // Three adjacent marks of chapter 2 inside the range, one just past it, one of another chapter.
    store({mark("2", {5, 1}), mark("2", {6, 1}), mark("2", {7, 1}), mark("2", {8, 1}), mark("3", {6, 1})});
    E_CommonManager::saveCurrentMark(2, {5, 3}, "0123456789");
    // The three marks of chapter 2 starting at 5, 6 and 7 are removed and no new mark is added;
    // {8, 1} starts past the range and chapter 3's mark is another chapter's, so both are kept.
    EXPECT_EQ(E_CommonManager::Manager_getMark(),
              (std::vector<E_Mark>{mark("2", {8, 1}), mark("3", {6, 1})}));

    // Past the remaining mark the range is free: saving adds a mark, its text clamped to the content.
    E_CommonManager::saveCurrentMark(2, {9, 30}, "0123456789");
    const std::vector<E_Mark> marks = E_CommonManager::Manager_getMark();
    ASSERT_EQ(marks.size(), 3U);
    EXPECT_EQ(marks[2].markRange, "{9, 30}");
    EXPECT_EQ(marks[2].markContent, "9");
}

TEST_F(MarkStoreTest, BookmarkCheckTakesMarksStartingInsideTheRange) {
    store({mark("4", {10, 5})});
    struct Case {
        ns::Range range;
        std::int64_t chapter;
        bool found;
    };
    // Found only when the mark's start, 10, lies inside the range and the chapter matches. {0, 10}
    // ends at 9, and {10, 0} is empty. {0, NotFound} covers 10 even though its end lies past the
    // largest value.
    const Case cases[] = {
        {{10, 1}, 4, true},  {{0, 11}, 4, true},  {{0, 10}, 4, false},           {{11, 20}, 4, false},
        {{10, 0}, 4, false}, {{10, 1}, 5, false}, {{ns::NotFound, 5}, 4, false}, {{0, ns::NotFound}, 4, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(E_CommonManager::checkIfHasBookmark(c.range, c.chapter), c.found)
            << ns::stringFromRange(c.range) << " chapter " << c.chapter;
    }
}

TEST(RangeStringTest, IntersectionAndTextForm) {
    struct Case {
        ns::Range a;
        ns::Range b;
        ns::Range expected;
    };
    const ns::Range none{};
    // Ranges that only touch, like {0, 5} and {5, 5}, and empty ranges give the empty range. In
    // the last two cases an end past NotFound is taken as NotFound instead of wrapping around:
    // {NotFound - 1, 5} meets {0, NotFound} as {NotFound - 1, 1}.
    const Case cases[] = {
        {{0, 10}, {5, 10}, {5, 5}},
        {{5, 10}, {0, 10}, {5, 5}},
        {{0, 5}, {5, 5}, none},
        {{2, 2}, {0, 10}, {2, 2}},
        {{0, 0}, {0, 10}, none},
        {{ns::NotFound, 0}, {0, 10}, none},
        {{ns::NotFound - 1, 5}, {0, ns::NotFound}, {ns::NotFound - 1, 1}},
        {{3, ns::NotFound}, {ns::NotFound - 2, 10}, {ns::NotFound - 2, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ns::rangeIntersection(c.a, c.b), c.expected)
            << ns::stringFromRange(c.a) << " ∩ " << ns::stringFromRange(c.b);
    }
    EXPECT_EQ(ns::stringFromRange({12, 3}), "{12, 3}");
    EXPECT_EQ(ns::rangeFromString("{12, 3}"), (ns::Range{12, 3}));
    // A missing length reads as 0, and text that cannot be parsed reads as {0, 0}.
    EXPECT_EQ(ns::rangeFromString("{7}"), (ns::Range{7, 0}));
    EXPECT_EQ(ns::rangeFromString("nothing"), (ns::Range{0, 0}));
}

TEST(DateCategoryTest, DaysAndMinutes) {
    ScopedTimeZone zone("Asia/Shanghai");
    const double lateEvening = localTime("2024-05-01 23:59:00");
    const double nextMorning = localTime("2024-05-02 00:01:00");
    const double sameMorning = localTime("2024-05-01 00:01:00");
    // Days are compared by calendar day: two minutes apart across midnight differ, while two times
    // 23 hours apart on one day are equal.
    EXPECT_FALSE(E_Date::isEqualToDateTime(lateEvening, nextMorning));
    EXPECT_TRUE(E_Date::isEqualToDateTime(sameMorning, lateEvening));

    const double d = localTime("2024-05-01 12:00:00");
    // Seconds become whole minutes cut toward zero: +90 gives 1, -90 gives -1 (not -2), and 59
    // gives 0.
    EXPECT_EQ(E_Date::minutesAfterDate(d + 90, d), 1);
    EXPECT_EQ(E_Date::minutesAfterDate(d - 90, d), -1);
    EXPECT_EQ(E_Date::minutesBeforeDate(d - 90, d), 1);
    EXPECT_EQ(E_Date::minutesBeforeDate(d + 59, d), 0);

    // With the clock at noon on 1 May, that day is today and the next morning is not.
    testsupport::ScopedVirtualClock clock(d);
    EXPECT_TRUE(E_Date::isToday(sameMorning));
    EXPECT_FALSE(E_Date::isToday(nextMorning));
}

}  // namespace
