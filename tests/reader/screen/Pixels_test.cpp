// What the reading screen draws: the page in a colour style or the night colours, the text inside
// its area, the empty banner slot in the page's colour, the brightness overlay, and a page turn halfway
// through its reveal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/Common.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "reader/FontSettingView.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReaderMenuView.h"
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

// Whether two raw pixels differ by at most a tenth in every channel.
bool closeRaw(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) {
            return false;
        }
    }
    return true;
}

// Device pixels of `box` (points) that differ between two screenshots.
int changedPixels(const gfx::ImagePtr& a, const gfx::ImagePtr& b, const gfx::Rect& box) {
    const double k = a->scale();
    int changed = 0;
    for (int y = static_cast<int>(box.y() * k); y < static_cast<int>(box.maxY() * k); ++y) {
        for (int x = static_cast<int>(box.x() * k); x < static_cast<int>(box.maxX() * k); ++x) {
            changed += closeRaw(a->rawPixel(x, y), b->rawPixel(x, y)) ? 0 : 1;
        }
    }
    return changed;
}

// Whether the pixels of `box` (points) in `rest` show again in `frame` moved along the turn's axis
// by whole device pixels (a turn moves its images so): a copy carried away from where it belongs.
bool shownMovedAway(const gfx::ImagePtr& rest,
                    const gfx::ImagePtr& frame,
                    const gfx::Rect& box,
                    bool vertical) {
    const double k = rest->scale();
    const int x0 = static_cast<int>(box.x() * k), y0 = static_cast<int>(box.y() * k);
    const int x1 = static_cast<int>(box.maxX() * k), y1 = static_cast<int>(box.maxY() * k);
    const int allowed = (x1 - x0) * (y1 - y0) / 50;
    const int reach = vertical ? frame->pixelHeight() : frame->pixelWidth();
    for (int d = -reach; d <= reach; ++d) {
        if (std::abs(d) < 2) {
            continue;
        }
        int misses = 0;
        for (int y = y0; y < y1 && misses <= allowed; ++y) {
            for (int x = x0; x < x1 && misses <= allowed; ++x) {
                const int fx = vertical ? x : x + d, fy = vertical ? y + d : y;
                const bool inside =
                    fx >= 0 && fy >= 0 && fx < frame->pixelWidth() && fy < frame->pixelHeight();
                misses += inside && closeRaw(rest->rawPixel(x, y), frame->rawPixel(fx, fy)) ? 0 : 1;
            }
        }
        if (misses <= allowed) {
            return true;
        }
    }
    return false;
}

// Where the view is drawn now, its slide included, in screen points.
gfx::Rect shownFrame(const ui::View& view) {
    const ui::Layer::State s = view.layer().presentationState();
    const gfx::Rect frame{s.position.x - s.bounds.width() / 2, s.position.y - s.bounds.height() / 2,
                          s.bounds.width(), s.bounds.height()};
    return view.superview() ? view.superview()->convertRectToView(frame, nullptr) : frame;
}

// Points of the bars' grey outside the rectangles given, in patches (a glyph's edge may pass
// through the grey here and there; a bar fills an area with it).
int barGreyOutside(const gfx::ImagePtr& frame, const std::vector<gfx::Rect>& shown) {
    const gfx::Size size = frame->size();
    const gfx::Color grey = ReaderMenuView::barGrey();
    auto isGrey = [&](double x, double y) {
        return UiDriver::near(UiDriver::pixelAt(frame, {x, y}), grey, 0.01);
    };
    int count = 0;
    for (double y = 0.5; y + 1 < size.height; y += 1) {
        for (double x = 0.5; x + 1 < size.width; x += 1) {
            const bool covered = std::any_of(shown.begin(), shown.end(), [&](const gfx::Rect& r) {
                return r.contains({x, y});
            });
            count += !covered && isGrey(x, y) && isGrey(x + 1, y) && isGrey(x, y + 1) ? 1 : 0;
        }
    }
    return count;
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

// A turn moves the page alone, in every page-turn style, by a swipe or a tap, with the menu or the
// font panel open: the status bar stays where it is and is drawn once, and an open panel leaves by
// its own slide down, never carried sideways with the page.
TEST(ScreenPixels, ATurnMovesThePageAlone) {
    const double w = 375;
    enum class Way { Tap, Swipe, NextChapter };
    struct Case {
        const char* what;
        bool panel;
        Way way;
    };
    const Case cases[] = {
        {"font panel, tap", true, Way::Tap},
        {"font panel, swipe", true, Way::Swipe},
        {"menu, swipe", false, Way::Swipe},
        {"menu, \"下一章\"", false, Way::NextChapter},
    };
    for (std::int64_t style : {0, 1, 2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("style " + std::to_string(style) + ", " + c.what);
            UiDriver ui("phone");
            reader_support::readingDefaults(style);
            // A plain colour (style 1 is a textured paper).
            ns::UserDefaults::standard().setInteger("Corvanthe_readmodeal", 0);
            // A book of its own, opened afresh: the chapter step leaves a position saved for it.
            auto screen = reader_support::freshFolderReader("翻页书", 2, 40);
            ui.show(screen);
            ui.wait(0.1);
            // One page in, so that a tap in the top third (style 2's only zone clear of the panel)
            // has a page to turn back to.
            screen->gotoNextPage();
            ui.wait(1.0);
            if (c.panel) {
                screen->showMoreSettingView();
            } else {
                screen->menuViewShow();
            }
            ui.wait(0.6);
            const auto rest = ui.screenshot();
            const std::int64_t page = screen->currentPage();
            const std::int64_t chapter = screen->currentChapter;
            const bool vertical = style == 2;
            switch (c.way) {
                case Way::Swipe:
                    if (vertical) {
                        ui.swipe({w / 2, 380}, {w / 2, 120}, 0.1);
                    } else {
                        ui.swipe({w * 0.8, 300}, {w * 0.2, 300}, 0.1);
                    }
                    break;
                case Way::Tap:
                    ui.tap(vertical ? gfx::Point{w / 2, 100} : gfx::Point{w * 0.9, 300});
                    break;
                case Way::NextChapter:
                    ASSERT_TRUE(ui.tapText("下一章"));
                    break;
            }
            if (c.way == Way::NextChapter) {
                EXPECT_EQ(screen->currentChapter, chapter + 1) << "stepped";
            } else {
                EXPECT_NE(screen->currentPage(), page) << "turned";
            }
            for (int step = 0; step < 3; ++step) {
                ui.wait(0.08);
                const auto frame = ui.screenshot();
                if (const char* dir = std::getenv("MOYE_SCREENSHOT_DIR")) {
                    frame->writePng(std::string(dir) + "/turn-" + std::to_string(style) + "-" +
                                    (c.panel ? "panel-" : "menu-") + std::to_string(static_cast<int>(c.way)) +
                                    "-" + std::to_string(step) + ".png");
                }
                // The status bar's clock, once, where it stays. Sideways the strip under it stays
                // as it was (the pages' tops are plain there); up and down the page's text passes
                // under it.
                EXPECT_FALSE(shownMovedAway(rest, frame, {w / 2 - 22, 2, 44, 16}, vertical)) << step;
                if (!vertical) {
                    EXPECT_LT(changedPixels(rest, frame, {0, 0, w, 20}), 20) << step;
                }
                std::vector<gfx::Rect> menus;
                for (const auto& v : {screen->menus().topBarView(), screen->menus().bottomBarView()}) {
                    if (v) {
                        menus.push_back(shownFrame(*v));
                    }
                }
                if (c.panel) {
                    // Gone from the screen's menus as the turn began, still sliding down.
                    for (const auto& v : screen->view()->subviews()) {
                        if (std::dynamic_pointer_cast<FontSettingView>(v)) {
                            menus.push_back(shownFrame(*v));
                        }
                    }
                }
                EXPECT_LT(barGreyOutside(frame, menus), 60) << step;
            }
            ui.wait(1.0);
        }
    }
}
