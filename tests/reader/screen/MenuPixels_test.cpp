// What the menus look like on screen: both bars in after their slide, the font panel at the foot,
// night mode recolouring the page, and the brightness overlay darkening it.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"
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
