// The reading screen's menus: the middle tap's bars, the font and theme panel, the read settings,
// colour styles, brightness, night mode, the page slider and the chapter drawer.
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/FontSettingView.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReadSettingTableViewController.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

// Every test here starts from this helper. It resets the reading defaults, shows a new folder book
// with `chapters` chapters, and pumps the driver once before the test touches the screen.
std::shared_ptr<LookChapterViewController> openBook(UiDriver& ui, int chapters = 2) {
    reader_support::readingDefaults();
    auto screen = reader_support::freshFolderReader("菜单书", chapters, 40);
    ui.show(screen);
    ui.pump();
    return screen;
}

}  // namespace

TEST(Menus, TheMiddleTapTogglesBothBarsAndClosesOnlyAnOpenPanel) {
    UiDriver ui("phone");
    auto screen = openBook(ui);
    const double w = screen->view()->frame().width();
    const double h = screen->view()->frame().height();

    // The first menuViewShow opens both bars together. The bottom bar copies the chapter's page
    // count and current page from the screen at that moment.
    screen->menuViewShow();
    auto top = screen->menus().topBar();
    auto bottom = screen->menus().bottomBar();
    ASSERT_TRUE(top);
    ASSERT_TRUE(bottom);
    EXPECT_EQ(top->superview(), screen->view().get());
    EXPECT_EQ(bottom->chapterTotalPage, screen->totalPages());
    EXPECT_EQ(bottom->chapterCurrentPage, screen->currentPage());
    // Frames are checked only after the slide-in. The top bar is 64 high at y 0. The bottom bar is
    // 100 high and ends at the foot, so a height h of 667 puts it at y 567.
    ui.wait(0.5);
    EXPECT_EQ(top->frame(), (gfx::Rect{0, 0, w, 64})) << "slid in";
    EXPECT_EQ(bottom->frame(), (gfx::Rect{0, h - 100, w, 100}));

    // A second menuViewShow toggles the bars off. menus() forgets both at once while the views are
    // still sliding, so the test keeps `top` to check that it leaves its superview after the wait.
    screen->menuViewShow();
    EXPECT_FALSE(screen->menus().topBar());
    EXPECT_FALSE(screen->menus().bottomBar());
    ui.wait(0.5);
    EXPECT_FALSE(top->superview()) << "slid out and gone";

    // The panel replaces the bars; a tap then closes only the panel.
    screen->menuViewShow();
    // Opening the panel while the bars are up swaps them for the font panel, a 240-high strip at
    // the foot.
    screen->showMoreSettingView();
    EXPECT_FALSE(screen->menus().topBar());
    EXPECT_FALSE(screen->menus().bottomBar());
    auto panel = screen->menus().fontPanel();
    ASSERT_TRUE(panel);
    ui.wait(0.5);
    EXPECT_EQ(panel->frame(), (gfx::Rect{0, h - 240, w, 240}));
    // With only the panel open, this tap closes the panel and does not bring the bars back.
    screen->menuViewShow();
    EXPECT_FALSE(screen->menus().fontPanel());
    EXPECT_FALSE(screen->menus().topBar());

    // The read settings open only from the panel, which closes first.
    screen->moreButtonAction();
    EXPECT_FALSE(screen->presentedViewController());
    screen->showMoreSettingView();
    screen->moreButtonAction();
    EXPECT_FALSE(screen->menus().fontPanel());
    auto* navigation = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(dynamic_cast<ReadSettingTableViewController*>(navigation->topViewController()));
}

// A page turn takes the font panel away, and a rotation the bars and the panel, with the same slide
// as a tap: each moves out past its edge of the (new) bounds and only then leaves the screen.
TEST(Menus, ATurnAndARotationSlideTheMenusOut) {
    UiDriver ui("phone");
    auto screen = openBook(ui);
    screen->showMoreSettingView();
    ui.wait(0.5);
    auto panel = screen->menus().fontPanel();
    ASSERT_TRUE(panel);
    // The turn clears the panel from menus() at once. The view stays in the hierarchy at y equal
    // to the bounds height, just below the foot, until the slide ends.
    screen->gotoNextPage();
    EXPECT_FALSE(screen->menus().fontPanel());
    EXPECT_EQ(panel->superview(), screen->view().get()) << "still sliding";
    EXPECT_EQ(panel->frame().y(), screen->view()->bounds().height());
    ui.wait(0.5);
    EXPECT_FALSE(panel->superview());

    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"bars", [&] { screen->menuViewShow(); }},
        {"panel", [&] { screen->showMoreSettingView(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        ui.wait(0.5);
        // Whichever menus the case opened are captured here as strong pointers before the
        // rotation. Straight after the rotation menus() returns none of them.
        std::vector<std::shared_ptr<ui::View>> shown;
        for (std::shared_ptr<ui::View> v : {std::shared_ptr<ui::View>(screen->menus().topBar()),
                                            std::shared_ptr<ui::View>(screen->menus().bottomBar()),
                                            std::shared_ptr<ui::View>(screen->menus().fontPanel())}) {
            if (v) {
                shown.push_back(v);
            }
        }
        ASSERT_FALSE(shown.empty());
        // The test rotates to the other orientation from the current one. The first case turns to
        // landscape and the second turns back to portrait.
        const bool portrait = ns::DeviceProfile::current().statusBarOrientation == ns::Orientation::Portrait;
        ui::Device::current().rotate(portrait ? ns::Orientation::LandscapeLeft : ns::Orientation::Portrait);
        ui.pump();
        EXPECT_FALSE(screen->menus().topBar());
        EXPECT_FALSE(screen->menus().bottomBar());
        EXPECT_FALSE(screen->menus().fontPanel());
        const gfx::Rect bounds = screen->view()->bounds();
        for (const auto& v : shown) {
            EXPECT_EQ(v->superview(), screen->view().get()) << "still sliding";
            // Past the top edge for the top bar, past the foot for the others.
            const double y = v->frame().y();
            // After the rotation the top bar should sit at minus its own height, for example -64.
            // The bottom bar and the panel should sit at the new bounds' height.
            EXPECT_TRUE(y == -v->frame().height() || y == bounds.height()) << y;
        }
        // This wait outlasts the slide, after which every captured view must have left the screen.
        ui.wait(1.5);
        for (const auto& v : shown) {
            EXPECT_FALSE(v->superview());
        }
    }
}

TEST(Menus, ColourStylesBrightnessAndNightAreStored) {
    UiDriver ui("phone");
    auto screen = openBook(ui);
    auto& defaults = ns::UserDefaults::standard();
    screen->showMoreSettingView();
    auto panel = screen->menus().fontPanel();
    ASSERT_TRUE(panel);
    struct Theme {
        std::int64_t button;
        float stored;
    };
    // Theme buttons are numbered one above the stored style: button 1 stores 0, 9 stores 8 and 4
    // stores 3. The stored float and currentReadBgNum must agree for each.
    for (const Theme& t : {Theme{1, 0.0f}, Theme{9, 8.0f}, Theme{4, 3.0f}}) {
        screen->themeButtonAction(*panel, t.button);
        EXPECT_EQ(defaults.floatForKey("Corvanthe_readmodeal"), t.stored) << t.button;
        EXPECT_EQ(screen->currentReadBgNum(), static_cast<std::int32_t>(t.stored));
    }
    struct Bright {
        double slider;
        float stored;
    };
    // The overlay's alpha is one minus the slider, so 1.0 stores 0 and 0.3 stores 0.7. The overlay
    // must exist even at full brightness.
    for (const Bright& b : {Bright{1.0, 0.0f}, Bright{0.3, 0.7f}}) {
        screen->brightSlider(b.slider);
        EXPECT_NEAR(defaults.floatForKey("Corvanthe_Transoarency"), b.stored, 1e-6) << b.slider;
        ASSERT_TRUE(screen->menus().brightness());
        EXPECT_NEAR(screen->menus().brightness()->alpha(), b.stored, 1e-6);
    }
    // Each nightModelAction flips the stored theme name, so the second call leaves it at normal
    // again.
    screen->nightModelAction();
    EXPECT_EQ(defaults.stringForKey("NightModelKey"), "ThemeName_Night");
    screen->nightModelAction();
    EXPECT_EQ(defaults.stringForKey("NightModelKey"), "ThemeName_Normal");
}

TEST(Menus, TheSliderPageIsKeptInsideTheChapter) {
    UiDriver ui("phone");
    auto screen = openBook(ui);
    const std::int64_t pages = screen->totalPages();
    ASSERT_GT(pages, 2);
    struct Case {
        std::int64_t n;
        std::int64_t page;
    };
    // The slider's n shows page n−1, clamped to the chapter. So 2 gives 1, 0 gives 0 rather than
    // −1, pages+5 gives the last page, and 1 gives 0. The text on screen must equal the
    // paginater's text for that page.
    for (const Case& c : {Case{2, 1}, Case{0, 0}, Case{pages + 5, pages - 1}, Case{1, 0}}) {
        screen->sliderToChapterPage(c.n);
        EXPECT_EQ(screen->currentPage(), c.page) << c.n;
        EXPECT_EQ(reader_support::pageText(*screen),
                  ns::toUtf16(screen->paginater()->stringOfPage(static_cast<std::uint64_t>(c.page))));
    }
    // The earlier slider: a fraction of exactly one half does not round up.
    screen->upfateChapterContent(2.5);
    // These results match rounding followed by the same one-less mapping: 2.5 shows page 1, and
    // 2.51 rounds to 3 and shows page 2.
    EXPECT_EQ(screen->currentPage(), 1);
    screen->upfateChapterContent(2.51);
    EXPECT_EQ(screen->currentPage(), 2);
}

// While the knob moves, its label names the chapter on display, counted from 1.
TEST(Menus, TheSliderLabelNamesTheChapterOnDisplay) {
    UiDriver ui("phone");
    auto screen = openBook(ui, 3);
    for (const char* name : {"第1章", "第2章", "第3章"}) {
        SCOPED_TRACE(name);
        screen->menuViewShow();
        ui.wait(0.5);
        auto bar = screen->menus().bottomBar();
        ASSERT_TRUE(bar);
        const ILSlider& slider = *bar->ilSlider();
        // The drag goes from x 20 through 60 to 80 in the slider's own coordinates, which moves
        // the knob and shows the label. Only the label's first line, up to the newline, is
        // compared with the chapter name.
        ui.touchDown(slider.convertPointToView({20, 20}, nullptr));
        ui.touchMove(slider.convertPointToView({60, 20}, nullptr));
        ui.touchMove(slider.convertPointToView({80, 20}, nullptr));
        ASSERT_FALSE(bar->showLbl()->isHidden());
        EXPECT_EQ(bar->showLbl()->text().substr(0, bar->showLbl()->text().find('\n')), name);
        ui.touchUp(slider.convertPointToView({80, 20}, nullptr));
        // Closing the bars and turning the chapter means each pass reopens the bars on the next
        // chapter.
        screen->menuViewShow();
        ui.wait(0.5);
        screen->turnToNextChapter();
        ui.wait(0.5);
    }
}

// Chapters stepped with the bar's own buttons while the bars stay open: the label then names the
// chapter on display, not the one the bars were opened on.
TEST(Menus, TheSliderLabelFollowsChapterStepsMadeWithTheBarsOpen) {
    UiDriver ui("phone");
    auto screen = openBook(ui, 4);
    screen->menuViewShow();
    ui.wait(0.5);
    auto bar = screen->menus().bottomBar();
    ASSERT_TRUE(bar);
    struct Step {
        const char* button;
        std::int64_t chapter;
        const char* label;
    };
    // The steps go next, next, then previous. currentChapter counts from 0, so 1 is 第2章, while the
    // label counts from 1.
    for (const Step& step :
         {Step{"下一章", 1, "第2章"}, Step{"下一章", 2, "第3章"}, Step{"上一章", 1, "第2章"}}) {
        SCOPED_TRACE(std::string(step.button) + " to " + step.label);
        ASSERT_TRUE(ui.tapText(step.button));
        ui.wait(1.0);
        ASSERT_EQ(screen->currentChapter, step.chapter);
        // The bar object must be the same one across steps, so it has to refresh itself rather
        // than be rebuilt.
        ASSERT_EQ(screen->menus().bottomBar(), bar) << "the bars stay open";
        const ILSlider& slider = *bar->ilSlider();
        ui.touchDown(slider.convertPointToView({20, 20}, nullptr));
        ui.touchMove(slider.convertPointToView({60, 20}, nullptr));
        ui.touchMove(slider.convertPointToView({80, 20}, nullptr));
        ASSERT_FALSE(bar->showLbl()->isHidden());
        EXPECT_EQ(bar->showLbl()->text().substr(0, bar->showLbl()->text().find('\n')), step.label);
        ui.touchUp(slider.convertPointToView({80, 20}, nullptr));
        // Releasing the knob turns pages of the chapter on display. The bar's page total must
        // follow that chapter too.
        EXPECT_EQ(screen->currentChapter, step.chapter) << "the knob turns pages of the chapter on display";
        EXPECT_EQ(bar->chapterTotalPage, screen->totalPages());
    }
}

TEST(Menus, TheDrawerComesOnTheNextTurnWithTheBooksList) {
    UiDriver ui("phone");
    auto screen = openBook(ui, 4);
    screen->menuViewShow();
    // callDrawerView removes both bars at once, but the chapter list is presented only after the
    // next pump.
    screen->callDrawerView();
    EXPECT_FALSE(screen->menus().topBar());
    EXPECT_FALSE(screen->menus().bottomBar());
    EXPECT_FALSE(screen->presentedViewController()) << "not before the next turn";
    ui.pump();
    auto* navigation = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    ASSERT_TRUE(navigation);
    auto* list = dynamic_cast<ChapterListViewController*>(navigation->topViewController());
    ASSERT_TRUE(list);
    // The list receives the four chapters, the local flag, the screen's book model, list type 0,
    // and the name and path. It holds the screen weakly as its ChapterListDelegate.
    EXPECT_EQ(list->bookCellDetail.size(), 4u);
    EXPECT_TRUE(list->isLocalChapter);
    EXPECT_EQ(list->markBookModel, screen->localBookModel);
    EXPECT_EQ(list->chapterListType, 0);
    EXPECT_EQ(list->bookName, screen->bookName);
    EXPECT_EQ(list->bookPath, screen->bookPath);
    EXPECT_EQ(list->delegate.lock().get(), static_cast<ChapterListDelegate*>(screen.get()));
}
