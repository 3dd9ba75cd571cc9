// What the shell does in the system's place: banners for notifications that fire while the
// application is in the background, and the background fetch at the interval the application asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/shell/SystemEvents.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "support/UiDriver.h"

namespace {

// Records alert bodies in arrival order and counts fetches. It completes each fetch at once with
// NoData, so no fetch is left waiting.
class RecordingDelegate : public ui::ApplicationDelegate {
public:
    std::vector<std::string> received;
    int fetches = 0;
    void didReceiveLocalNotification(ui::Application&, const ui::LocalNotification& n) override {
        received.push_back(n.alertBody);
    }
    void performFetch(ui::Application&, std::function<void(ui::BackgroundFetchResult)> completion) override {
        ++fetches;
        completion(ui::BackgroundFetchResult::NoData);
    }
};

// The Application is a shared singleton, so SetUp resets it before installing the delegate and
// launching, and TearDown resets it again so that scheduled notifications and fetch intervals do
// not carry into the next test.
class SystemEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::shared().reset();
        ui::Application::shared().setDelegate(delegate);
        ui::Application::shared().launch();
        driver.show(std::make_shared<ui::ViewController>());
    }
    void TearDown() override { ui::Application::shared().reset(); }

    // Schedules a notification due the given number of seconds after the current wall-clock time.
    void notifyIn(double seconds, const std::string& text) {
        ui::LocalNotification n;
        n.fireDate = ns::Clock::wall() + seconds;
        n.alertBody = text;
        ui::Application::shared().scheduleLocalNotification(n);
    }

    // Created with the fixture, before SetUp hands it to the application.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    UiDriver driver;
};

}  // namespace

TEST_F(SystemEventsTest, ABannerInTheBackgroundIsTappedIntoTheForeground) {
    shell::SystemEvents system;
    ui::Application& app = ui::Application::shared();

    // In front the delegate has it at once and no banner covers the screen.
    notifyIn(5, "在前台");
    // Six seconds passes the five-second fire date while the application is still in front.
    driver.advance(6);
    EXPECT_EQ(delegate->received, std::vector<std::string>{"在前台"});
    EXPECT_FALSE(system.banner());

    // From here the notification becomes a banner, and the delegate count stays at one until the
    // banner is tapped.
    app.enterBackground();
    notifyIn(5, "3本书有更新");
    driver.advance(6);
    ASSERT_TRUE(system.banner());
    EXPECT_EQ(delegate->received.size(), 1u);

    const gfx::Rect frame = system.banner()->frame();
    // Tapping the banner's centre delivers the notification, and the half-second advance lets the
    // return to Active complete.
    driver.tap({frame.midX(), frame.midY()});
    driver.advance(0.5);
    EXPECT_EQ(app.applicationState(), ui::ApplicationState::Active);
    EXPECT_EQ(delegate->received, (std::vector<std::string>{"在前台", "3本书有更新"}));
    EXPECT_FALSE(system.banner());

    // An untouched banner goes away by itself and delivers nothing.
    app.enterBackground();
    // It fires at 1 s, so after 2 s the banner is up. Waiting kBannerSeconds + 1 more removes it,
    // and the count stays at 2.
    notifyIn(1, "无人理会");
    driver.advance(2);
    ASSERT_TRUE(system.banner());
    driver.advance(shell::SystemEvents::kBannerSeconds + 1);
    EXPECT_FALSE(system.banner());
    EXPECT_EQ(delegate->received.size(), 2u);
}

TEST_F(SystemEventsTest, TheFetchRunsAtTheIntervalTheApplicationAsked) {
    ui::Application& app = ui::Application::shared();
    // The interval is set before the SystemEvents object is constructed. The first fetch falls
    // between 3000 s and 3700 s, and the second falls between 6700 s and 7300 s.
    app.setMinimumBackgroundFetchInterval(3600);
    shell::SystemEvents system;

    driver.advance(3000);
    EXPECT_EQ(delegate->fetches, 0);
    driver.advance(700);
    EXPECT_EQ(delegate->fetches, 1);
    driver.advance(3000);
    EXPECT_EQ(delegate->fetches, 1);
    driver.advance(600);
    EXPECT_EQ(delegate->fetches, 2);

    // "Never" stops it; an interval below the shortest one is raised to it.
    app.setMinimumBackgroundFetchInterval(ui::BackgroundFetchIntervalNever);
    driver.advance(4 * 3600);
    EXPECT_EQ(delegate->fetches, 2);
    // After hours under Never, one fetch comes within the first half minimum interval. The next
    // one comes only after a full minimum interval plus up to one kFetchCheckSeconds, so it lands
    // in the last step.
    app.setMinimumBackgroundFetchInterval(ui::BackgroundFetchIntervalMinimum);
    driver.advance(shell::SystemEvents::kMinimumFetchSeconds / 2);
    EXPECT_EQ(delegate->fetches, 3);
    driver.advance(shell::SystemEvents::kMinimumFetchSeconds / 2);
    EXPECT_EQ(delegate->fetches, 3);
    driver.advance(shell::SystemEvents::kMinimumFetchSeconds / 2 + shell::SystemEvents::kFetchCheckSeconds);
    EXPECT_EQ(delegate->fetches, 4);
}
