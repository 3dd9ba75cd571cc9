// What the menus look like on screen: both bars in after their slide, the font panel at the foot,
// night mode recolouring the page, and the brightness overlay darkening it.
#include <gtest/gtest.h>

#include <functional>

#include "core/Common.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/FontSettingView.h"
#include "reader/ReaderMenuView.h"
#include "reader/SearchReaderStyle.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

std::shared_ptr<LookChapterViewController> openBook(UiDriver& ui) {
    reader_support::readingDefaults();
    // A plain colour (style 1 is a textured paper).
    ns::UserDefaults::standard().setInteger("Corvanthe_readmodeal", 0);
    auto screen = reader_support::freshFolderReader("画面书", 1, 40);
    ui.show(screen);
    ui.wait(0.1);
    return screen;
}

}  // namespace

TEST(MenuPixels, BarsPanelNightAndBrightness) {
    UiDriver ui("phone");
    auto screen = openBook(ui);
    const double h = screen->view()->frame().height();
    const gfx::Color grey = ReaderMenuView::barGrey();
    const gfx::Color day = SearchReaderStyle::allStyles()[0]->bottomColorV();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(ui.screenshot(), {2, 40}), day, 0.02));

    screen->menuViewShow();
    ui.wait(0.5);
    auto shot = ui.screenshot();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {2, 2}), grey, 0.03)) << "the top bar at the top";
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {2, h - 2}), grey, 0.03))
        << "the bottom bar at the foot";
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {2, h / 2}), day, 0.02)) << "the page between them";

    screen->showMoreSettingView();
    ui.wait(0.5);
    shot = ui.screenshot();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {2, 2}), day, 0.02)) << "the bars gone";
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {1, h - 239}), grey, 0.03)) << "the panel's top edge";
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {2, h - 260}), day, 0.02)) << "the page above it";

    screen->menuViewShow();
    ui.wait(0.5);
    screen->nightModelAction();
    ui.wait(0.1);
    const gfx::Color night = Common::getColor("292929");
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(ui.screenshot(), {2, 40}), night, 0.02)) << "night";
    screen->nightModelAction();

    screen->brightSlider(0.5);
    ui.wait(0.1);
    const gfx::Color dimmed(day.red * 0.5, day.green * 0.5, day.blue * 0.5, 1);
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(ui.screenshot(), {2, 40}), dimmed, 0.02)) << "half dark";
    screen->brightSlider(1.0);
}

namespace {

// Pixels of the status bar's clock (the middle of the strip) within a tolerance of `colour`.
int clockInk(const gfx::ImagePtr& shot, const gfx::Color& colour) {
    const double w = ui::Screen::main().bounds().width();
    int count = 0;
    for (double y = 3.5; y < 17; y += 1) {
        for (double x = w / 2 - 20.5; x < w / 2 + 20; x += 1) {
            count += UiDriver::near(UiDriver::pixelAt(shot, {x, y}), colour, 0.15) ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

// The status bar's texts read on what lies under them: light over the top bar and on a dark page,
// dark on a light page, also after the bars have gone again, whichever way they went.
TEST(MenuPixels, TheStatusBarReadsOnWhatLiesUnderIt) {
    struct Page {
        const char* what;
        std::int64_t style;
        const char* night;
        bool dark;
    };
    const Page pages[] = {
        {"plain light", 0, "ThemeName_Normal", false},
        {"paper", 1, "ThemeName_Normal", false},
        {"dark brown", 6, "ThemeName_Normal", true},
        {"night", 0, "ThemeName_Night", true},
    };
    struct Way {
        const char* what;
        // Whether the top bar slides away on its own then (and the status bar can be seen change
        // as the bar leaves it).
        bool slides;
        std::function<void(UiDriver&, LookChapterViewController&)> hide;
    };
    const Way ways[] = {
        {"a tap in the middle", true,
         [](UiDriver& ui, LookChapterViewController&) {
             ui.tap({180, 330});
         }},
        {"a tap at the side", true,
         [](UiDriver& ui, LookChapterViewController&) {
             ui.tap({350, 330});
         }},
        {"the read settings closed", false,
         [](UiDriver& ui, LookChapterViewController& screen) {
             auto bar = screen.menus().bottomBar();
             ASSERT_TRUE(bar);
             ui.tap(bar->convertPointToView({bar->bounds().width() / 2, 75}, nullptr));
             ui.wait(0.6);
             ASSERT_TRUE(screen.menus().fontPanel());
             ASSERT_TRUE(ui.tapText("更多设置"));
             ui.wait(0.6);
             EXPECT_GT(clockInk(ui.screenshot(), gfx::Color::white()), 15) << "over the read settings' bar";
             ASSERT_TRUE(ui.tapText("关闭"));
         }},
        {"a rotation and back", false,
         [](UiDriver& ui, LookChapterViewController&) {
             ui::Device::current().rotate(ns::Orientation::LandscapeLeft);
             ui.wait(1.5);
             ui::Device::current().rotate(ns::Orientation::Portrait);
         }},
    };
    for (const Page& page : pages) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(page.what) + ", " + way.what);
            UiDriver ui("phone");
            reader_support::readingDefaults();
            ns::UserDefaults::standard().setInteger("Corvanthe_readmodeal", page.style);
            ns::UserDefaults::standard().setString("NightModelKey", page.night);
            auto screen = reader_support::freshFolderReader("画面书", 1, 40);
            ui.show(screen);
            ui.wait(0.6);
            const gfx::Color onPage = page.dark ? gfx::Color::white() : gfx::Color::black();
            EXPECT_GT(clockInk(ui.screenshot(), onPage), 15) << "as it opens";

            ui.tap({180, 330});
            ui.wait(0.6);
            ASSERT_TRUE(screen->menus().topBar());
            EXPECT_GT(clockInk(ui.screenshot(), gfx::Color::white()), 15) << "over the top bar";

            way.hide(ui, *screen);
            if (way.slides) {
                // Light while the sliding bar still lies under the status bar, then the page's.
                ui.wait(0.15);
                EXPECT_GT(clockInk(ui.screenshot(), gfx::Color::white()), 15) << "the bar leaving";
                ui.wait(0.18);
                EXPECT_GT(clockInk(ui.screenshot(), onPage), 15) << "the bar nearly gone";
            }
            ui.wait(1.5);
            ASSERT_FALSE(screen->menus().topBar());
            ASSERT_FALSE(screen->presentedViewController());
            EXPECT_GT(clockInk(ui.screenshot(), onPage), 15) << "the bars gone";
        }
    }
    ns::UserDefaults::standard().setString("NightModelKey", "ThemeName_Normal");
}
