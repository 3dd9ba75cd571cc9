/*
 * Tests the SDK facades through a stub server and the main run loop. Analytics asks for online
 * parameters only once started, posts each successful answer as one notification and keeps its
 * values readable by name. A failed or unreadable answer posts nothing and leaves earlier values
 * in place. SocialShare offers only platforms not hidden and records every request and its pick.
 * AdBannerView reports start and receive once it is in a window, and nothing once its delegate is
 * cleared.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/AdBannerView.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Window.h"
#include "support/ServicesFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using services::FaultKind;
using services::ServiceRole;

class AnalyticsTest : public ServicesFixture {
protected:
    // Resetting the shared instance before observing keeps parameters from an earlier test out of
    // this one; the observer stores each post's userInfo.
    void SetUp() override {
        ServicesFixture::SetUp();
        sdk::Analytics::shared().resetForTesting();
        m_token = ns::NotificationCenter::defaultCenter().addObserverForName(
            sdk::Analytics::kOnlineConfigDidFinishedNotification, ns::NotificationCenter::Queue::Posting,
            [this](const ns::Notification& n) { m_posts.push_back(n.userInfo); });
    }
    // The observer is removed and pending main-queue work discarded, so a late completion cannot
    // post into the next test.
    void TearDown() override {
        ns::NotificationCenter::defaultCenter().removeObserver(m_token);
        sdk::Analytics::shared().resetForTesting();
        ns::RunLoop::main().discardPendingWork();
        ServicesFixture::TearDown();
    }

    // Fetches and waits until the request has been answered and its answer handled: the transfer
    // is outside work until it has posted its completion to the main queue, which then runs it.
    void fetch() {
        // Counting beforehand lets the first wait end on this call's request, not one sent
        // earlier.
        const std::size_t before = stub().requests().forRole(ServiceRole::Analytics).size();
        sdk::Analytics::shared().updateOnlineConfig();
        // The request must reach the stub, then no outside work may remain, and only then does
        // runUntilIdle run the posted completion. Each wait gives up after its bound of 60.
        ASSERT_TRUE(ns::RunLoop::main().runUntil(
            [&] { return stub().requests().forRole(ServiceRole::Analytics).size() > before; }, 60));
        ASSERT_TRUE(
            ns::RunLoop::main().runUntil([] { return ns::RunLoop::main().outsideWorkCount() == 0; }, 60));
        ns::RunLoop::main().runUntilIdle();
    }

    std::vector<ns::Value> m_posts;
    ns::ObserverToken m_token;
};

TEST_F(AnalyticsTest, ParametersArriveAsTheNotificationAndStayReadableByName) {
    auto& analytics = sdk::Analytics::shared();
    ASSERT_TRUE(stub().answers().setOnlineParameters(
        R"({"isPass66":"true","ZhuiShuUserAgent":"Agent/2","count":12})"));
    // This call comes before startWithAppkey, so the stub later holds exactly one request, the one
    // from fetch().
    analytics.updateOnlineConfig();  // not started: nothing is asked
    analytics.setAppVersion("1.0.0");
    analytics.startWithAppkey("a13c3f231e31b7f2f02e4de3");
    EXPECT_FALSE(analytics.getConfigParams("isPass66"));

    fetch();
    const auto sent = stub().requests().forRole(ServiceRole::Analytics);
    ASSERT_EQ(sent.size(), 1u);
    // The target carries the app key and the version set before the start.
    EXPECT_EQ(sent[0].target, "/online_config?appkey=a13c3f231e31b7f2f02e4de3&version=1.0.0");
    ASSERT_EQ(m_posts.size(), 1u);
    EXPECT_EQ(m_posts[0]["ZhuiShuUserAgent"].stringValue(), "Agent/2");
    EXPECT_EQ(analytics.getConfigParams("isPass66"), "true");
    EXPECT_EQ(analytics.getConfigParams("count"), "12");
    EXPECT_FALSE(analytics.getConfigParams("missing"));
}

TEST_F(AnalyticsTest, AFailedOrUnreadableAnswerPostsNothingAndKeepsTheParameters) {
    auto& analytics = sdk::Analytics::shared();
    ASSERT_TRUE(stub().answers().setOnlineParameters(R"({"isPass66":"false"})"));
    analytics.startWithAppkey("key");
    fetch();
    ASSERT_EQ(m_posts.size(), 1u);

    // failNext(1, …) spoils only the next answer, so each fault gets its own fetch, and each
    // leaves the count of posts at one.
    const std::vector<services::Fault> faults = {
        {FaultKind::Status, 500}, {FaultKind::Garble}, {FaultKind::Html}, {FaultKind::Truncate, 200}};
    for (const auto& fault : faults) {
        stub().faults().failNext(1, fault);
        fetch();
        EXPECT_EQ(m_posts.size(), 1u) << static_cast<int>(fault.kind);
    }
    EXPECT_EQ(analytics.getConfigParams("isPass66"), "false");
}

TEST(SocialShareTest, TheSheetListsThePlatformsNotHiddenAndRecordsThePick) {
    auto& share = sdk::SocialShare::shared();
    share.resetForTesting();
    share.hideNotInstallPlatforms(
        {"qq", "qzone", "wxtimeline", "wxsession", "wxfavorite", "facebook", "twitter"});
    // With no window the platforms not hidden are still returned and the request is recorded, but
    // no sheet appears; it becomes requests[0] with no pick.
    EXPECT_EQ(share.presentShareSheet(nullptr, "无窗", nullptr).platforms,
              (std::vector<std::string>{"sina", "email", "sms"}));
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());

    auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 375, 667});
    window->makeKeyAndVisible();
    share.presentShareSheet(window.get(), "墨页试读", nullptr);
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1u);
    ui::ActionSheet& sheet = *ui::ActionSheet::visibleSheets()[0];
    EXPECT_EQ(sheet.title(), "分享到");
    // The four buttons are the three platforms plus cancel, so index 1 is "email".
    ASSERT_EQ(sheet.numberOfButtons(), 4);
    EXPECT_EQ(sheet.buttonTitleAtIndex(0), "新浪微博");
    EXPECT_EQ(sheet.buttonTitleAtIndex(sheet.cancelButtonIndex()), "取消");
    sheet.dismissWithClickedButtonIndex(1, false);
    // The pick is recorded only once the dismissal's work has run on the main queue.
    ns::RunLoop::main().runUntilIdle();

    const auto requests = share.shareRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].chosenPlatform, std::nullopt);
    EXPECT_EQ(requests[1].text, "墨页试读");
    EXPECT_EQ(requests[1].chosenPlatform, "email");
    window->setHidden(true);
    share.resetForTesting();
}

struct RecordingBannerDelegate : sdk::AdBannerViewDelegate {
    ui::ViewController* viewControllerForPresentingModalView() override { return nullptr; }
    void adViewStartGetAd(sdk::AdBannerView&) override { notices.push_back("start"); }
    void adViewDidReceiveAd(sdk::AdBannerView&) override { notices.push_back("receive"); }
    void adViewDidClick(sdk::AdBannerView&) override { notices.push_back("click"); }
    std::vector<std::string> notices;
};

TEST(AdBannerViewTest, ReportsItsRequestOnceInAWindowAndNothingAfterTheDelegateIsCleared) {
    RecordingBannerDelegate delegate;
    auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 375, 667});
    auto banner = std::make_shared<sdk::AdBannerView>("90ab1cd2ef3a4b5c6d7e8f9012e3f4a5", 1, &delegate);
    banner->setFrame({0, 0, 375, 50});
    ns::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(delegate.notices.empty());  // not yet on screen

    window->addSubview(banner);
    // Joining a window, leaving it and joining again still yields a single start and receive.
    banner->removeFromSuperview();
    window->addSubview(banner);
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate.notices, (std::vector<std::string>{"start", "receive"}));
    EXPECT_EQ(banner->frame().size.width, 375);

    banner->click();
    // With the delegate cleared, the second click reports nothing, so the count stays at three.
    banner->setDelegate(nullptr);
    banner->click();
    EXPECT_EQ(delegate.notices.back(), "click");
    EXPECT_EQ(delegate.notices.size(), 3u);
}

}  // namespace
