/*
 * Exercises the application's lifecycle hooks after a settled launch: activation reminders and the
 * badge, online parameters, Spotlight indexing and its continuation, and the background-fetch
 * interval. Time moves only through clock(), so reminder dates can be compared exactly with
 * ns::Date::now(). Settings reach the application through posted notifications, so each case
 * writes the defaults first and then posts. The last case uses its own ns::SearchIndex on a
 * temporary path to pin down item replacement and search order apart from the app.
 */
#include "app/lifecycle/LifecycleFixture.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using ns::Value;

class LifecycleTest : public LifecycleFixture {};

TEST_F(LifecycleTest, EachActivationClearsTheBadgeAndLeavesTwoRemindersDatedFromIt) {
    launchAndSettle();
    ui::Application& app = ui::Application::shared();
    app.setApplicationIconBadgeNumber(3);
    // Advancing an hour before the app becomes active again shows that the reminders are dated
    // from the activation, not from the launch.
    clock().advance(3600);
    app.enterBackground();
    app.enterForeground();

    const double now = ns::Date::now();
    const auto pending = app.scheduledLocalNotifications();
    ASSERT_EQ(pending.size(), 2u);
    // 604800 seconds is 7 days and 1209600 is 14 days after the activation. The dates equal now
    // plus these offsets exactly because the virtual clock does not move by itself.
    EXPECT_EQ(pending[0].fireDate, now + 604800);
    EXPECT_EQ(pending[1].fireDate, now + 1209600);
    for (const auto& reminder : pending) {
        EXPECT_EQ(reminder.alertBody, "过去的一周里书库里添加了很多新书，快来看看吧");
        EXPECT_EQ(reminder.soundName, ui::LocalNotificationDefaultSoundName);
        EXPECT_EQ(reminder.applicationIconBadgeNumber, 0);
        EXPECT_TRUE(reminder.userInfo.isNull());
        EXPECT_FALSE(reminder.timeZone.empty());
    }
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    // After activation, user-notification types 7 and remote-control events are still registered.
    EXPECT_EQ(app.registeredUserNotificationTypes(), 7u);
    EXPECT_TRUE(app.isReceivingRemoteControlEvents());

    // A week later the first reminder is delivered, even while the user stays away.
    app.enterBackground();
    // Advancing exactly 7 days in the background delivers the first reminder and leaves the 14-day
    // one pending.
    clock().advance(604800);
    ASSERT_EQ(app.deliveredLocalNotifications().size(), 1u);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 1u);
}

TEST_F(LifecycleTest, OnlineParametersReplaceTheUserAgentsAndKeepIsPass66) {
    ASSERT_TRUE(stub().answers().setOnlineParameters(
        R"({"isPass66":"true","ZhuiShuUserAgent":"ZhuiShuShenQi/9.0","SouGouUserAgent":20160321})"));
    launchAndSettle();
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey("isPass66"));
    EXPECT_EQ(defaults.stringForKey("ZhuiShuUserAgent"), "ZhuiShuShenQi/9.0");
    EXPECT_EQ(defaults.objectForKey("SouGouUserAgent"), Value("20160321"));
    EXPECT_EQ(delegate().zhuiShuUserAgent(), "ZhuiShuShenQi/9.0");
    EXPECT_EQ(delegate().souGouUserAgent(), "20160321");

    // "false", empty, null or missing values change nothing.
    for (const char* later :
         {R"({"isPass66":"false","ZhuiShuUserAgent":"","SouGouUserAgent":null})", R"({"isPass66":true})"}) {
        ns::NotificationCenter::defaultCenter().post(sdk::Analytics::kOnlineConfigDidFinishedNotification, {},
                                                     *ns::parseJson(later));
    }
    EXPECT_TRUE(defaults.boolForKey("isPass66"));
    EXPECT_EQ(delegate().zhuiShuUserAgent(), "ZhuiShuShenQi/9.0");
    EXPECT_EQ(delegate().souGouUserAgent(), "20160321");

    // The agents were written through to the settings file: the next launch starts with them.
    stub().answers().setOnlineParameters("{}");
    relaunch();
    EXPECT_EQ(delegate().zhuiShuUserAgent(), "ZhuiShuShenQi/9.0");
    EXPECT_TRUE(ns::UserDefaults::standard().boolForKey("isPass66"));
}

TEST_F(LifecycleTest, SpotlightIndexesEveryKeywordAndItsContinuationAsksForTheSearch) {
    const auto& keywords = AppDelegate::spotlightKeywords();
    ASSERT_EQ(keywords.size(), 171u);
    // The list holds 171 entries, only 165 of them distinct, and the index also counts 165. Items
    // are keyed by their keyword, so a repeated keyword replaces its earlier item, as the last
    // case shows.
    EXPECT_EQ(std::set<std::string>(keywords.begin(), keywords.end()).size(), 165u);
    EXPECT_EQ(keywords[0], "玄幻");
    EXPECT_EQ(keywords[25], "修真");
    EXPECT_EQ(keywords[28], "连载");

    launchAndSettle();
    ns::SearchIndex& index = ns::SearchIndex::defaultSearchableIndex();
    EXPECT_EQ(index.count(), 165u);
    EXPECT_NE(index.path().find("/Library/Caches/"), std::string::npos);
    const auto found = index.search("修真");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].uniqueIdentifier, "修真");
    EXPECT_EQ(found[0].domainIdentifier, ns::Bundle::main().bundleIdentifier() + ".search");
    EXPECT_EQ(found[0].attributeSet.title, "修真");
    EXPECT_EQ(found[0].attributeSet.contentDescription, "找到《修真》有关的图书可阅读");
    EXPECT_EQ(found[0].attributeSet.keywords, std::vector<std::string>{"修真"});
    EXPECT_EQ(found[0].attributeSet.contentType, ns::kSearchContentTypeText);

    std::vector<std::optional<std::string>> asked;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        "showSearchVC", ns::NotificationCenter::Queue::Posting, [&](const ns::Notification& n) {
            // The notification's object is the keyword string; when there is no object, nullopt is
            // recorded.
            const auto* keyword = n.objectAs<std::string>();
            asked.push_back(keyword ? std::optional<std::string>(*keyword) : std::nullopt);
        });
    ui::Application& app = ui::Application::shared();
    EXPECT_TRUE(app.continueUserActivity(
        {ns::kSearchableItemActionType,
         Value::dictionary({{ns::kSearchableItemActivityIdentifier, found[0].uniqueIdentifier}})}));
    // An activity of another type is still accepted and still posts showSearchVC, only without a
    // keyword.
    EXPECT_TRUE(app.continueUserActivity({"other", Value::dictionary()}));
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "修真");
    EXPECT_EQ(asked[1], std::nullopt);
}

TEST_F(LifecycleTest, BeforeSystemNineNothingIsIndexed) {
    ns::DeviceProfile profile = ns::DeviceProfile::current();
    // With system 8.4 the launch indexes nothing.
    profile.systemVersion = "8.4";
    ns::DeviceProfile::setCurrent(profile);
    launchAndSettle();
    EXPECT_EQ(ns::SearchIndex::defaultSearchableIndex().count(), 0u);
}

TEST_F(LifecycleTest, FetchIntervalFollowsTheSetting) {
    launchAndSettle();
    ui::Application& app = ui::Application::shared();
    // Automatic updates are off on a new installation: no interval is set.
    EXPECT_EQ(app.minimumBackgroundFetchInterval(), ui::BackgroundFetchIntervalNever);

    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    defaults.setBool("Search_Update_Open", true);
    // Worked cases: choice 0 asks for the system minimum, 1 gives 10800 s (3 h) and 2 gives 21600
    // s (6 h). The values tried outside that range, 3, 7 and -1, all give 43200 s (12 h).
    const std::pair<int, double> cases[] = {
        {0, ui::BackgroundFetchIntervalMinimum}, {1, 10800}, {2, 21600}, {3, 43200}, {7, 43200}, {-1, 43200}};
    for (const auto& [choice, interval] : cases) {
        defaults.setInteger("FetchIntervalTime", choice);
        ns::NotificationCenter::defaultCenter().post("FetchIntervalTimeChange");
        EXPECT_EQ(app.minimumBackgroundFetchInterval(), interval) << choice;
    }
    // Turning updates off keeps the interval in force.
    defaults.setBool("Search_Update_Open", false);
    defaults.setInteger("FetchIntervalTime", 1);
    ns::NotificationCenter::defaultCenter().post("FetchIntervalTimeChange");
    EXPECT_EQ(app.minimumBackgroundFetchInterval(), 43200);
}

TEST(SearchIndexTest, AnItemReplacesTheOneWithItsIdentifierAndSearchesMatchInOrder) {
    const std::string path = ns::temporaryDirectory() + "/search-index-test/index.sqlite";
    ns::SearchIndex index(path);
    auto item = [](std::string id, std::string title, std::string description) {
        return ns::SearchableItem{
            id, "org.moye.reader.search", {ns::kSearchContentTypeText, title, description, {title}}};
    };
    // Starts as a non-empty sentinel, so the check below proves the completion ran and reported no
    // error.
    std::optional<std::string> error = "not called";
    index.indexSearchableItems({item("a", "修真", "old"), item("b", "真修", "找到《修真》有关的图书可阅读"),
                                item("c", "Stellar Road", "")},
                               [&](const std::optional<std::string>& e) { error = e; });
    // Indexing "a" again replaces its description and leaves the count at 3; this call passes no
    // completion.
    index.indexSearchableItems({item("a", "修真", "new")});
    EXPECT_EQ(index.count(), 3u);
    EXPECT_EQ(error, std::nullopt);

    const auto found = index.search("修真");
    ASSERT_EQ(found.size(), 2u);
    // "a" matches by its title and comes first; "b" matches only through its description, which
    // contains 修真.
    EXPECT_EQ(found[0].uniqueIdentifier, "a");  // the title match first
    EXPECT_EQ(found[0].attributeSet.contentDescription, "new");
    EXPECT_EQ(found[1].uniqueIdentifier, "b");
    // Matching ignores letter case: "stel" finds "Stellar Road".
    EXPECT_EQ(index.search("stel").size(), 1u);
    // Queries made only of punctuation find nothing, although b's description contains both 《 and
    // 》.
    EXPECT_TRUE(index.search("《》").empty());
    EXPECT_TRUE(index.search("\"").empty());

    index.deleteAllSearchableItems();
    EXPECT_EQ(index.count(), 0u);
}

}  // namespace
