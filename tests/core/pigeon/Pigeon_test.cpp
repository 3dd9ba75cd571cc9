/*
 * Tests the update checker from launch to the store page. Each check is run against a stubbed
 * store lookup, and the announcements are counted as posts of the new-version notification. The
 * checker's shared instance can be dropped to act like a fresh launch, while the last-check time
 * in the user defaults survives it. That stored time limits lookups to one a day. A found version
 * is turned into a local reminder when the app moves to the background, and tapping the reminder
 * opens the store page on the main thread.
 */
#include "app/lifecycle/LifecycleFixture.h"

#include "core/Pigeon.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/RequestSerializer.h"
#include "platform/ui/Application.h"
#include "support/FoundationPostCounter.h"
#include "support/RunLoopWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

using services::FaultKind;
using services::ServiceRole;

// The page a tapped reminder opens. Its id is the default Apple id that the checks below use.
constexpr const char* kStorePage = "itms-apps://apps.appstore.test/app/id1108827513";

// m_found is created after the lifecycle setup and dropped before its teardown, so its count
// covers only this test's posts.
class PigeonTest : public LifecycleFixture {
protected:
    void SetUp() override {
        LifecycleFixture::SetUp();
        m_found.emplace(Pigeon::kDidFindNewVersionNotification);
    }
    void TearDown() override {
        m_found.reset();
        LifecycleFixture::TearDown();
    }

    // A check by a checker made afresh, as at a launch; answers the number of announcements.
    int checkAsAtLaunch(const std::string& appleId = "1108827513") {
        // Dropping the shared instance discards the version the running checker learnt, and only
        // the stored defaults carry over, as at a real launch.
        Pigeon::resetSharedInstanceForTesting();
        return check(Pigeon::sharedInstance(), appleId);
    }
    int check(Pigeon& pigeon, const std::string& appleId = "1108827513") {
        // waitUntilCheckFinished blocks until the check is done, so the count is read after any
        // announcement the check made.
        const int before = m_found->count;
        pigeon.startWithAppleId(appleId);
        pigeon.waitUntilCheckFinished();
        return m_found->count - before;
    }
    std::size_t lookups() { return stub().requests().forRole(ServiceRole::StoreLookup).size(); }

    // Keeps only notifications whose userInfo marks them as store reminders, so other scheduled
    // notifications do not count.
    std::vector<ui::LocalNotification> storeReminders(const std::vector<ui::LocalNotification>& list) {
        std::vector<ui::LocalNotification> found;
        for (const auto& n : list) {
            if (n.userInfo["UpVersion"].stringValue() == "Vantrel") {
                found.push_back(n);
            }
        }
        return found;
    }

    std::optional<PostCounter> m_found;
};

TEST_F(PigeonTest, ANewerStoreVersionIsAnnouncedAndAnEqualOrOlderOneIsNot) {
    // The running version is 1.0.0.
    const std::pair<const char*, bool> cases[] = {
        {"1.0.1", true}, {"1.1", true},    {"2", true},       {"1.0.0.1", true}, {"1.0.0", false},
        {"1.0", false},  {"0.9.9", false}, {"1.0.0b", false}, {"", false},
    };
    for (const auto& [version, newer] : cases) {
        stub().answers().setStoreVersion(version);
        ns::UserDefaults::standard().removeObjectForKey(Pigeon::kLastCheckedKey);
        EXPECT_EQ(checkAsAtLaunch(), newer ? 1 : 0) << version;
        EXPECT_EQ(Pigeon::sharedInstance().latestVersion(), version);
    }
    EXPECT_EQ(stub().requests().last(ServiceRole::StoreLookup)->target, "/lookup?id=1108827513");
}

TEST_F(PigeonTest, TheLookupCarriesTheClientsDefaultFields) {
    ns::UserDefaults::standard().removeObjectForKey(Pigeon::kLastCheckedKey);
    checkAsAtLaunch();
    const auto lookup = stub().requests().last(ServiceRole::StoreLookup);
    ASSERT_TRUE(lookup);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Host", "lookup.appstore.test"},
        {"Accept-Language", net::RequestSerializer::defaultAcceptLanguage()},
        {"User-Agent", net::RequestSerializer::defaultUserAgent()},
        {"Accept", "*/*"},
        {"Accept-Encoding", "gzip, deflate"},
    };
    // The lookup must carry exactly these default headers, in this order.
    EXPECT_EQ(lookup->headers, expected);
}

TEST_F(PigeonTest, TheStoreIsAskedAtMostOnceADay) {
    stub().answers().setStoreVersion("2.0");
    ns::UserDefaults::standard().removeObjectForKey(Pigeon::kLastCheckedKey);
    const std::size_t before = lookups();
    EXPECT_EQ(checkAsAtLaunch(), 1);
    EXPECT_EQ(lookups(), before + 1);

    // An hour later neither the running checker nor a fresh one asks the store, and neither
    // announces.
    clock().advance(3600);
    EXPECT_EQ(check(Pigeon::sharedInstance()), 0);
    EXPECT_EQ(checkAsAtLaunch(), 0);
    EXPECT_EQ(lookups(), before + 1);

    // A day later: a running checker that knows the version announces it again without asking...
    clock().advance(86400);
    Pigeon::resetSharedInstanceForTesting();
    Pigeon& pigeon = Pigeon::sharedInstance();
    EXPECT_EQ(check(pigeon), 1);
    EXPECT_EQ(lookups(), before + 2);
    // Another day on, the same running checker announces the version it already holds without a
    // lookup.
    clock().advance(86500);
    EXPECT_EQ(check(pigeon), 1);
    EXPECT_EQ(lookups(), before + 2);
    // ...and a failed lookup also waits a day.
    stub().faults().failNext(1, {FaultKind::Status, 503});
    clock().advance(86500);
    // The 503 uses up a lookup (before + 3) and announces nothing. An hour later a fresh checker
    // does not ask again.
    EXPECT_EQ(checkAsAtLaunch(), 0);
    clock().advance(3600);
    EXPECT_EQ(checkAsAtLaunch(), 0);
    EXPECT_EQ(lookups(), before + 3);
}

TEST_F(PigeonTest, NoResultsOrAnUnreadableAnswerAnnounceNothing) {
    stub().answers().setStoreVersion("9.9");
    ns::UserDefaults::standard().removeObjectForKey(Pigeon::kLastCheckedKey);
    // An empty id makes the store answer an empty list. Garbled, HTML or truncated bodies with
    // status 200 all leave latestVersion empty.
    EXPECT_EQ(checkAsAtLaunch(""), 0);  // the store answers an empty "results" list
    for (FaultKind kind : {FaultKind::Garble, FaultKind::Html, FaultKind::Truncate}) {
        stub().faults().failNext(1, {kind, 200});
        ns::UserDefaults::standard().removeObjectForKey(Pigeon::kLastCheckedKey);
        EXPECT_EQ(checkAsAtLaunch(), 0);
        EXPECT_EQ(Pigeon::sharedInstance().latestVersion(), "");
    }
}

TEST_F(PigeonTest, TheReminderComesThreeSecondsAfterTheMoveToTheBackgroundAndIsLostOnAQuickReturn) {
    stub().answers().setStoreVersion("1.2.0");
    launchAndSettle();
    ui::Application& app = ui::Application::shared();
    EXPECT_TRUE(storeReminders(app.scheduledLocalNotifications()).empty());  // not while in front

    app.enterBackground();
    auto pending = storeReminders(app.scheduledLocalNotifications());
    ASSERT_EQ(pending.size(), 1u);
    // The reminder fires three seconds after the move, carries the update message and the marker
    // dictionary, and has no sound.
    EXPECT_EQ(pending[0].fireDate, ns::Date::now() + 3.0);
    EXPECT_EQ(pending[0].alertBody, Pigeon::sharedInstance().updateMessage());
    EXPECT_EQ(pending[0].userInfo, ns::Value::dictionary({{"UpVersion", "Vantrel"}}));
    EXPECT_TRUE(pending[0].soundName.empty());

    // Back within the three seconds: the activation cancels every pending notification.
    clock().advance(1);
    app.enterForeground();
    clock().advance(10);
    EXPECT_TRUE(storeReminders(app.deliveredLocalNotifications()).empty());
    // Ten seconds after the return no store reminder has been delivered. The two notifications
    // still scheduled are not store reminders.
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 2u);

    // One reminder per found version: the next move to the background brings none.
    app.enterBackground();
    EXPECT_TRUE(storeReminders(app.scheduledLocalNotifications()).empty());
}

TEST_F(PigeonTest, TheCheckArmsTheReminderOnTheMainThreadAndADroppedCheckerArmsNothing) {
    stub().answers().setStoreVersion("2.0");
    ns::UserDefaults::standard().removeObjectForKey(Pigeon::kLastCheckedKey);
    ui::Application& app = ui::Application::shared();
    ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
    Pigeon::sharedInstance().enableLocalNotification();
    const std::size_t before = center.observerCount();

    // The check announces from its queue; nothing registers there.
    EXPECT_EQ(check(Pigeon::sharedInstance()), 1);
    // The announcement comes from the check's queue, and the observer is only added once the main
    // run loop runs.
    EXPECT_EQ(center.observerCount(), before);
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(center.observerCount(), before + 1);
    app.enterBackground();
    EXPECT_EQ(storeReminders(app.scheduledLocalNotifications()).size(), 1u);
    app.enterForeground();

    // A checker dropped while its announcement waits for the main thread leaves nothing behind.
    clock().advance(86500);
    EXPECT_EQ(check(Pigeon::sharedInstance()), 1);
    // The checker is dropped before the main loop delivers its announcement, so no observer is
    // added and moving to the background schedules no reminder.
    Pigeon::resetSharedInstanceForTesting();
    ns::RunLoop::main().runUntilIdle();
    app.enterBackground();
    EXPECT_TRUE(storeReminders(app.scheduledLocalNotifications()).empty());
}

TEST_F(PigeonTest, TheReminderIsDeliveredAndItsTapOpensTheStorePage) {
    stub().answers().setStoreVersion("1.0.1");
    launchAndSettle();
    ui::Application& app = ui::Application::shared();
    app.enterBackground();
    clock().advance(5);
    const auto delivered = storeReminders(app.deliveredLocalNotifications());
    ASSERT_EQ(delivered.size(), 1u);

    app.enterForeground();
    const auto returnReminder = app.scheduledLocalNotifications().at(0);
    // Tapping a notification that is not a store reminder opens nothing. Only the delivered
    // reminder opens kStorePage.
    delegate().didReceiveLocalNotification(app, returnReminder);
    EXPECT_TRUE(app.openedURLs().empty());
    delegate().didReceiveLocalNotification(app, delivered[0]);
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{kStorePage});

    // From another thread the page is opened on the main thread, which the caller waits for.
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        // openInAppStore returns only after the main thread has opened the page, so the worker
        // already sees two opened addresses. runUntil keeps the main loop turning meanwhile, with
        // 60 as its limit.
        Pigeon::sharedInstance().openInAppStore();
        returned = app.openedURLs().size() == 2;
    });
    testsupport::runUntil([&] { return app.openedURLs().size() >= 2; }, 60);
    worker.join();
    EXPECT_TRUE(returned);
}

TEST_F(PigeonTest, TheMessageNamesTheApplicationInThePreferredLanguage) {
    EXPECT_EQ(Pigeon::sharedInstance().updateMessage(), "墨页有新版本了，点击前往更新。");
    ns::UserDefaults::standard().setObject("AppleLanguages", ns::Value::array({"fr", "de"}));
    Pigeon::resetSharedInstanceForTesting();
    // The languages "fr" and "de" fall back to the English message, and "zh-Hant" gives the
    // Traditional Chinese one.
    EXPECT_EQ(Pigeon::sharedInstance().updateMessage(), "A new version of 墨页 is available. Tap to update.");
    ns::UserDefaults::standard().setObject("AppleLanguages", ns::Value::array({"zh-Hant"}));
    Pigeon::resetSharedInstanceForTesting();
    EXPECT_EQ(Pigeon::sharedInstance().updateMessage(), "墨页有新版本了，點擊前往更新。");

    // The message is filled, never used as a format.
    const std::pair<const char*, const char*> cases[] = {
        {"%@ 100%% %d %s", "墨页 100%% %d %s"},
        {"%@%@", "墨页%@"},
        {"no name", "no name"},
    };
    for (const auto& [message, filled] : cases) {
        // Only the first "%@" is replaced by the name. Other "%" sequences and any later "%@" stay
        // as text, and a name that itself contains "%@" is not filled again.
        EXPECT_EQ(Pigeon::fillUpdateMessage(message, "墨页"), filled);
    }
    EXPECT_EQ(Pigeon::fillUpdateMessage("%@ is new", "%@%d"), "%@%d is new");
}

}  // namespace
