// Pages filled as the reading screen fills them: each draws exactly the lines pagination cut for
// it, above the label band, in the style's colours by day and night.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/ThemeColor.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/text/Frame.h"
#include "platform/ui/Window.h"
#include "reader/PageReadingViewController.h"
#include "reader/SearchReaderStyle.h"
#include "support/ReaderHost.h"
#include "support/TextSample.h"
#include "support/UiDriver.h"

namespace {

// Writes each key and value into the standard user defaults, which the reading screen reads its
// font, spacing, style and night mode from.
void setDefaults(std::initializer_list<std::pair<const char*, ns::Value>> values) {
    for (auto& [key, value] : values) {
        ns::UserDefaults::standard().setObject(key, value);
    }
}

// The same seed and length always give the same text. It returns the plain string of the generated
// text.
std::string chapter(uint64_t seed, size_t units) {
    textsample::Generator gen(seed, false);
    return text::AttributedString(gen.text(units)).string();
}

}  // namespace

// Three sizes and three spacings make nine cases, with the style cycling 0, 1, 2, 3, 4, 0, 1, 2,
// 3. All nine run on phone and on pad.
TEST(PageFit, EveryPageDrawsThePaginatedLinesAboveTheLabels) {
    struct Case {
        const char* size;
        double spacing;
        int64_t style;
    };
    std::vector<Case> cases;
    int64_t style = 0;
    for (const char* size : {"11", "18", "56"}) {
        for (double spacing : {6.0, 9.0, 12.0}) {
            cases.push_back({size, spacing, style++ % 5});
        }
    }
    for (const char* profile : {"phone", "pad"}) {
        UiDriver ui(profile);
        for (const Case& c : cases) {
            // Resetting the defaults for each case keeps one case's settings from leaking into the
            // next.
            ns::UserDefaults::resetStandardForTesting();
            setDefaults({{"NightModelKey", ns::Value("ThemeName_Normal")},
                         {"Corvanthe_Font_Size", ns::Value(std::string(c.size))},
                         {"Corvanthe_Font_Spacing", ns::Value(c.spacing)},
                         {"Corvanthe_Font_Style", ns::Value(c.style)}});
            std::string what = std::string(profile) + " size " + c.size + " spacing " +
                               std::to_string(int(c.spacing)) + " style " + std::to_string(c.style);
            auto host = std::make_shared<ReaderHost>();
            // The seed varies with the style. Size 11 gets 2,400 units, twice the others, so even
            // the smallest type fills at least two pages.
            const std::string text =
                chapter(uint64_t(c.style) * 7 + 1, std::string(c.size) == "11" ? 2400 : 1200);
            host->setChapter("第一章", text);
            const E_Paging& paging = *host->paginater();
            ASSERT_GE(paging.pageCount(), 2u) << what;

            const gfx::Size area = ReaderHost::textArea();
            // A frame built over the whole chapter, starting at each page's first character and
            // bounded by the text area, gives the lines pagination cut for that page.
            text::Framesetter whole(text::AttributedString(text, ReaderHost::pageAttributes(paging)));
            for (uint64_t i = 0; i < paging.pageCount(); ++i) {
                auto page = host->viewControllerAtIndex(i);
                ASSERT_TRUE(page) << what;
                // The label band is the bottom 35 points of the page view. The last line's descent
                // must end at or above its top.
                const double bandTop = page->view()->frame().height() - 35;
                ns::Range range = paging.rangeOfPage(i);
                auto expected =
                    whole.createFrame({range.location, 0}, {0, 0, area.width, area.height}).lines();
                ui::TextView& textView = *page->pageview()->textView();
                textView.layoutIfNeeded();
                auto lines = textView.layoutLines();
                ASSERT_EQ(lines.size(), expected.size()) << what << " page " << i;
                for (size_t l = 0; l < lines.size(); ++l) {
                    // The page's own text view counts from the page's start, so adding
                    // range.location maps its lines onto the whole chapter.
                    EXPECT_EQ(lines[l].range.location + range.location, expected[l].range.location)
                        << what << " page " << i << " line " << l;
                    EXPECT_EQ(lines[l].range.length, expected[l].range.length) << what << " page " << i;
                }
                const text::Line& last = lines.back();
                gfx::Point bottom =
                    textView.convertPointToView({0, last.origin.y + last.descent}, page->view().get());
                EXPECT_LE(bottom.y, bandTop) << what << " page " << i;
            }
        }
    }
}

// Each of the indices -1, 9 and 12, stored as a double, must fall back to style 1's page, text
// view and chapter label colours.
TEST(PageColours, AStyleIndexOutsideTheListTakesStyleOne) {
    UiDriver ui;
    ns::UserDefaults::resetStandardForTesting();
    const auto& styles = SearchReaderStyle::allStyles();
    for (int64_t index : {-1, 9, 12}) {
        setDefaults({{"NightModelKey", ns::Value("ThemeName_Normal")},
                     {"Corvanthe_readmodeal", ns::Value(double(index))}});
        auto host = std::make_shared<ReaderHost>();
        host->setChapter("第一章", chapter(5, 300));
        auto page = host->viewControllerAtIndex(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->view()->backgroundColor(), styles[1]->bottomColorV()) << index;
        EXPECT_EQ(page->pageview()->textView()->backgroundColor(), styles[1]->bottomColorV()) << index;
        EXPECT_EQ(page->chapterNameLabel()->textColor(), styles[1]->textColor()) << index;
    }
    // Past the last page and with no pages there is no page controller.
    auto host = std::make_shared<ReaderHost>();
    EXPECT_FALSE(host->viewControllerAtIndex(0));
    host->setChapter("第一章", chapter(5, 300));
    EXPECT_FALSE(host->viewControllerAtIndex(host->totalPages()));
}

// Day cases take the style's own colours. The night case uses fixed page and text colours whatever
// the style.
TEST(PagePixels, ColoursTextInsideItsAreaLabelsInsideTheirFramesAndTheBadgeTint) {
    UiDriver ui;
    ns::UserDefaults::resetStandardForTesting();
    setDefaults({{"Corvanthe_Font_Size", ns::Value(std::string("18"))},
                 {"Corvanthe_Font_Spacing", ns::Value(9.0)},
                 {"Corvanthe_Font_Style", ns::Value(int64_t(0))}});
    const auto& styles = SearchReaderStyle::allStyles();
    struct Case {
        const char* night;
        int64_t style;
        gfx::Color page, text;
    };
    const Case cases[] = {
        {"ThemeName_Normal", 0, styles[0]->bottomColorV(), styles[0]->textColor()},
        {"ThemeName_Normal", 4, styles[4]->bottomColorV(), styles[4]->textColor()},
        {"ThemeName_Normal", 8, styles[8]->bottomColorV(), styles[8]->textColor()},
        {"ThemeName_Night", 4, Common::getColor("292929"), Common::getColor("969696")},
    };
    for (const Case& c : cases) {
        setDefaults({{"NightModelKey", ns::Value(std::string(c.night))},
                     {"Corvanthe_readmodeal", ns::Value(double(c.style))}});
        std::string what = std::string(c.night) + " " + std::to_string(c.style);
        auto host = std::make_shared<ReaderHost>();
        host->setChapter("第一章 风起云涌", chapter(3, 1500));
        // The host must be shown and its first page set before the first view controller is read
        // and its pixels are drawn.
        ui.show(host);
        host->showFirstPage();
        auto page = std::dynamic_pointer_cast<PageReadingViewController>(
            host->pageViewController()->viewControllers()[0]);
        ASSERT_TRUE(page);
        // The badge is unhidden so its tint can be sampled below.
        page->bookMarkImageView()->setHidden(false);
        ui.pump();
        auto shot = ui.screenshot();

        // The page colour around the text and under the labels; ink only where text is.
        const gfx::Rect view = page->view()->frame();
        // Points 2 in from the left edge, near the top and the bottom, must be the bare page
        // colour within 0.01.
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {2, 40}), c.page, 0.01)) << what;
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {2, view.height() - 3}), c.page, 0.01)) << what;
        ui::TextView& textView = *page->pageview()->textView();
        // The text area is the text view inset by 5 on each side and 8 at the top. The strips left
        // of it and right of it must hold no ink, and the area itself must hold more than 500 ink
        // pixels.
        gfx::Rect textArea = textView.convertRectToView(
            {5, 8, textView.bounds().width() - 10, textView.bounds().height() - 8}, nullptr);
        EXPECT_EQ(UiDriver::inkPixels(shot, {0, 20, 5, textArea.height()}, c.page, 0.1), 0) << what;
        EXPECT_EQ(
            UiDriver::inkPixels(shot, {textArea.maxX() + 1, 40, 4, textArea.height() - 40}, c.page, 0.1), 0)
            << what;
        EXPECT_GT(UiDriver::inkPixels(shot, textArea, c.page, 0.1), 500) << what;
        // Text pixels take the text colour: the darkest (or lightest) ink is near it.
        bool found = false;
        // Scans the area's top-left 200 by 60 points in half-point steps and stops at the first
        // pixel within 0.08 of the text colour.
        for (double y = textArea.y(); y < textArea.y() + 60 && !found; y += 0.5) {
            for (double x = textArea.x(); x < textArea.x() + 200 && !found; x += 0.5) {
                found = UiDriver::near(UiDriver::pixelAt(shot, {x, y}), c.text, 0.08);
            }
        }
        EXPECT_TRUE(found) << what;

        // Labels: ink inside their frames only.
        for (const auto& label : {page->chapterNameLabel(), page->pageNumLabel()}) {
            gfx::Rect f = label->convertRectToView(label->bounds(), nullptr);
            EXPECT_GT(UiDriver::inkPixels(shot, f, c.page, 0.1), 20) << what;
            EXPECT_EQ(UiDriver::inkPixels(shot, {f.x(), f.maxY(), f.width(), view.height() - f.maxY()},
                                          c.page, 0.1),
                      0)
                << what;
        }
        // The page number reads " 1 / N " with a space at each end, N being the chapter's page
        // count.
        EXPECT_EQ(page->pageNumLabel()->text(), " 1 / " + std::to_string(host->totalPages()) + " ");

        // The badge in the theme's title colour.
        gfx::Rect badge =
            page->bookMarkImageView()->convertRectToView(page->bookMarkImageView()->bounds(), nullptr);
        // Below the status bar, clear of the ribbon's notch.
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {badge.x() + 4, badge.y() + 24}),
                                   ThemeColor::colorNamed(std::nullopt, "Title"), 0.03))
            << what;
        // Setting MOYE_SCREENSHOT_DIR saves each case's shot as page-night.png or
        // page-day-<style>.png in that folder.
        if (const char* dir = std::getenv("MOYE_SCREENSHOT_DIR")) {
            shot->writePng(
                std::string(dir) + "/page-" +
                (std::string(c.night) == "ThemeName_Night" ? "night" : "day-" + std::to_string(c.style)) +
                ".png");
        }
    }
}
