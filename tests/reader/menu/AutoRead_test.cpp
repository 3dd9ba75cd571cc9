// The auto-read curtain on the virtual clock and its speed panel.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Common.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Renderer.h"
#include "reader/AutoReadBookView.h"
#include "reader/AutoReadSettingView.h"
#include "reader/PageReadingViewController.h"
#include "support/ReaderHost.h"
#include "support/TextSample.h"
#include "support/UiDriver.h"

namespace {

// All tests share the standard defaults, so each fixture removes the keys it touched.
ns::UserDefaults& defaults() {
    return ns::UserDefaults::standard();
}

struct AutoReadFixture {
    AutoReadFixture() {
        // Each fixture starts in the day theme; PanelColours sets the mode again for each case.
        defaults().setString("NightModelKey", "ThemeName_Normal");
        host = std::make_shared<ReaderHost>();
        ui.show(host);
    }
    ~AutoReadFixture() {
        defaults().removeObjectForKey("AutoReadSpeed");
        defaults().removeObjectForKey("NightModelKey");
    }
    // A curtain over the host's view, reporting to the host.
    std::shared_ptr<AutoReadBookView> curtain(double height, bool withDelegate = true) {
        auto c = std::make_shared<AutoReadBookView>(gfx::Rect{0, 0, 375, height});
        if (withDelegate) {
            c->delegate = host;
        }
        host->view()->addSubview(c);
        return c;
    }
    int pageEnds() const {
        return static_cast<int>(std::count(host->reports.begin(), host->reports.end(), "autoReadPageEnd"));
    }

    UiDriver ui;
    std::shared_ptr<ReaderHost> host;
};

}  // namespace

TEST(AutoReadCurtain, PointsPerSecondForEachStoredSpeed) {
    struct Case {
        std::optional<ns::Value> stored;
        double pointsPerSecond;
    };
    // Points per second are 50 ticks a second divided by the curtain's speed in counter steps per
    // point: setting 5 gives 3.0, so 16.7, and setting 10 gives 0.3, so 166.7. Stored values of 0,
    // 11, a string or nothing all behave like setting 5.
    std::vector<Case> cases{{ns::Value(1), 10},       {ns::Value(2), 11.1}, {ns::Value(3), 12.5},
                            {ns::Value(4), 14.3},     {ns::Value(5), 16.7}, {ns::Value(6), 33.3},
                            {ns::Value(7), 41.7},     {ns::Value(8), 55.6}, {ns::Value(9), 83.3},
                            {ns::Value(10), 166.7},   {ns::Value(0), 16.7}, {ns::Value(11), 16.7},
                            {ns::Value("abc"), 16.7}, {std::nullopt, 16.7}};
    for (const Case& c : cases) {
        AutoReadFixture f;
        if (c.stored) {
            defaults().setObject("AutoReadSpeed", *c.stored);
        }
        auto curtain = f.curtain(4000);
        curtain->autoReadStart();
        EXPECT_TRUE(curtain->isAuto);
        // Ten seconds are 500 ticks of 0.02 s.
        f.ui.advance(10);
        const double at10 = curtain->imageView()->frame().y();
        f.ui.advance(10);
        SCOPED_TRACE(c.pointsPerSecond);
        EXPECT_NEAR((curtain->imageView()->frame().y() - at10) / 10, c.pointsPerSecond, 0.05);
        // After 500 ticks the line stands where the last tick put it: the counter before that tick.
        EXPECT_NEAR(at10, 499 / curtain->speed, 1e-3);
        // The line is 5 points tall, and even at 166.7 points a second a 4000-point curtain ends
        // no page in 20 s.
        EXPECT_EQ(curtain->imageView()->frame().height(), 5);
        EXPECT_TRUE(f.host->reports.empty());
    }
}

TEST(AutoReadCurtain, OnePageEndPerPage) {
    AutoReadFixture f;
    defaults().setInteger("AutoReadSpeed", 10);
    auto curtain = f.curtain(100);
    curtain->autoReadStart();
    // 0.3 per point: the line passes 100 at the counter 31, on the 32nd tick.
    f.ui.advance(0.02 * 31);
    EXPECT_EQ(f.pageEnds(), 0);
    f.ui.advance(0.02);
    EXPECT_EQ(f.pageEnds(), 1);
    EXPECT_FALSE(curtain->isAuto);
    EXPECT_FALSE(curtain->isTicking());
    // The page end pauses the curtain, stops its timer and resets the counter to 0.
    EXPECT_EQ(curtain->aHeight, 0);
    f.ui.advance(2);
    EXPECT_EQ(f.pageEnds(), 1) << "paused until the reading screen starts it again";

    // The reading screen starts it again from inside the report, as it does with the next pages.
    std::weak_ptr<AutoReadBookView> weak = curtain;
    f.host->onPageEnd = [weak] {
        if (auto c = weak.lock()) {
            c->autoReadStart();
        }
    };
    curtain->autoReadStart();
    // Three more pages of 32 ticks each bring the count to 4, and the restart inside each report
    // keeps the curtain running.
    f.ui.advance(0.02 * 32 * 3);
    EXPECT_EQ(f.pageEnds(), 4);
    EXPECT_TRUE(curtain->isAuto);

    // A delegate that does not answer: the counter goes back to 0 and the line keeps moving.
    f.host->unanswered = {"autoReadPageEnd"};
    f.ui.advance(1);
    EXPECT_EQ(f.pageEnds(), 4);
    EXPECT_TRUE(curtain->isAuto);
}

TEST(AutoReadCurtain, WithoutADelegateItKeepsRunning) {
    AutoReadFixture f;
    defaults().setInteger("AutoReadSpeed", 10);
    auto curtain = f.curtain(100, false);
    curtain->autoReadStart();
    // Without a delegate, the counter still wraps to 0 after 32 ticks; 10 more ticks take it to
    // 10.
    f.ui.advance(0.02 * 32);
    EXPECT_EQ(curtain->aHeight, 0);
    f.ui.advance(0.02 * 10);
    EXPECT_EQ(curtain->aHeight, 10);
    EXPECT_TRUE(curtain->isAuto);
    curtain->autoReadSuspended();
    f.ui.advance(1);
    // While suspended, the counter holds at 10.
    EXPECT_EQ(curtain->aHeight, 10);
    curtain->autoReadStart();
    f.ui.advance(0.02 * 5);
    EXPECT_EQ(curtain->aHeight, 15) << "a restart continues from where the line stopped";
}

TEST(AutoReadCurtain, PansDragTheLine) {
    AutoReadFixture f;
    defaults().setInteger("AutoReadSpeed", 5);  // 3.0 per point
    auto curtain = f.curtain(600);
    curtain->autoReadStart();
    f.ui.advance(0.2);

    // Began pauses; each move puts the line under the finger; the lift resumes from there.
    f.ui.touchDown({100, 300});
    f.ui.touchMove({100, 320});
    EXPECT_FALSE(curtain->isAuto);
    f.ui.touchMove({100, 400});
    // The counter follows the finger: 400 points times 3.0 gives 1200.
    EXPECT_EQ(curtain->aHeight, 1200);
    EXPECT_EQ(curtain->imageView()->frame().y(), 400);
    f.ui.advance(0.5);
    EXPECT_EQ(curtain->aHeight, 1200) << "still while the finger is down";
    f.ui.touchUp({100, 400});
    EXPECT_TRUE(curtain->isAuto);
    f.ui.advance(0.2);
    // Ten ticks in the 0.2 s after the lift add 10.
    EXPECT_EQ(curtain->aHeight, 1210);

    // Cancelled: the curtain stays paused.
    f.ui.touchDown({100, 300});
    f.ui.touchMove({100, 350});
    f.ui.touchMove({100, 360});
    f.ui.touchCancel();
    EXPECT_FALSE(curtain->isAuto);
    f.ui.advance(0.5);
    // A cancelled pan keeps the last move's line, at 360 points or 1080, and the curtain stays
    // paused.
    EXPECT_EQ(curtain->aHeight, 1080);

    // Above the curtain's superview: the line goes to the top and moves on after the lift.
    f.ui.touchDown({100, 300});
    f.ui.touchMove({100, 200});
    f.ui.touchMove({100, -40});
    // A point above the superview clamps the line to 0.
    EXPECT_EQ(curtain->aHeight, 0);
    EXPECT_EQ(curtain->imageView()->frame().y(), 0);
    f.ui.touchUp({100, -40});
    f.ui.advance(0.2);
    EXPECT_EQ(curtain->aHeight, 10);
}

TEST(AutoReadPanel, SpeedButtons) {
    struct Case {
        std::optional<ns::Value> stored;
        bool add;
        std::string label;
        std::int64_t after;
        bool slowerTakesTouches, fasterTakesTouches;
    };
    // The slower button stops taking touches at 1 and the faster one at 10. Values outside 1 to
    // 10, or values that are not numbers, count as 5, so one step gives 4 or 6.
    std::vector<Case> cases{
        {ns::Value(1), false, "1", 1, false, true},   {ns::Value(2), false, "1", 1, false, true},
        {ns::Value(10), true, "10", 10, true, false}, {ns::Value(9), true, "10", 10, true, false},
        {ns::Value(5), true, "6", 6, true, true},     {ns::Value(0), false, "4", 4, true, true},
        {ns::Value(11), true, "6", 6, true, true},    {ns::Value("abc"), false, "4", 4, true, true},
    };
    for (const Case& c : cases) {
        AutoReadFixture f;
        if (c.stored) {
            defaults().setObject("AutoReadSpeed", *c.stored);
        }
        auto panel = std::make_shared<AutoReadSettingView>(gfx::Rect{0, 667, 375, 160});
        f.host->view()->addSubview(panel);
        panel->showToolBar();
        f.ui.advance(0.5);
        SCOPED_TRACE(c.label);
        f.ui.tapView(c.add ? *panel->btnAddSpeed : *panel->btnReduceSpeed);
        EXPECT_EQ(panel->currentSpeedLabel->text(), c.label);
        // Reading a fresh defaults object on the same path shows that the new speed was written
        // out.
        EXPECT_EQ(ns::UserDefaults(defaults().path()).integerForKey("AutoReadSpeed"), c.after)
            << "synchronised";
        EXPECT_EQ(panel->btnReduceSpeed->isUserInteractionEnabled(), c.slowerTakesTouches);
        EXPECT_EQ(panel->btnAddSpeed->isUserInteractionEnabled(), c.fasterTakesTouches);
    }
}

TEST(AutoReadPanel, StopAndHide) {
    AutoReadFixture f;
    auto panel = std::make_shared<AutoReadSettingView>(gfx::Rect{0, 667, 375, 160});
    // Stop is 180 wide and centred: (375 - 180) / 2 = 97.5. The 120-wide speed buttons are centred
    // on a quarter and three quarters of the width: 93.75 - 60 and 281.25 - 60.
    EXPECT_EQ(panel->btnStop->frame(), (gfx::Rect{97.5, 90, 180, 40}));
    EXPECT_EQ(panel->btnReduceSpeed->frame(), (gfx::Rect{33.75, 25, 120, 40}));
    EXPECT_EQ(panel->btnAddSpeed->frame(), (gfx::Rect{221.25, 25, 120, 40}));
    f.host->view()->addSubview(panel);
    panel->delegate = f.host;
    panel->showToolBar();
    f.ui.advance(0.4);
    // Once shown, the 160-tall panel has slid up to 667 - 160 = 507.
    EXPECT_EQ(panel->frame().y(), 507);
    f.host->unanswered = {"closeAutoRead"};
    f.ui.tapText("停止自动阅读");
    // A delegate that does not answer closeAutoRead gets nothing recorded.
    EXPECT_TRUE(f.host->reports.empty());
    f.host->unanswered.clear();
    f.ui.tapText("停止自动阅读");
    EXPECT_EQ(f.host->reports, std::vector<std::string>{"closeAutoRead"});

    panel->hideToolBar();
    // Hiding takes between 0.39 and 0.41 s. After that, the panel leaves its superview and lets go
    // of the delegate.
    f.ui.advance(0.39);
    EXPECT_TRUE(panel->superview());
    EXPECT_TRUE(panel->delegate.lock());
    f.ui.advance(0.02);
    EXPECT_FALSE(panel->superview());
    EXPECT_FALSE(panel->delegate.lock()) << "the slid-away panel lets go of the reading screen";
}

TEST(AutoReadPixels, PanelColours) {
    for (const char* mode : {"ThemeName_Normal", "ThemeName_Night"}) {
        AutoReadFixture f;
        defaults().setString("NightModelKey", mode);
        auto panel = std::make_shared<AutoReadSettingView>(gfx::Rect{0, 667, 375, 160});
        f.host->view()->addSubview(panel);
        panel->showToolBar();
        f.ui.advance(0.5);
        const gfx::ImagePtr shot = f.ui.screenshot();
        const bool day = std::string(mode) == "ThemeName_Normal";
        // 667 - 160 + 150 is 10 points above the panel's bottom, below the stop button, which ends
        // at 637.
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {10, 667 - 160 + 150}),
                                   Common::getColor(day ? "f5f5f5" : "2d2d2d")))
            << mode;
        // The stop button: filled with the accent by day, outlined in grey at night.
        const gfx::Color inside = UiDriver::pixelAt(shot, {100, 667 - 160 + 95});
        EXPECT_TRUE(UiDriver::near(inside, Common::getColor(day ? "2baa97" : "2d2d2d"))) << mode;
    }
}

TEST(AutoReadPixels, TheCurtainUncoversTheNextPage) {
    AutoReadFixture f;
    f.host->setChapter("第一章", text::AttributedString(textsample::Generator(3, false).text(1500)).string());
    ASSERT_GE(f.host->totalPages(), 2u);
    auto image = [&](std::uint64_t page) {
        auto controller = f.host->viewControllerAtIndex(page);
        // Each page is rendered at scale 2, so one point is two pixels.
        return ui::Renderer::renderToImage(*controller->view(), 2);
    };
    const gfx::ImagePtr current = image(0), next = image(1);
    ASSERT_EQ(current->scale(), 2);
    const gfx::Size size = current->size();

    defaults().setInteger("AutoReadSpeed", 10);
    // Placed 20 points down: the patterns start at the curtain's own origin.
    auto curtain = std::make_shared<AutoReadBookView>(gfx::Rect{0, 20, size.width, size.height});
    curtain->setCurrentBGImage(next);
    curtain->setLastBGImage(current);
    f.host->view()->addSubview(curtain);
    curtain->autoReadStart();
    f.ui.advance(0.02 * 60 + 0.001);  // the line at 200 points
    curtain->autoReadSuspended();
    ASSERT_NEAR(curtain->lineY(), 200, 0.01);
    const gfx::ImagePtr shot = f.ui.screenshot(2);

    int above = 0, below = 0, sampled = 0;
    // Below the status bar; the line's shadow stands where the last tick put it, one step above.
    const double shadowTop = curtain->imageView()->frame().y() * 2;
    for (int y = 4; y < int(size.height) * 2 - 50; y += 7) {
        if (y >= shadowTop && y < shadowTop + 10) {
            continue;
        }
        for (int x = 3; x < int(size.width) * 2; x += 11) {
            ++sampled;
            // Rows above pixel 400, where the line stands at 200 points, must show the next page,
            // and rows below it the current one.
            const gfx::Color want = y < 400 ? next->pixel(x, y) : current->pixel(x, y);
            // The curtain's 20-point offset is 40 pixels in the screenshot.
            if (UiDriver::near(shot->pixel(x, y + 40), want, 0.004)) {
                ++(y < 400 ? above : below);
            }
        }
    }
    EXPECT_EQ(above + below, sampled) << above << " above, " << below << " below";
    // The two pages differ where it matters: the line separates them.
    int differing = 0;
    for (int y = 100; y < 380; y += 5) {
        for (int x = 20; x < 700; x += 9) {
            differing += !UiDriver::near(next->pixel(x, y), current->pixel(x, y), 0.05);
        }
    }
    // Without enough differing pixels, the comparison above could pass with either page showing.
    EXPECT_GT(differing, 50);
}
