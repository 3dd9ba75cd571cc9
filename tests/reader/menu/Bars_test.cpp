// The reading menu's bars and their page slider, driven with touches as the reader uses them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/Common.h"
#include "core/ImageSet.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Window.h"
#include "reader/E_CommonManager.h"
#include "reader/E_HUDView.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/FontSettingView.h"
#include "reader/ILSlider.h"
#include "support/ReaderHost.h"
#include "support/UiDriver.h"

namespace {

// Shorthand for the one shared defaults store; a key written through it stays for later tests
// unless removed, which is why the fixture and several tests remove theirs at the end.
ns::UserDefaults& defaults() {
    return ns::UserDefaults::standard();
}

// Looks only one level down and compares by address, so a button the bar holds but never added to
// its view hierarchy counts as absent.
bool contains(const ui::View& parent, const ui::View* child) {
    for (const auto& v : parent.subviews()) {
        if (v.get() == child) {
            return true;
        }
    }
    return false;
}

// Gathers toast views that sit directly on any application window; callers compare the count
// before and after one action, so toasts left from earlier cases cancel out.
std::vector<E_HUDView*> toasts() {
    std::vector<E_HUDView*> found;
    for (ui::Window* w : ui::Window::applicationWindows()) {
        for (const auto& v : w->subviews()) {
            if (auto* toast = dynamic_cast<E_HUDView*>(v.get())) {
                found.push_back(toast);
            }
        }
    }
    return found;
}

// The reading-screen stand-in on screen with a bar of its menu in its view.
struct MenuFixture {
    // Day mode is stored before the host is built, so every bar made later starts from the normal
    // theme; the profile picks the screen the driver simulates, with the phone as default.
    explicit MenuFixture(const std::string& profile = "phone") : ui(profile) {
        defaults().setString("NightModelKey", "ThemeName_Normal");
        host = std::make_shared<ReaderHost>();
        ui.show(host);
    }
    // Removes the night-mode key so a test that switches to night cannot pass that mode on to the
    // next one.
    ~MenuFixture() { defaults().removeObjectForKey("NightModelKey"); }

    // A bottom bar already slid in (at the foot of the view), for the chapter's pages.
    std::shared_ptr<E_SettingBottomBar> bottomBar(std::int64_t total, std::int64_t current) {
        // The bar starts just below the visible area, one bar height tall, and showToolBar slides
        // it up. The half second outlasts the slide, which MenuViews shows ends by 0.39 s. Page
        // counts and delegate are set before showing because the cases below check the slider and
        // the reports as they stand once shown.
        const gfx::Rect view = host->view()->bounds();
        auto bar = std::make_shared<E_SettingBottomBar>(
            gfx::Rect{0, view.height(), view.width(), E_SettingBottomBar::travel()});
        host->view()->addSubview(bar);
        bar->chapterTotalPage = total;
        bar->chapterCurrentPage = current;
        bar->delegate = host;
        bar->showToolBar();
        ui.advance(0.5);
        return bar;
    }
    // A point on the bar's slider, `x` points from its left edge, in window coordinates.
    gfx::Point onSlider(const E_SettingBottomBar& bar, double x) {
        // Passing nullptr converts into window coordinates, the space the driver's touch calls
        // take.
        return bar.ilSlider()->convertPointToView({x, 20}, nullptr);
    }

    // Drives touches, taps by title, the animation clock and screenshots.
    UiDriver ui;
    // Records each delegate call it receives in reports, and does not answer to the names listed
    // in unanswered.
    std::shared_ptr<ReaderHost> host;
};

}  // namespace

TEST(ILSlider, RatioAndValue) {
    ILSlider slider({0, 0, 200, 40}, 0);
    slider.minValue = 1;
    slider.maxValue = 3;
    std::vector<double> changes;
    // Every reported value is kept, so the size of changes counts the reports.
    slider.sliderChangeBlock([&](double v) { changes.push_back(v); });

    EXPECT_EQ(slider.value(), 0) << "the value starts outside a range such as 1 to 3";
    slider.setRatioNum(0);
    EXPECT_TRUE(changes.empty()) << "the ratio it already has reports nothing";
    // Ratio 0.5 over the range 1 to 3 gives 1 + 0.5 × 2 = 2, reported once.
    slider.setRatioNum(0.5);
    EXPECT_EQ(changes, std::vector<double>{2});
    // 1.4 would give 1 + 1.4 × 2 = 3.8; the value is held at the maximum 3, and the count below
    // shows that holding it reports nothing.
    slider.setRatioNum(1.4);
    EXPECT_EQ(slider.value(), 3);
    EXPECT_EQ(changes.size(), 1u) << "past the end the value rests at the bound silently";
    EXPECT_EQ(slider.ratioNum(), 1.4) << "the ratio is not clamped";
    // Setting the value it already holds reports nothing either.
    slider.setValue(3);
    EXPECT_EQ(changes.size(), 1u);

    // −0.5 would give 1 − 1 = 0, so the value is held at the minimum 1.
    slider.setRatioNum(-0.5);
    EXPECT_EQ(slider.value(), 1);
    EXPECT_EQ(slider.knobPosition(), 9) << "the knob never goes left of r + 1";
    slider.setRatioNum(0.5);
    EXPECT_EQ(slider.knobPosition(), 91) << "end of the slid part (100 − 8) minus 1";
}

// The slider spans x 50 to 250 in the host's view, so a touch's ratio is its distance from x 50
// over 200, and its value is 1 + 2 × ratio.
TEST(ILSlider, TouchesReportChangesAndTheEnd) {
    MenuFixture f;
    auto slider = std::make_shared<ILSlider>(gfx::Rect{50, 300, 200, 40}, 0);
    slider->minValue = 1;
    slider->maxValue = 3;
    std::vector<std::string> events;
    slider->sliderChangeBlock([&](double v) { events.push_back("change " + std::to_string(v)); });
    slider->sliderTouchEndBlock([&](double v) { events.push_back("end " + std::to_string(v)); });
    f.host->view()->addSubview(slider);

    // A tap without a move: the value under the finger, then the end.
    f.ui.touchDown({100, 320});
    // x 100 is 50 points in: ratio 0.25, value 1.5, reported at touch-down, and the slider counts
    // as sliding until the lift.
    EXPECT_TRUE(slider->isSliding);
    f.ui.touchUp({100, 320});
    EXPECT_FALSE(slider->isSliding);
    EXPECT_EQ(events, (std::vector<std::string>{"change 1.500000", "end 1.500000"}));

    // Dragging past the right end: the value rests at the maximum without a report.
    events.clear();
    // Down at 200 is ratio 0.75, value 2.5; the move to 240 is 0.95, value 2.9; the move to 300 is
    // ratio 1.25, held at 3 without a report; the lift at 310 still reports 3 as the end.
    f.ui.touchDown({200, 320});
    f.ui.touchMove({240, 320});
    f.ui.touchMove({300, 330});
    f.ui.touchUp({310, 330});
    EXPECT_EQ(events, (std::vector<std::string>{"change 2.500000", "change 2.900000", "end 3.000000"}));
    // The ratio keeps the unclamped (310 − 50) / 200 = 1.3 while the value stays 3.
    EXPECT_GT(slider->ratioNum(), 1);

    // Past the left end, and a cancelled touch ends as a lift does.
    events.clear();
    // Down at 60 is ratio 0.05, value 1.1; the move to x 0 is ratio −0.25, held at 1 without a
    // report; the cancel then reports 1 as the end and stops the sliding.
    f.ui.touchDown({60, 320});
    f.ui.touchMove({0, 320});
    f.ui.touchCancel();
    EXPECT_EQ(events, (std::vector<std::string>{"change 1.100000", "end 1.000000"}));
    EXPECT_FALSE(slider->isSliding);
}

// The cases fit a ratio of (current + 1) / total for pages 4 and 9 of 10, giving 0.5 and 1, while
// page 0 leaves the knob at 0; isFirstShow stays true unless placing the knob reported a change.
TEST(BottomBar, ShowingPlacesTheSlider) {
    struct Case {
        std::int64_t total, current;
        double ratio;
        bool reportedChange;
    };
    for (Case c : {Case{10, 0, 0, false}, Case{10, 4, 0.5, true}, Case{10, 9, 1, true}}) {
        MenuFixture f;
        auto bar = f.bottomBar(c.total, c.current);
        SCOPED_TRACE(c.current);
        EXPECT_FLOAT_EQ(bar->ilSlider()->ratioNum(), c.ratio);
        EXPECT_EQ(bar->isFirstShow(), !c.reportedChange);
        EXPECT_TRUE(bar->showLbl()->isHidden()) << "placing the knob shows no label";
        EXPECT_TRUE(f.host->reports.empty());
        // Once shown, the phone bar's top sits 100 points above the view's foot, its full height.
        EXPECT_EQ(bar->frame().y(), f.host->view()->bounds().height() - 100);
    }
}

TEST(BottomBar, ReleasingTheSliderSendsAPageOfTheChapter) {
    // Slider 225 points wide on the phone; 4 pages. Halves round away from zero; a fresh bar on
    // page 0 touched at its very start sends page 1, not a page before the first.
    struct Case {
        double x;
        std::int64_t page;
    };
    // On a fresh 4-page bar: x 0 sends page 1; 224.75 / 225 × 4 ≈ 3.996 sends 4; 0.625 × 4 = 2.5
    // sends 3; 0.375 × 4 = 1.5 sends 2; 0.1 × 4 = 0.4 still sends 1.
    for (Case c :
         {Case{0, 1}, Case{224.75, 4}, Case{225 * 0.625, 3}, Case{225 * 0.375, 2}, Case{225 * 0.1, 1}}) {
        MenuFixture f;
        auto bar = f.bottomBar(4, 0);
        SCOPED_TRACE(c.x);
        // A tap is a touch-down and a lift at one point, so only one change precedes the release
        // and the label is never shown.
        f.ui.tap(f.onSlider(*bar, c.x));
        ASSERT_FALSE(f.host->reports.empty());
        EXPECT_EQ(f.host->reports.back(), "sliderToChapterPage: " + std::to_string(c.page));
        EXPECT_TRUE(bar->showLbl()->isHidden());
    }
}

// With 0 pages the knob stays at 0 whatever the current page, and a tap sends no page at all.
TEST(BottomBar, AChapterWithoutPagesGetsNoPage) {
    MenuFixture f;
    auto bar = f.bottomBar(0, 3);
    EXPECT_EQ(bar->ilSlider()->ratioNum(), 0);
    f.ui.tap(f.onSlider(*bar, 100));
    EXPECT_TRUE(f.host->reports.empty());
}

// The label names the chapter on display (counted from 0 by the screen) as the reader counts it.
TEST(BottomBar, TheLabelFollowsTheDragFromItsSecondChange) {
    struct Case {
        std::int64_t chapter;
        const char* text;
    };
    // Each case builds a fresh bar with 8 pages; after the chapter number, the label gives the
    // ratio as a percentage with one decimal, 0.5 giving 50.0%.
    for (Case c : {Case{0, "第1章\n50.0%"}, Case{1, "第2章\n50.0%"}, Case{7, "第8章\n50.0%"}}) {
        SCOPED_TRACE(c.chapter);
        MenuFixture f;
        auto bar = f.bottomBar(8, 0);
        bar->currentChapter = c.chapter;
        // Touching down a quarter along the 225-point slider is the bar's first change, which only
        // moves the knob.
        f.ui.touchDown(f.onSlider(*bar, 225 * 0.25));
        EXPECT_TRUE(bar->showLbl()->isHidden()) << "the first change after creation shows no label";
        // The move to the middle is the second change, ratio 0.5.
        f.ui.touchMove(f.onSlider(*bar, 225 * 0.5));
        EXPECT_FALSE(bar->showLbl()->isHidden());
        EXPECT_EQ(bar->showLbl()->text(), c.text);
        // x 300 is past the 225-point end, so the value is held and no change comes to rewrite the
        // label.
        f.ui.touchMove(f.onSlider(*bar, 300));
        EXPECT_EQ(bar->showLbl()->text(), c.text) << "past the end the label keeps its last text";
        // Released past the end, the bar sends the last page, 8, and hides the label.
        f.ui.touchUp(f.onSlider(*bar, 300));
        EXPECT_TRUE(bar->showLbl()->isHidden());
        EXPECT_EQ(f.host->reports.back(), "sliderToChapterPage: 8");
    }
}

// Buttons are tapped by title or by points in the bar's own coordinates, converted to the window.
TEST(BottomBar, ButtonsReportToTheReadingScreen) {
    MenuFixture f;
    auto bar = f.bottomBar(5, 2);
    const double w = bar->frame().width();
    auto at = [&](double x, double y) { return bar->convertPointToView({x, y}, nullptr); };
    // Reports sent without asking reach a delegate that does not answer to them; the others not.
    f.host->unanswered = {"turnToPreChapter", "showMoreSettingView", "nightModelAction"};
    // The night icon is kept first so the unanswered tap can be shown to leave it alone.
    const gfx::ImagePtr icon = bar->nightButton->imageForState(ui::ControlStateNormal);
    f.ui.tapText("上一章");
    // The middle of the bar at y 75, and 38 points from its right edge; the second round shows
    // these reach showMoreSettingView and nightModelAction.
    f.ui.tap(at(w / 2, 75));
    f.ui.tap(at(w - 38, 75));
    // Only the previous-chapter call gets through to a delegate that does not answer.
    EXPECT_EQ(f.host->reports, std::vector<std::string>{"turnToPreChapter"});
    EXPECT_EQ(bar->nightButton->imageForState(ui::ControlStateNormal), icon) << "not even the icon changes";

    f.host->reports.clear();
    f.host->unanswered.clear();
    // With every call answered, the five reports arrive in tap order: previous and next chapter by
    // title, then the middle, right and left buttons, the left one at x 32 reaching
    // callDrawerView.
    f.ui.tapText("上一章");
    f.ui.tapText("下一章");
    f.ui.tap(at(w / 2, 75));
    f.ui.tap(at(w - 38, 75));
    f.ui.tap(at(32, 75));
    EXPECT_EQ(f.host->reports,
              (std::vector<std::string>{"turnToPreChapter", "turnToNextChapter", "showMoreSettingView",
                                        "nightModelAction", "callDrawerView"}));
    // The answered night toggle swaps the icon.
    EXPECT_NE(bar->nightButton->imageForState(ui::ControlStateNormal), icon);
}

// The mode is stored before each bar is built because the icon is chosen when the bar is made;
// showCommentView is called directly and, as checked below, sends nightModelAction.
TEST(BottomBar, TheNightIconShowsTheModeAboutToBeSet) {
    MenuFixture f;
    const gfx::ImagePtr plain = gfx::Image::named("night");
    ASSERT_TRUE(plain);
    for (const char* mode : {"ThemeName_Normal", "ThemeName_Night"}) {
        SCOPED_TRACE(mode);
        defaults().setString("NightModelKey", mode);
        auto bar = f.bottomBar(3, 0);
        const bool night = std::string(mode) == "ThemeName_Night";
        EXPECT_EQ(bar->nightButton->imageForState(ui::ControlStateNormal) == plain, !night)
            << "built tinted while night mode is on";
        f.host->reports.clear();
        bar->showCommentView();
        EXPECT_EQ(f.host->reports, std::vector<std::string>{"nightModelAction"});
        // After the toggle the icon is flipped: tinted in day mode, plain in night mode.
        EXPECT_EQ(bar->nightButton->imageForState(ui::ControlStateNormal) == plain, night);
        // The old bar is taken off so the next case's bar is the only one in the view.
        bar->removeFromSuperview();
    }
}

// Both size buttons have frames and images but are not subviews, so they are driven by calling
// changeBig and changeSmall directly.
TEST(BottomBar, FontButtonsAreBuiltButNotOnTheBar) {
    MenuFixture f;
    auto bar = f.bottomBar(3, 0);
    EXPECT_FALSE(contains(*bar, bar->smallFont.get()));
    EXPECT_FALSE(contains(*bar, bar->bigFont.get()));
    EXPECT_TRUE(bar->bigFont->imageForState(ui::ControlStateNormal))
        << "the artwork for a name ending in .png";
    // On the 375-point phone, (375 − 200) / 2 = 87.5 is the width and 87.5 + 110 = 197.5 the left
    // edge.
    EXPECT_EQ(bar->bigFont->frame(), (gfx::Rect{(375 - 200) / 2.0 + 110, 46, (375 - 200) / 2.0, 44}));

    struct Case {
        std::uint64_t stored;
        bool bigger;
        std::uint64_t after;
        bool toast;
    };
    // 11 made smaller and 56 made bigger stay put and show one toast with no report; 20 made
    // smaller becomes 19 and 55 made bigger becomes 56, each without a toast and with one report
    // to the host.
    for (Case c : {Case{11, false, 11, true}, Case{56, true, 56, true}, Case{20, false, 19, false},
                   Case{55, true, 56, false}}) {
        SCOPED_TRACE(c.stored);
        E_CommonManager::saveFontSize(c.stored);
        f.host->reports.clear();
        const size_t before = toasts().size();
        // Which of the two is called depends on bigger; the size is then read back through the
        // manager.
        c.bigger ? bar->changeBig() : bar->changeSmall();
        EXPECT_EQ(E_CommonManager::fontSize(), c.after);
        EXPECT_EQ(toasts().size(), before + (c.toast ? 1 : 0));
        EXPECT_EQ(f.host->reports, c.toast
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{"shutOffPageViewControllerGesture: NO"});
    }
    // After the last case the size is 56, the top of the range, so only the bigger button is
    // disabled.
    EXPECT_FALSE(bar->bigFont->isEnabled()) << "at 56 the bigger button is off";
    EXPECT_TRUE(bar->smallFont->isEnabled());
    // The fixture does not clear the font size, so it is removed here.
    defaults().removeObjectForKey("Corvanthe_Font_Size");
}

// Each case clears its key, maybe stores a raw value, reads through the manager and clears the key
// again, so no case sees another's value.
TEST(CommonManager, StoredValuesAndTheirDefaults) {
    struct Case {
        const char* key;
        std::optional<ns::Value> stored;
        std::function<std::int64_t()> read;
        std::int64_t expected;
    };
    // A missing or zero font size reads as 20 and a stored string "18" as the number 18; a missing
    // theme reads as 1 but a stored 0 stays 0; a missing page reads as 0 and a missing chapter
    // under open as 1.
    const std::vector<Case> cases{
        {"Corvanthe_Font_Size", std::nullopt, [] { return std::int64_t(E_CommonManager::fontSize()); }, 20},
        {"Corvanthe_Font_Size", ns::Value(0), [] { return std::int64_t(E_CommonManager::fontSize()); }, 20},
        {"Corvanthe_Font_Size", ns::Value("18"), [] { return std::int64_t(E_CommonManager::fontSize()); },
         18},
        {"saveTheme", std::nullopt, [] { return E_CommonManager::Manager_getReadTheme(); }, 1},
        {"saveTheme", ns::Value(0), [] { return E_CommonManager::Manager_getReadTheme(); }, 0},
        {"savePage", std::nullopt, [] { return std::int64_t(E_CommonManager::Manager_getPageBefore()); }, 0},
        {"open", std::nullopt, [] { return std::int64_t(E_CommonManager::Manager_getChapterBefore()); }, 1},
    };
    MenuFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        defaults().removeObjectForKey(c.key);
        if (c.stored) {
            defaults().setObject(c.key, *c.stored);
        }
        EXPECT_EQ(c.read(), c.expected);
        defaults().removeObjectForKey(c.key);
    }
    E_CommonManager::saveCurrentThemeID(7);
    E_CommonManager::saveCurrentPage(3);
    E_CommonManager::saveCurrentChapter(12);
    // A second store opened on the same file sees all three saved values, so each save is already
    // in the file when the call returns.
    const ns::UserDefaults onDisk(defaults().path());
    EXPECT_EQ(onDisk.integerForKey("saveTheme"), 7);
    EXPECT_EQ(onDisk.integerForKey("savePage"), 3);
    EXPECT_EQ(onDisk.integerForKey("open"), 12);
    for (const char* key : {"saveTheme", "savePage", "open"}) {
        defaults().removeObjectForKey(key);
    }
}

// On a bar as wide as the view and 64 high, the back and bookmark buttons sit 10 points in from
// either edge, the tieBa button is centred, and the change-source button is placed at three
// quarters but never added, leaving three subviews.
TEST(TopBar, ButtonsAndTheirReports) {
    MenuFixture f;
    const double w = f.host->view()->bounds().width();
    auto bar = std::make_shared<E_SettingTopBar>(gfx::Rect{0, -64, w, 64});
    EXPECT_EQ(bar->backButton()->frame(), (gfx::Rect{10, 20, 60, 44}));
    EXPECT_EQ(bar->backButton()->titleForState(ui::ControlStateNormal), " 返回");
    EXPECT_EQ(bar->tieBaButton()->frame(), (gfx::Rect{w / 2 - 30, 20, 60, 44}));
    EXPECT_EQ(bar->multifunctionBtn->frame(), (gfx::Rect{w - 70, 20, 60, 44}));
    EXPECT_EQ(bar->changeSourceButton()->frame(), (gfx::Rect{w * 3 / 4 - 44, 20, 44, 44}));
    EXPECT_FALSE(contains(*bar, bar->changeSourceButton().get())) << "换源 is built but not shown";
    EXPECT_EQ(bar->subviews().size(), 3u);

    // The bookmark button starts with the empty image, and setIsBookMark swaps between the two
    // images both ways.
    const gfx::ImagePtr empty = gfx::Image::named(E_SettingTopBar::kNoBookMarkImage);
    const gfx::ImagePtr filled = gfx::Image::named(E_SettingTopBar::kBookMarkImage);
    ASSERT_TRUE(empty && filled);
    EXPECT_EQ(bar->multifunctionBtn->imageForState(ui::ControlStateNormal), empty);
    bar->setIsBookMark(true);
    EXPECT_EQ(bar->multifunctionBtn->imageForState(ui::ControlStateNormal), filled);
    bar->setIsBookMark(false);
    EXPECT_EQ(bar->multifunctionBtn->imageForState(ui::ControlStateNormal), empty);

    f.host->view()->addSubview(bar);
    bar->delegate = f.host;
    bar->showToolBar();
    f.ui.advance(0.5);
    // Back and bookmark are tapped as views, the centre button by its title; the change-source
    // action is called directly because its button is not on the bar.
    f.ui.tapView(*bar->backButton());
    f.ui.tapText("贴");
    f.ui.tapView(*bar->multifunctionBtn);
    bar->changeBookSourceAction();
    EXPECT_EQ(f.host->reports,
              (std::vector<std::string>{"goBack", "bookTieBa", "bookMarkButtonClick", "changeBookSource"}));

    f.host->reports.clear();
    // With none of the four answered, only goBack still reaches the host; the other three go only
    // to a delegate that answers them.
    f.host->unanswered = {"goBack", "bookTieBa", "bookMarkButtonClick", "changeBookSource"};
    f.ui.tapView(*bar->backButton());
    f.ui.tapText("贴");
    f.ui.tapView(*bar->multifunctionBtn);
    bar->changeBookSourceAction();
    EXPECT_EQ(f.host->reports, std::vector<std::string>{"goBack"}) << "only goBack goes without asking";

    // A bar whose reading screen is gone reports nothing.
    f.host->reports.clear();
    // Clearing the delegate leaves even goBack with no receiver.
    bar->delegate.reset();
    f.ui.tapView(*bar->backButton());
    EXPECT_TRUE(f.host->reports.empty());
}

// Each menu starts just outside the view: the top bar slides down 64, the bottom bars up by their
// height, 100 on the phone and 120 on the pad, and the font panel up 240.
TEST(MenuViews, SlideInAndRemoveThemselves) {
    struct Case {
        const char* profile;
        const char* kind;
        double travel;
    };
    for (Case c : {Case{"phone", "top", 64}, Case{"phone", "bottom", 100}, Case{"pad", "bottom", 120},
                   Case{"phone", "font", 240}}) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.kind);
        MenuFixture f(c.profile);
        const gfx::Rect view = f.host->view()->bounds();
        std::shared_ptr<ReaderMenuView> menu;
        std::function<void()> show, hide;
        if (std::string(c.kind) == "top") {
            auto bar = std::make_shared<E_SettingTopBar>(gfx::Rect{0, -64, view.width(), 64});
            show = [bar] { bar->showToolBar(); };
            hide = [bar] { bar->hideToolBar(); };
            menu = bar;
        } else if (std::string(c.kind) == "font") {
            auto panel = std::make_shared<FontSettingView>(gfx::Rect{0, view.height(), view.width(), 240});
            show = [panel] { panel->showToolBar(); };
            hide = [panel] { panel->hideToolBar(); };
            menu = panel;
        } else {
            auto bar =
                std::make_shared<E_SettingBottomBar>(gfx::Rect{0, view.height(), view.width(), c.travel});
            show = [bar] { bar->showToolBar(); };
            hide = [bar] { bar->hideToolBar(); };
            menu = bar;
        }
        const double y = menu->frame().y();
        const double direction = std::string(c.kind) == "top" ? 1 : -1;
        f.host->view()->addSubview(menu);
        show();
        // At 0.37 s the frame already holds the end position while the shown layer position still
        // moves; 0.02 s later the two agree.
        f.ui.advance(0.37);
        EXPECT_EQ(menu->frame().y(), y + direction * c.travel) << "the model frame moves at once";
        EXPECT_NE(menu->layer().presentationState().position.y, menu->layer().position().y)
            << "still sliding just before 0.38 s";
        f.ui.advance(0.02);
        EXPECT_EQ(menu->layer().presentationState().position.y, menu->layer().position().y);
        // Hiding runs the slide back; the view is still attached at 0.37 s, gone by 0.39 s, with
        // its frame back at the start y.
        hide();
        f.ui.advance(0.37);
        EXPECT_TRUE(menu->superview());
        f.ui.advance(0.02);
        EXPECT_FALSE(menu->superview());
        EXPECT_EQ(menu->frame().y(), y);
    }
}

// The top bar gets no wait of its own because bottomBar and the extra half second let both slides
// finish before the screenshot.
TEST(MenuPixels, BarsSliderAndSeparator) {
    MenuFixture f;
    auto top = std::make_shared<E_SettingTopBar>(gfx::Rect{0, -64, 375, 64});
    f.host->view()->addSubview(top);
    top->showToolBar();
    auto bar = f.bottomBar(4, 1);
    f.ui.advance(0.5);
    const gfx::ImagePtr shot = f.ui.screenshot();
    const gfx::Color grey = Common::getColor("3b3b3b");
    // The phone screen is 667 points high and the bottom bar 100, so foot is that bar's top edge.
    const double foot = 667 - 100;

    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {200, 30}), grey)) << "top bar";
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {60, foot + 95}), grey)) << "bottom bar";
    // Each icon lies inside its button's frame: ink there, bar grey just outside.
    for (gfx::Rect r : {gfx::Rect{10, foot + 53, 44, 44}, gfx::Rect{375 - 56, foot + 57, 36, 36},
                        gfx::Rect{375.0 / 2 - 22, foot + 53, 44, 44}, gfx::Rect{375 - 70, 20, 60, 44}}) {
        // Icon rects in window coordinates: the bottom bar's left, right and centre buttons, and
        // the bookmark button on the top bar.
        EXPECT_GT(UiDriver::inkPixels(shot, r, grey), 20) << r.x() << "," << r.y();
    }
    // The strip from x 58 to 66, just right of the left icon, has no ink at all.
    EXPECT_EQ(UiDriver::inkPixels(shot, {58, foot + 55, 8, 40}, grey), 0);

    // The dotted separator: light grey dashes along y 51.5…52, repeating every 3 points.
    int on = 0, off = 0;
    // Samples every half point along the first 60 points of the separator; with dashes repeating
    // every 3 points, dash and gap each cover more than 10 of the 120 samples.
    for (double x = 0.25; x < 60; x += 0.5) {
        gfx::Color c = UiDriver::pixelAt(shot, {x, foot + 51.75});
        (c.red > 0.4 ? on : off)++;
    }
    EXPECT_GT(on, 10);
    EXPECT_GT(off, 10);
    // x 3 falls on a dash, light grey at two thirds, and x 1.5 in a gap showing the bar grey.
    const gfx::Color dash = UiDriver::pixelAt(shot, {3, foot + 51.75});
    EXPECT_TRUE(UiDriver::near(dash, gfx::Color::gray(2.0 / 3), 0.06)) << dash.red;
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {1.5, foot + 51.75}), grey, 0.06));

    // The slider at page 2 of 4 (ratio 0.5): accent up to the knob, white after it.
    const double sx = 75, sw = 225, sy = foot + 5 + 19.5;
    const gfx::Color accent = Common::getColor("2baa97");
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {sx + 40, sy}), accent, 0.1));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {sx + sw - 20, sy}), gfx::Color::white(), 0.1));
    // The knob's centre comes from the slider's own knobPosition; 8 points above lies the accent
    // ring, 6 points above the bar grey between ring and centre dot.
    const double knob = sx + bar->ilSlider()->knobPosition();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {knob, sy}), accent, 0.1)) << "the knob's centre dot";
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {knob, sy - 8}), accent, 0.25)) << "its ring";
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {knob, sy - 6}), grey, 0.1))
        << "clear inside the ring";
}
