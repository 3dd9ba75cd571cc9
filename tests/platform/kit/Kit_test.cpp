// The reusable components: HUD, toast, status-bar message, button styles, swipe-back, pager strip.
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/kit/ButtonStyle.h"
#include "platform/kit/FullscreenPopGesture.h"
#include "platform/kit/HUD.h"
#include "platform/kit/PagerTabStripViewController.h"
#include "platform/kit/StatusBarMessage.h"
#include "platform/kit/Toast.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace kit;

namespace {

// Each test starts with HUD, Toast and StatusBarMessage state cleared, and clears it again
// afterwards, because these are reached through static calls and their visibility and history
// would otherwise carry over from one test to the next. The fixture also shows an empty screen
// holding one system button whose touch-ups are counted in taps, so a test can tell whether an
// overlay lets touches reach the screen beneath it.
struct KitFixture : ::testing::Test {
    UiDriver ui;
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    int taps = 0;

    void SetUp() override {
        HUD::reset();
        Toast::reset();
        StatusBarMessage::reset();
        ui.show(screen);
        // The button spans x 100 to 275 and y 300 to 360, so the taps at {187, 330} land on it.
        auto button = ui::Button::withType(ui::ButtonType::System, {100, 300, 175, 60});
        button->setTitle("behind");
        button->addAction([this](ui::Control&) { ++taps; }, ui::ControlEventTouchUpInside);
        screen->view()->addSubview(button);
    }
    void TearDown() override {
        HUD::reset();
        Toast::reset();
        StatusBarMessage::reset();
    }
};

}  // namespace

TEST_F(KitFixture, HUDMessagesHideThemselvesAndMasksDecideWhetherTouchesPass) {
    HUD::show("玩命加载中...");
    ASSERT_TRUE(HUD::isVisible());
    EXPECT_EQ(HUD::current()->kind, HUDKind::Spinner);
    EXPECT_TRUE(ui.findText("玩命加载中...").has_value());
    // No mask: the screen stays usable behind the spinner.
    ui.tap({187, 330});
    EXPECT_EQ(taps, 1);
    // A spinner shown without a duration stays up: after ten seconds it is still visible.
    ui.wait(10);
    EXPECT_TRUE(HUD::isVisible());

    // An error blocking touches for exactly one second.
    HUD::showMessage(HUDKind::Error, "请检查您的网络", 1.0, HUDMask::Clear);
    // With HUDMask::Clear the same tap no longer reaches the button, so taps stays at 1.
    ui.tap({187, 330});
    EXPECT_EQ(taps, 1);
    // Waiting 0.9 and then 0.2 more seconds straddles the one-second duration: the HUD is visible
    // at 0.9 and hidden at 1.1.
    ui.wait(0.9);
    EXPECT_TRUE(HUD::isVisible());
    ui.wait(0.2);
    EXPECT_FALSE(HUD::isVisible());
    ui.wait(0.3);
    // Once the HUD has gone its mask goes with it, and the tap reaches the button again.
    ui.tap({187, 330});
    EXPECT_EQ(taps, 2);

    // A full progress ring closes itself half a second later.
    HUD::showProgress(0.000001, "玩命加载中...");
    HUD::showProgress(1.0, "玩命加载中...");
    // After the ring reaches 1.0 it is still shown at 0.4 seconds and gone at 0.6, bracketing the
    // half-second delay.
    ui.wait(0.4);
    EXPECT_TRUE(HUD::isVisible());
    ui.wait(0.2);
    EXPECT_FALSE(HUD::isVisible());

    // Calls from another thread land on the main thread; the record keeps everything in order.
    std::thread worker([] { HUD::showSuccess("下载完成", 1.0); });
    worker.join();
    // pump runs the main loop so that the call the worker queued is carried out before the checks.
    ui.pump();
    ASSERT_TRUE(HUD::current());
    EXPECT_EQ(HUD::current()->kind, HUDKind::Success);
    // The history holds every call in order: spinner, error message, the two progress values and
    // the success. That is why index 1 is the error, index 3 the full ring and index 4 the
    // success.
    auto history = HUD::history();
    ASSERT_EQ(history.size(), 5u);
    EXPECT_EQ(history[1].mask, HUDMask::Clear);
    EXPECT_EQ(history[1].duration, 1.0);
    EXPECT_EQ(history[3].progress, 1.0);
    EXPECT_EQ(history[4].text, "下载完成");
    // The bubble is drawn dark in the middle of the screen.
    auto shot = ui.screenshot();
    // A red channel below 0.35 at the centre point shows that the bubble is drawn dark there.
    EXPECT_LT(UiDriver::pixelAt(shot, {187.5, 333}).red, 0.35);
}

// The default options hold a background colour and a two-second interval. The first toast
// overrides the interval with 0.5, while the second sets only its text, so its history entry shows
// the merged defaults. The second toast is queued and waits for the first one to finish.
TEST_F(KitFixture, ToastsTakeTurnsWithMergedOptionsAndSlideAcross) {
    ToastOptions defaults;
    defaults.backgroundColor.emplace(0, 0.5, 1);
    defaults.timeInterval = 2.0;
    Toast::setDefaultOptions(defaults);
    ToastOptions first;
    first.text = "开始下载，可以继续阅读";
    first.notificationType = ToastType::NavigationBar;
    first.inDirection = ToastDirection::Left;
    first.outDirection = ToastDirection::Right;
    first.timeInterval = 0.5;
    std::vector<std::string> done;
    Toast::show(first, [&] { done.push_back("first"); });
    ToastOptions second;
    second.text = "第二";
    Toast::show(second, [&] { done.push_back("second"); });

    // At 0.2 seconds into a slide from the left, the bubble covers x 150 but not yet x 330 on the
    // y 23 row.
    ui.wait(0.2);  // halfway in from the left
    auto shot = ui.screenshot();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {150, 23}), gfx::Color(0, 0.5, 1), 0.02));
    EXPECT_FALSE(UiDriver::near(UiDriver::pixelAt(shot, {330, 23}), gfx::Color(0, 0.5, 1), 0.02));
    ui.wait(0.3);
    EXPECT_TRUE(ui.findText("开始下载，可以继续阅读").has_value());
    // The first toast ends after its 0.5 seconds on screen plus 0.4 to slide out, with 0.05 to
    // spare; at this point only its completion has run.
    ui.wait(0.5 + 0.4 + 0.05);
    EXPECT_EQ(done, std::vector<std::string>{"first"});
    // The second toast then needs 0.4 to slide in, its default 2.0 on screen and 0.4 to slide out,
    // plus 0.1 to spare.
    ui.wait(0.4 + 2.0 + 0.4 + 0.1);
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
    auto history = Toast::history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].timeInterval, 0.5);
    EXPECT_EQ(history[1].timeInterval, 2.0);
    EXPECT_EQ(*history[1].backgroundColor, gfx::Color(0, 0.5, 1));
    // Neither set of options sets animationInDuration, so 0.4 is the value the options carry by
    // default.
    EXPECT_EQ(history[1].animationInDuration, 0.4);
}

TEST_F(KitFixture, StatusBarMessageCoversTheStatusBarInItsStyleAndChangedStylesApplyNextTime) {
    // updateStyle edits the named style in place through the given function; fields that the
    // function does not touch keep their earlier values.
    StatusBarMessage::updateStyle(StatusBarMessage::kStyleSuccess, [](StatusBarStyle& s) {
        s.barColor = gfx::Color::fromHex("4bc8b6");
        s.textColor = gfx::Color::white();
        s.progressBarHeight = 1 + 1.0 / 2;
    });
    StatusBarMessage::show("书名下载完成", 1.0, StatusBarMessage::kStyleSuccess);
    ui.wait(0.5);
    EXPECT_EQ(StatusBarMessage::currentText(), "书名下载完成");
    auto shot = ui.screenshot();
    // The point {5, 3} lies within the status bar and reads the bar colour of the style that was
    // used.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {5, 3}), gfx::Color::fromHex("4bc8b6"), 0.02));
    ui.wait(1.0);
    // Shown at 0.5 seconds and gone by 1.5, the message follows its one-second duration.
    EXPECT_FALSE(StatusBarMessage::isVisible());
    // Only barColor changes here. The progressBarHeight of 1 + 1/2 = 1.5 set by the first call
    // survives, as the last check shows.
    StatusBarMessage::updateStyle(StatusBarMessage::kStyleSuccess,
                                  [](StatusBarStyle& s) { s.barColor = gfx::Color::fromHex("ea413c"); });
    StatusBarMessage::show("更新完成", 1.0, StatusBarMessage::kStyleSuccess);
    ui.wait(0.5);
    shot = ui.screenshot();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {5, 3}), gfx::Color::fromHex("ea413c"), 0.02));
    // Touches go through to the screen under it.
    EXPECT_EQ(StatusBarMessage::currentStyle()->progressBarHeight, 1.5);
}

TEST_F(KitFixture, ButtonStylesSetBorderCornerAndAHighlightedImageOfTheButtonsSize) {
    auto button = ui::Button::withType(ui::ButtonType::Custom, {20, 100, 120, 40});
    button->setTitle("开始阅读");
    button->titleLabel().setFont(gfx::Font::systemFont(14));
    screen->view()->addSubview(button);
    // customStyle sets a 1-point border and a corner radius of 4, turns on clipping and turns off
    // image adjusting on highlight, while keeping the title's font. It also builds a highlighted
    // background image exactly the button's 120 by 40.
    customStyle(*button, gfx::Color::white(), gfx::Color(1, 0, 0), gfx::Color(0, 0, 1), gfx::Color(1, 0, 0));
    EXPECT_EQ(button->layer().borderWidth(), 1);
    EXPECT_EQ(button->layer().cornerRadius(), 4);
    EXPECT_TRUE(button->clipsToBounds());
    EXPECT_FALSE(button->adjustsImageWhenHighlighted());
    EXPECT_EQ(button->titleLabel().font().pointSize, 14);
    auto highlighted = button->backgroundImageForState(ui::ControlStateHighlighted);
    ASSERT_TRUE(highlighted);
    EXPECT_EQ(highlighted->size(), (gfx::Size{120, 40}));

    // The screenshot taken between touchDown and touchUp captures the highlighted state, where the
    // third colour, blue, fills the button. After release the first colour, white, fills it again.
    ui.touchDown({80, 120});
    auto pressed = ui.screenshot();
    ui.touchUp({80, 120});
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(pressed, {30, 105}), gfx::Color(0, 0, 1), 0.02));
    auto normal = ui.screenshot();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(normal, {30, 105}), gfx::Color::white(), 0.02));
    // x 20.3 lies inside the 1-point border of a button that starts at x 20, so it reads the red
    // border colour, checked with a looser tolerance.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(normal, {20.3, 120}), gfx::Color(1, 0, 0), 0.1));

    // Called with false, customStyleCornerRadius sets a 0.5 border and a radius of 2. Called with
    // true, it leaves the layer's current radius, here 9, in place.
    customStyleCornerRadius(*button, gfx::Color::white(), gfx::Color::black(), gfx::Color::black(),
                            gfx::Color::black(), false);
    EXPECT_EQ(button->layer().borderWidth(), 0.5);
    EXPECT_EQ(button->layer().cornerRadius(), 2);
    button->layer().setCornerRadius(9);
    customStyleCornerRadius(*button, gfx::Color::white(), gfx::Color::black(), gfx::Color::black(),
                            gfx::Color::black(), true);
    EXPECT_EQ(button->layer().cornerRadius(), 9);
    // customStyleBorderCorder sets a 3-point border and uses its last argument, 12.5, as the
    // corner radius.
    customStyleBorderCorder(*button, gfx::Color::white(), gfx::Color::black(), gfx::Color::black(),
                            gfx::Color::black(), 12.5);
    EXPECT_EQ(button->layer().borderWidth(), 3);
    EXPECT_EQ(button->layer().cornerRadius(), 12.5);
}

// Each swipe moves 250 points to the right at y 400 over 0.2 seconds. One rule at a time is made
// to refuse, and the stack staying at two controllers shows that no pop happened. shouldBeginRule
// is reached through a static call, so the test sets it back to nullptr at the end.
TEST_F(KitFixture, FullscreenSwipeBackFollowsItsRules) {
    auto root = std::make_shared<ui::ViewController>();
    auto nav = std::make_shared<ui::NavigationController>(root);
    ui.show(nav);
    FullscreenPopGesture::install(*nav);
    auto top = std::make_shared<ui::ViewController>();
    nav->pushViewController(top, false);
    auto swipeRight = [&](double fromX) {
        ui.swipe({fromX, 400}, {fromX + 250, 400}, 0.2);
        ui.wait(1);
    };

    bool allowed = false;
    FullscreenPopGesture::shouldBeginRule() = [&](ui::NavigationController&) { return allowed; };
    swipeRight(60);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    allowed = true;

    // interactivePopDisabled on the top controller refuses the swipe even though the rule allows
    // it.
    top->interactivePopDisabled = true;
    swipeRight(60);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    top->interactivePopDisabled = false;

    // A start 60 points from the left edge is past the allowed 40, so no pop happens. The later
    // swipe from x 20 lies within the limit and pops back to the root.
    top->interactivePopMaxAllowedInitialDistanceToLeftEdge = 40;
    swipeRight(60);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // A swipe to the left never pops.
    ui.swipe({300, 400}, {40, 400}, 0.2);
    ui.wait(1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    swipeRight(20);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    FullscreenPopGesture::shouldBeginRule() = nullptr;
}

// The stack's view outlives the stack (a window still holding it): a swipe over it asks nothing
// and pops nothing.
TEST_F(KitFixture, TheFullscreenSwipeOfAViewWhoseStackIsGoneDoesNothing) {
    int asked = 0;
    // asked counts how often the rule is consulted. With the stack gone the rule is never called,
    // so asked stays 0.
    FullscreenPopGesture::shouldBeginRule() = [&](ui::NavigationController&) {
        ++asked;
        return true;
    };
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    FullscreenPopGesture::install(*nav);
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    const ui::ViewPtr view = nav->view();
    ui.window().addSubview(view);
    // The view lives on through the local ViewPtr and the window, while the test's own reference
    // to the stack is dropped.
    nav.reset();
    ui.swipe({60, 400}, {310, 400}, 0.02);
    ui.wait(1);
    EXPECT_EQ(asked, 0);
    FullscreenPopGesture::shouldBeginRule() = nullptr;
}

namespace {
// A page reports its title to the strip and counts how often it has appeared.
class Page : public ui::ViewController, public PagerTabStripChildItem {
public:
    explicit Page(std::string t) : m_title(std::move(t)) {}
    std::string titleForPagerTabStripViewController(PagerTabStripViewController&) override { return m_title; }
    void viewDidAppear(bool) override { ++appeared; }
    int appeared = 0;

private:
    std::string m_title;
};

// Each call to the data source is counted in asked and builds four new pages, so a reload yields
// fresh controllers.
class Pager : public PagerTabStripViewController, public PagerTabStripDataSource {
public:
    int asked = 0;
    std::vector<ui::ViewControllerPtr> childViewControllersForPagerTabStripViewController(
        PagerTabStripViewController&) override {
        ++asked;
        return {std::make_shared<Page>("男频榜"), std::make_shared<Page>("女频榜"),
                std::make_shared<Page>("热搜榜"), std::make_shared<Page>("完结榜")};
    }
};
}  // namespace

TEST_F(KitFixture, PagerStripShowsItsPagesTitlesAndFollowsSwipesAndTaps) {
    auto pager = std::make_shared<Pager>();
    pager->isProgressiveIndicator = true;
    auto nav = std::make_shared<ui::NavigationController>(pager);
    ui.show(nav);
    // Showing the pager asks the data source once and makes the first page appear once.
    EXPECT_EQ(pager->asked, 1);
    ASSERT_EQ(pager->pagerChildren().size(), 4u);
    auto* first = static_cast<Page*>(pager->pagerChildren()[0].get());
    EXPECT_EQ(first->appeared, 1);
    EXPECT_EQ(pager->segmentedControl().numberOfSegments(), 4);
    // The strip is in the navigation bar.
    EXPECT_TRUE(pager->segmentedControl().isDescendantOf(&nav->navigationBar()));

    // Tapping a title selects that page, index 2, which then appears once.
    EXPECT_TRUE(ui.tapText("热搜榜"));
    ui.wait(1);
    EXPECT_EQ(pager->currentIndex(), 2u);
    EXPECT_EQ(static_cast<Page*>(pager->pagerChildren()[2].get())->appeared, 1);

    // A leftward swipe moves from index 2 to the next page, 3, and the segmented control follows.
    ui.swipe({300, 400}, {60, 400}, 0.15);
    ui.wait(1);
    EXPECT_EQ(pager->currentIndex(), 3u);
    EXPECT_EQ(pager->segmentedControl().selectedSegmentIndex(), 3);
    // reloadPagerTabStripView asks the data source again.
    pager->reloadPagerTabStripView();
    EXPECT_EQ(pager->asked, 2);
}
