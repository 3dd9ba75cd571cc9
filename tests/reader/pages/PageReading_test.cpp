// The reader's page: its layout per device and after a rotation, the status strip's colours, its
// text storage, and pages filled as the reading screen fills them fitting the text area exactly.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReaderScenes.h"
#include "reader/SearchReaderStyle.h"
#include "support/UiDriver.h"

namespace {

// Writes each pair into the standard user defaults in list order, so a key given twice keeps its
// last value.
void setDefaults(std::initializer_list<std::pair<const char*, ns::Value>> values) {
    for (auto& [key, value] : values) {
        ns::UserDefaults::standard().setObject(key, value);
    }
}

// Stores the day theme and a style index, kept as a double; the strip test calls it with 5 to
// change the style after the page is loaded.
void dayMode(int64_t style = 0) {
    setDefaults({{"NightModelKey", ns::Value("ThemeName_Normal")},
                 {"Corvanthe_readmodeal", ns::Value(double(style))}});
}

// The scenes are registered on the main storyboard on every call. The cast gives null if the scene
// is not a PageReadingViewController, which is why callers assert on the result.
std::shared_ptr<PageReadingViewController> makePage() {
    registerReaderScenes(mainStoryboard());
    return std::dynamic_pointer_cast<PageReadingViewController>(
        mainStoryboard().instantiate("PageReadingController"));
}

// One device's expected geometry. The rows' numbers follow fixed rules: labelY is view height − 35
// (617 − 35 = 582 on the phone); chapterWidth and pageNumX are ¾ of the width (375 × 0.75 =
// 281.25); pageNumWidth is the rest less 10 (375 − 281.25 − 10 = 83.75); badgeX is width − 35
// (340).
struct Layout {
    const char* profile;
    gfx::Rect view;
    double labelY, chapterWidth, pageNumX, pageNumWidth, badgeX;
};

}  // namespace

class PageLayout : public ::testing::TestWithParam<Layout> {
protected:
    // Each device row starts from empty defaults, so no row sees settings left by another.
    void SetUp() override { ns::UserDefaults::resetStandardForTesting(); }
};

TEST_P(PageLayout, FillsTheScreenAboveTheBandAndShortensThePageAfterARotation) {
    const Layout& c = GetParam();
    UiDriver ui(c.profile);
    dayMode();
    auto page = makePage();
    ASSERT_TRUE(page);
    // The scene's view starts at the screen's bounds with the strip and no badge.
    page->loadView();
    EXPECT_EQ(page->viewIfLoaded()->frame(), ui::Screen::main().bounds());
    ASSERT_TRUE(page->statusBackgroundView());
    EXPECT_EQ(page->statusBackgroundView()->frame(),
              (gfx::Rect{0, 0, ui::Screen::main().bounds().width(), 20}));
    EXPECT_FALSE(page->bookMarkImageView());
    // Dropping the view makes the following view() call load it afresh, so the full layout below
    // runs.
    page->setView(nullptr);

    page->view();
    EXPECT_EQ(page->view()->frame(), c.view);
    double w = c.view.width(), h = c.view.height();
    EXPECT_EQ(page->pageview()->frame(), (gfx::Rect{0, 0, w, h})) << "first layout: full height";
    // The text view, made 20 in from the top and bottom of the screen-sized page view, follows it.
    EXPECT_EQ(page->pageview()->textView()->frame(), (gfx::Rect{0, 20, w, h - 40}));
    EXPECT_EQ(page->chapterNameLabel()->frame(), (gfx::Rect{0, c.labelY, c.chapterWidth, 30}));
    EXPECT_EQ(page->pageNumLabel()->frame(), (gfx::Rect{c.pageNumX, c.labelY, c.pageNumWidth, 30}));
    EXPECT_EQ(page->chapterNameLabel()->textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(page->pageNumLabel()->textAlignment(), ui::TextAlignment::Right);
    ASSERT_TRUE(page->bookMarkImageView());
    EXPECT_EQ(page->bookMarkImageView()->frame(), (gfx::Rect{c.badgeX, 0, 23, 35}));
    EXPECT_TRUE(page->bookMarkImageView()->isHidden());
    EXPECT_EQ(page->pageview()->superview(), nullptr) << "the reading screen inserts it";

    // Posting the orientation notification and pumping makes the page lay out again. Only the page
    // view changes, becoming 20 shorter; the view and label frames stay.
    ns::NotificationCenter::defaultCenter().post(ui::ApplicationDidChangeStatusBarOrientationNotification);
    ui.pump();
    EXPECT_EQ(page->view()->frame(), c.view);
    EXPECT_EQ(page->pageview()->frame(), (gfx::Rect{0, 0, w, h - 20})) << "later layouts: 20 shorter";
    EXPECT_EQ(page->chapterNameLabel()->frame(), (gfx::Rect{0, c.labelY, c.chapterWidth, 30}));
}

INSTANTIATE_TEST_SUITE_P(
    Devices,
    PageLayout,
    ::testing::Values(Layout{"phone", {0, 0, 375, 617}, 582, 281.25, 281.25, 83.75, 340},
                      Layout{"phone-plus", {0, 0, 414, 686}, 651, 310.5, 310.5, 93.5, 379},
                      Layout{"pad", {0, 0, 768, 934}, 899, 576, 576, 182, 733},
                      // Before 8.0 the screen reports portrait bounds: the page swaps them.
                      Layout{"pad-7,orientation=landscape-left", {0, 0, 1024, 678}, 643, 768, 768, 246, 989}),
    [](const auto& info) {
        // Test parameter names may hold only letters, digits and underscores. For example,
        // "pad-7,orientation=landscape-left" becomes "pad_7_orientation_landscape_left".
        std::string name = info.param.profile;
        for (char& ch : name) {
            // std::isalnum on a negative char is undefined behaviour, hence the cast.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(PageStrip, TakesTheStyleStatusColourOrNightGreyOnce) {
    ns::UserDefaults::resetStandardForTesting();
    const auto& styles = SearchReaderStyle::allStyles();
    struct Case {
        const char* profile;
        const char* night;
        int64_t index;
        gfx::Color expected;
    };
    std::vector<Case> cases;
    // Indexes 0 to 8 each expect their own style's portrait status colour.
    for (int64_t i = 0; i < 9; ++i) {
        cases.push_back({"phone", "ThemeName_Normal", i, styles[size_t(i)]->statusColorV()});
    }
    // Indexes outside 0–8 (−1, 9, 100) all fall back to style 1's colour.
    for (int64_t bad : {-1, 9, 100}) {
        cases.push_back({"phone", "ThemeName_Normal", bad, styles[1]->statusColorV()});
    }
    // Landscape pads, with either profile, expect the L colour; the portrait pad expects the V
    // colour.
    cases.push_back({"pad-7,orientation=landscape-left", "ThemeName_Normal", 3, styles[3]->statusColorL()});
    cases.push_back({"pad,orientation=landscape-left", "ThemeName_Normal", 3, styles[3]->statusColorL()});
    cases.push_back({"pad", "ThemeName_Normal", 3, styles[3]->statusColorV()});
    // In the night theme the strip takes this fixed colour whatever the stored style (3 here).
    cases.push_back({"phone", "ThemeName_Night", 3, Common::getColor("292929")});
    for (const Case& c : cases) {
        UiDriver ui(c.profile);
        setDefaults({{"NightModelKey", ns::Value(std::string(c.night))},
                     {"Corvanthe_readmodeal", ns::Value(double(c.index))}});
        auto page = makePage();
        page->view();
        std::string what = std::string(c.profile) + " " + c.night + " " + std::to_string(c.index);
        EXPECT_EQ(page->statusBackgroundView()->backgroundColor(), c.expected) << what;
        auto shot = ui.render(*page->view());
        // The pixel at (100, 10) lies inside the 20-high strip. It is skipped for a pattern
        // colour, which has no single colour to compare.
        if (!c.expected.isPattern()) {  // the parchment style tiles an image
            EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {100, 10}), c.expected, 0.01)) << what;
        }
        // Set once: a later change of style shows on the next page only.
        dayMode(5);
        page->changeViewFrame();
        EXPECT_EQ(page->statusBackgroundView()->backgroundColor(), c.expected) << what;
    }
}

TEST(PageLifetime, ADroppedPageIsFreedAndNeverCalled) {
    UiDriver ui;
    dayMode();
    auto page = makePage();
    page->view();
    // The weak pointer expires only if nothing else, such as a notification observer, holds a
    // strong reference. The post that follows must then reach nothing.
    std::weak_ptr<PageReadingViewController> alive = page;
    page.reset();
    EXPECT_TRUE(alive.expired());
    ns::NotificationCenter::defaultCenter().post(ui::ApplicationDidChangeStatusBarOrientationNotification);
    ui.pump();

    // Out of a window, a memory warning drops the view; the next use builds it again.
    auto other = makePage();
    other->view();
    // The page was never put in a window, so the memory warning unloads its view.
    ui::ViewController::sendMemoryWarning();
    EXPECT_FALSE(other->isViewLoaded());
}

TEST(PageTextStorage, ReportsItsEditsAndAnswersTheThirdFontFamily) {
    UiDriver ui;
    auto page = makePage();
    page->view();
    TextStorage& storage = *page->pageview()->textStorage();
    // The loaded page comes with this text and three attribute tokens, one of them "Alice" in red.
    EXPECT_EQ(page->pageview()->textView()->text(), "Letterpress Append:Letterpress");
    EXPECT_EQ(storage.tokens().size(), 3u);
    EXPECT_EQ(storage.tokens().at("Alice").foregroundColor, gfx::Color(1, 0, 0));

    storage.beginEditing();
    // Replacing the 11 units of "Letterpress" with 2 gives an edited range of {0, 2} and a change
    // in length of 2 − 11 = −9.
    storage.replaceCharacters(ns::Range{0, 11}, u"墨页");
    // The flag is raised inside the edit and cleared by endEditing.
    EXPECT_TRUE(storage.dynamicTextNeedsUpdate());
    storage.endEditing();
    EXPECT_FALSE(storage.dynamicTextNeedsUpdate());
    EXPECT_EQ(storage.editedMask(), ui::TextStorage::EditedCharacters | ui::TextStorage::EditedAttributes);
    EXPECT_EQ(storage.editedRange(), (ns::Range{0, 2}));
    EXPECT_EQ(storage.changeInLength(), -9);
    EXPECT_EQ(page->pageview()->textView()->text(), "墨页 Append:Letterpress");
    text::Attributes red;
    red.foregroundColor = gfx::Color(1, 0, 0);
    // Setting attributes alone reports only an attribute edit, with no change in length.
    storage.setAttributes(red, {0, 2});
    EXPECT_EQ(storage.editedMask(), ui::TextStorage::EditedAttributes);
    EXPECT_EQ(storage.changeInLength(), 0);
    EXPECT_FALSE(storage.dynamicTextNeedsUpdate());

    // Whatever is stored, the name is the third installed family, or nothing with fewer.
    storage.setFontName("FZKai-Z03S");
    auto families = gfx::installedFamilyNames();
    EXPECT_EQ(storage.fontName(), families.size() > 2 ? families[2] : std::string());
}
