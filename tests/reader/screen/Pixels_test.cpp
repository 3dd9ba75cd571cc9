// What the reading screen draws: the page in a colour style or the night colours, the text inside
// its area, the empty banner slot in the page's colour, the brightness overlay, and a page turn halfway
// through its reveal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/Common.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "reader/PageReadingViewController.h"
#include "reader/SearchReaderStyle.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

gfx::Color dimmed(const gfx::Color& c, double alpha) {
    return gfx::Color(c.red * (1 - alpha), c.green * (1 - alpha), c.blue * (1 - alpha), 1);
}

std::shared_ptr<LookChapterViewController> openBook(UiDriver& ui) {
    reader_support::FolderBook book;
    book.chapters = reader_support::webSearchChapters(1, 40);
    // Opened afresh: a position an earlier visit saved would open it under a transition.
    reader_support::forgetBook(book);
    auto screen = reader_support::folderReader(book, reader_support::writeFolder(book));
    ui.show(screen);
    ui.wait(0.1);
    return screen;
}

bool ink(const gfx::Color& c) {
    return c.red + c.green + c.blue < 1.5;
}

// Of the sample points of `rect` in `a` and those moved by `shift` in `b` that hold text, the share
// that hold it in both (the page's textured paper is left out).
double sameShare(const gfx::ImagePtr& a, const gfx::Rect& rect, const gfx::ImagePtr& b, double shift) {
    int both = 0, either = 0;
    for (double y = rect.y(); y < rect.maxY(); y += 1) {
        for (double x = rect.x(); x < rect.maxX(); x += 1) {
            const bool inA = ink(UiDriver::pixelAt(a, {x, y}));
            const bool inB = ink(UiDriver::pixelAt(b, {x + shift, y}));
            both += inA && inB ? 1 : 0;
            either += inA || inB ? 1 : 0;
        }
    }
    return either ? double(both) / either : 1;
}

}  // namespace

TEST(ScreenPixels, APageInEachStyleAndAtNightUnderTheBrightnessOverlay) {
    const auto& styles = SearchReaderStyle::allStyles();
    struct Case {
        const char* night;
        std::int64_t style;
        double brightness;
        gfx::Color page;
    };
    const Case cases[] = {
        {"ThemeName_Normal", 0, 0, styles[0]->bottomColorV()},
        {"ThemeName_Normal", 5, 0, styles[5]->bottomColorV()},
        {"ThemeName_Normal", 8, 0, styles[8]->bottomColorV()},
        {"ThemeName_Normal", 3, 0.5, styles[3]->bottomColorV()},
        {"ThemeName_Night", 3, 0, Common::getColor("292929")},
        {"ThemeName_Night", 3, 0.5, Common::getColor("292929")},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.night) + " " + std::to_string(c.style) + " " + std::to_string(c.brightness);
        UiDriver ui("phone");
        reader_support::readingDefaults();
        ns::UserDefaults::standard().setString("NightModelKey", c.night);
        ns::UserDefaults::standard().setInteger("Corvanthe_readmodeal", c.style);
        ns::UserDefaults::standard().setDouble("Corvanthe_Transoarency", c.brightness);
        auto screen = openBook(ui);
        ASSERT_TRUE(screen->menus().brightness()) << what;
        auto shot = ui.screenshot();

        const gfx::Color page = dimmed(c.page, c.brightness);
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {2, 40}), page, 0.02)) << what;
        // Ink inside the text area only.
        ui::TextView& textView = *screen->pageOnScreen()->pageview()->textView();
        const gfx::Rect text = textView.convertRectToView(
            {5, 8, textView.bounds().width() - 10, textView.bounds().height() - 8}, nullptr);
        EXPECT_GT(UiDriver::inkPixels(shot, text, page, 0.1), 500) << what;
        EXPECT_EQ(UiDriver::inkPixels(shot, {0, 30, 4, text.height() - 30}, page, 0.1), 0) << what;
        // The band under the page holds the empty banner slot, which shows no strip of its own:
        // the band is in the page's colour.
        const gfx::Rect band{0, 667 - 50, 375, 50};
        EXPECT_FALSE(screen->pageOnScreen()->view()->frame().intersects(band)) << what;
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {10, 640}), page, 0.02)) << what;
        EXPECT_EQ(UiDriver::inkPixels(shot, band, page, 0.05), 0) << what;
    }
}

TEST(ScreenPixels, HalfwayThroughARevealTheOldPageLeavesLeftOverTheNewOne) {
    UiDriver ui("phone");
    reader_support::readingDefaults(0);
    auto screen = openBook(ui);
    ui.wait(0.5);
    auto before = ui.screenshot();
    screen->gotoNextPage();
    ui.wait(0.25);
    auto halfway = ui.screenshot();
    ui.wait(0.5);
    auto after = ui.screenshot();
    if (const char* dir = std::getenv("MOYE_SCREENSHOT_DIR")) {
        before->writePng(std::string(dir) + "/reveal-before.png");
        halfway->writePng(std::string(dir) + "/reveal-halfway.png");
        after->writePng(std::string(dir) + "/reveal-after.png");
    }
    const double w = 375;
    // Right half: the new page where it will stay. Left half: the old page moved left by half.
    EXPECT_GT(sameShare(halfway, {w / 2 + 8, 40, w / 2 - 16, 500}, after, 0), 0.9);
    // (The frame falls within a few points of the exact half.)
    double best = 0;
    for (double shift = w / 2 - 8; shift <= w / 2 + 8; shift += 1) {
        best = std::max(best, sameShare(halfway, {8, 40, w / 2 - 24, 500}, before, shift));
    }
    EXPECT_GT(best, 0.9);
    EXPECT_LT(sameShare(halfway, {8, 40, w / 2 - 16, 500}, after, 0), 0.5);
}
