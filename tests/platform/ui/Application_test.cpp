/*
 * Drives the shared application object through its life cycle, local notifications and recorded
 * settings, with a delegate that logs every callback in order. Each test starts from a reset
 * singleton carrying a fresh recording delegate, and time comes from a scoped virtual clock, so
 * run loop calls such as runFor move fire dates forward without real waiting. The tests check the
 * order of delegate calls and posted notifications, which notifications are scheduled and which
 * are delivered, and the values the setters leave behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "support/FoundationVirtualClock.h"

namespace {

using ui::Application;
using ui::ApplicationState;
using ui::LocalNotification;

// Records every callback in order.
struct RecordingDelegate : ui::ApplicationDelegate {
    // Each entry is a callback name, followed by the application state at that moment for the
    // callbacks that append it; tests compare the whole list, so order and count are what is
    // checked.
    std::vector<std::string> calls;
    // Notifications handed to didReceiveLocalNotification; an empty list shows that the delegate
    // was not told, as in the background and present-now tests.
    std::vector<LocalNotification> received;

    // Records the state seen during launch; the life cycle test expects it to be inactive here,
    // before didBecomeActive arrives.
    bool didFinishLaunching(Application& app, const ns::Value&) override {
        calls.push_back("didFinishLaunching:" + state(app));
        return true;
    }
    void didBecomeActive(Application& app) override { calls.push_back("didBecomeActive:" + state(app)); }
    void willResignActive(Application&) override { calls.push_back("willResignActive"); }
    void didEnterBackground(Application& app) override {
        calls.push_back("didEnterBackground:" + state(app));
    }
    void willEnterForeground(Application&) override { calls.push_back("willEnterForeground"); }
    void willTerminate(Application&) override { calls.push_back("willTerminate"); }
    // Calls the completion at once with NewData, so the life cycle test can check the result right
    // after performBackgroundFetch returns.
    void performFetch(Application&, std::function<void(ui::BackgroundFetchResult)> completion) override {
        completion(ui::BackgroundFetchResult::NewData);
    }
    void didReceiveLocalNotification(Application&, const LocalNotification& n) override {
        received.push_back(n);
    }

    // Maps the current state to the word stored in calls; every enumerator returns inside the
    // switch, so "?" appears only for a value outside the three.
    static std::string state(Application& app) {
        switch (app.applicationState()) {
            case ApplicationState::Active:
                return "active";
            case ApplicationState::Inactive:
                return "inactive";
            case ApplicationState::Background:
                return "background";
        }
        return "?";
    }
};

class ApplicationTest : public testing::Test {
protected:
    // The application is a process-wide singleton, so it is reset before each test and given this
    // test's delegate; without the reset, state and scheduled notifications would carry over from
    // the previous test.
    void SetUp() override {
        app.reset();
        app.setDelegate(delegate);
    }
    // Resets again and drops TZ, which the daylight saving test sets, so later tests format dates
    // in the default zone.
    void TearDown() override {
        app.reset();
        unsetenv("TZ");
    }
    // The fire date is relative to now on the virtual clock, so a delay of 0 makes the
    // notification due at once.
    LocalNotification reminder(double delay, std::string body) {
        LocalNotification n;
        n.fireDate = ns::Date::now() + delay;
        n.alertBody = std::move(body);
        n.soundName = ui::LocalNotificationDefaultSoundName;
        return n;
    }

    // A reference to the singleton; member initialisers run before SetUp, which then resets it.
    Application& app = Application::shared();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Declared before clock, so it is constructed first and clock can point into it.
    testsupport::ScopedVirtualClock virtualClock;
    ns::VirtualClock* clock = &virtualClock.clock();
};

TEST_F(ApplicationTest, LifeCycleCallsTheDelegateAndPostsInOrder) {
    std::vector<std::string> posted;
    // The shared int serves only as the observer's identity for addObserver and removeObserver.
    auto observer = std::make_shared<int>();
    // No foreground or launch notification is watched, so posted ends with seven entries against
    // the delegate's nine calls.
    for (const char* name :
         {ui::ApplicationDidEnterBackgroundNotification, ui::ApplicationDidBecomeActiveNotification,
          ui::ApplicationWillResignActiveNotification, ui::ApplicationWillTerminateNotification}) {
        ns::NotificationCenter::defaultCenter().addObserver(
            observer, name, [&](const ns::Notification& n) { posted.push_back(n.name); });
    }
    EXPECT_TRUE(app.launch());
    app.enterBackground();
    app.enterBackground();  // already there: nothing happens
    app.enterForeground();
    // Ending from the front passes through the background, as a phone's application does; once.
    app.terminate();
    // A second terminate adds nothing: willTerminate appears once in calls.
    app.terminate();
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"didFinishLaunching:inactive", "didBecomeActive:active",
                                        "willResignActive", "didEnterBackground:background",
                                        "willEnterForeground", "didBecomeActive:active", "willResignActive",
                                        "didEnterBackground:background", "willTerminate"}));
    EXPECT_EQ(posted,
              (std::vector<std::string>{
                  ui::ApplicationDidBecomeActiveNotification, ui::ApplicationWillResignActiveNotification,
                  ui::ApplicationDidEnterBackgroundNotification, ui::ApplicationDidBecomeActiveNotification,
                  ui::ApplicationWillResignActiveNotification, ui::ApplicationDidEnterBackgroundNotification,
                  ui::ApplicationWillTerminateNotification}));
    // Removes the observer before the posted vector its lambdas capture goes out of scope.
    ns::NotificationCenter::defaultCenter().removeObserver(observer);

    ui::BackgroundFetchResult result = ui::BackgroundFetchResult::Failed;
    app.performBackgroundFetch([&](ui::BackgroundFetchResult r) { result = r; });
    EXPECT_EQ(result, ui::BackgroundFetchResult::NewData);
}

TEST_F(ApplicationTest, ScheduledNotificationsFireAtTheirDateOnTheRunLoop) {
    app.launch();
    std::vector<std::string> banners;
    app.setLocalNotificationHook([&](const LocalNotification& n) { banners.push_back(n.alertBody); });
    // 604800 seconds is one week, 1209600 is two.
    const auto week = reminder(604800, "过去的一周里书库里添加了很多新书，快来看看吧");
    const auto twoWeeks = reminder(1209600, "two weeks");
    const auto soon = reminder(3.0, "store");
    // Scheduled out of date order; after the week fires, only twoWeeks is left scheduled.
    app.scheduleLocalNotification(twoWeeks);
    app.scheduleLocalNotification(week);
    app.scheduleLocalNotification(soon);
    // Cancelled before it is due, so two remain and "store" never fires.
    app.cancelLocalNotification(soon);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 2u);

    // One second short of the week's fire date: nothing has fired yet; the next second reaches it.
    ns::RunLoop::main().runFor(604799);
    EXPECT_TRUE(banners.empty());
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(banners, (std::vector<std::string>{"过去的一周里书库里添加了很多新书，快来看看吧"}));
    ASSERT_EQ(delegate->received.size(), 1u);  // in the foreground the delegate hears of it
    EXPECT_EQ(delegate->received[0], week);
    EXPECT_EQ(app.scheduledLocalNotifications(), (std::vector<LocalNotification>{twoWeeks}));

    // After cancelling all, two more weeks deliver nothing, so the delivered list still holds only
    // the week reminder.
    app.cancelAllLocalNotifications();
    ns::RunLoop::main().runFor(1209600);
    EXPECT_EQ(app.deliveredLocalNotifications().size(), 1u);
}

TEST_F(ApplicationTest, InTheBackgroundADeliveredNotificationSetsTheBadge) {
    app.launch();
    app.enterBackground();
    auto update = reminder(0, "3本书有更新 《诛仙》");
    update.applicationIconBadgeNumber = 1;
    app.scheduleLocalNotification(update);
    // With a delay of 0 the notification is already due; running until idle lets the run loop
    // deliver it.
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(app.deliveredLocalNotifications(), (std::vector<LocalNotification>{update}));
    EXPECT_EQ(app.applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(delegate->received.empty());
}

TEST_F(ApplicationTest, PresentNowIsRecordedButNotHandedToTheDelegate) {
    app.launch();
    const auto n = reminder(0, "now");
    app.presentLocalNotificationNow(n);
    EXPECT_EQ(app.deliveredLocalNotifications(), (std::vector<LocalNotification>{n}));
    EXPECT_TRUE(delegate->received.empty());
    EXPECT_TRUE(app.scheduledLocalNotifications().empty());
}

// With a delay of 3600 the first fire lands at 20:00 local time; running 3600 plus two days yields
// three deliveries, and the gap before the third is 86400 minus 3600 because the day across the
// clock change is 23 hours long, keeping 20:00 on the wall clock.
TEST_F(ApplicationTest, DailyRepeatKeepsWallClockTimeAcrossDaylightSaving) {
    setenv("TZ", "America/New_York", 1);
    clock->setWallTime(1457740800);  // 2016-03-12 00:00 UTC; clocks go forward on 03-13
    auto daily = reminder(3600, "daily");
    daily.repeatInterval = ui::CalendarUnitDay;
    app.launch();
    app.scheduleLocalNotification(daily);
    ns::RunLoop::main().runFor(3600 + 86400 * 2);
    const auto delivered = app.deliveredLocalNotifications();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(ns::Date::format(delivered[0].fireDate, "MM-dd HH:mm"), "03-11 20:00");
    EXPECT_EQ(ns::Date::format(delivered[2].fireDate, "MM-dd HH:mm"), "03-13 20:00");
    EXPECT_DOUBLE_EQ(delivered[2].fireDate - delivered[1].fireDate, 86400 - 3600);
}

TEST_F(ApplicationTest, SettingsAndRegistrationsAreRecorded) {
    app.setStatusBarHidden(true, ui::StatusBarAnimation::Fade);
    app.setStatusBarStyle(ui::StatusBarStyle::LightContent);
    app.registerUserNotificationSettings(7);
    // The combined mask of badge and alert is expected to read back as 5 below.
    app.registerForRemoteNotificationTypes(ui::UserNotificationTypeBadge | ui::UserNotificationTypeAlert);
    app.setMinimumBackgroundFetchInterval(21600);
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(app.isStatusBarHidden());
    EXPECT_EQ(app.lastStatusBarAnimation(), ui::StatusBarAnimation::Fade);
    EXPECT_EQ(app.statusBarStyle(), ui::StatusBarStyle::LightContent);
    EXPECT_EQ(app.registeredUserNotificationTypes(), 7u);
    EXPECT_TRUE(app.isRegisteredForRemoteNotifications());
    EXPECT_EQ(app.registeredRemoteNotificationTypes(), 5u);
    EXPECT_EQ(app.minimumBackgroundFetchInterval(), 21600);
    EXPECT_TRUE(app.isIdleTimerDisabled());

    // A string with a scheme opens and is recorded; the malformed strings are rejected and absent
    // from openedURLs.
    EXPECT_TRUE(app.openURL("itms-apps://itunes.apple.com/app/id1"));
    EXPECT_FALSE(app.openURL("not a url"));
    EXPECT_FALSE(app.canOpenURL("://x"));
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"itms-apps://itunes.apple.com/app/id1"}));
}

}  // namespace
