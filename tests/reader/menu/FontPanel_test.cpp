// The font and theme panel and its toast at the font-size limits.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Common.h"
#include "core/ThemeColor.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"
#include "reader/E_CommonManager.h"
#include "reader/E_HUDView.h"
#include "reader/FontSettingView.h"
#include "reader/SearchReaderStyle.h"
#include "support/FoundationPostCounter.h"
#include "support/ReaderHost.h"
#include "support/UiDriver.h"

namespace {

// Shorthand for the shared defaults store the panel reads its settings from.
ns::UserDefaults& defaults() {
    return ns::UserDefaults::standard();
}

// Settings the panel reads, put back after each test.
struct PanelFixture {
    // Day mode is stored before the host exists, so no panel starts in night mode unless a case
    // sets it.
    PanelFixture() {
        defaults().setString("NightModelKey", "ThemeName_Normal");
        host = std::make_shared<ReaderHost>();
        ui.show(host);
    }
    // Every setting key these tests write is removed, so a value stored by one case cannot decide
    // the next case's marking or size.
    ~PanelFixture() {
        for (const char* key :
             {"NightModelKey", "Corvanthe_TS", "Corvanthe_Font_Spacing", "Corvanthe_readmodeal",
              "Corvanthe_Font_Size", "Corvanthe_Transoarency", "saveTheme"}) {
            defaults().removeObjectForKey(key);
        }
    }
    // A panel slid in at the foot of the host's view, reporting to the host.
    std::shared_ptr<FontSettingView> panel() {
        // The panel is 240 high and starts just below the view; after showing and half a second
        // its top rests 240 above the foot, as Layout checks.
        const gfx::Rect view = host->view()->bounds();
        auto p = std::make_shared<FontSettingView>(gfx::Rect{0, view.height(), view.width(), 240});
        host->view()->addSubview(p);
        p->delegate = host;
        p->showToolBar();
        ui.advance(0.5);
        return p;
    }

    UiDriver ui;
    std::shared_ptr<ReaderHost> host;
};

// Both read the layer's in-flight presentation value, not the model value; std::get throws if the
// value held is not a double.
double scaleOf(const ui::Layer& layer) {
    return std::get<double>(layer.presentationValue("transform.scale"));
}

double opacityOf(const ui::Layer& layer) {
    return std::get<double>(layer.presentationValue("opacity"));
}

}  // namespace

TEST(FontPanel, Layout) {
    PanelFixture f;
    auto p = f.panel();
    // On the 375-point phone, s = (375 − 165) / 3 = 70 and fw = (375 − 170) / 2 = 102.5, so the
    // bigger font button starts at 162.5 and the bigger spacing button at 2 × 70 + 55 = 195.
    const double w = 375, s = (w - 165) / 3, fw = (w - 170) / 2;
    EXPECT_EQ(p->brightnessSlider->frame(), (gfx::Rect{51, 14, w - 178, 30}));
    EXPECT_EQ(p->fanJianButton->frame(), (gfx::Rect{w - 60, 7, 40, 40}));
    EXPECT_EQ(p->bigFontButton->frame(), (gfx::Rect{fw + 60, 59, fw, 40}));
    EXPECT_EQ(p->bigSpacingButton->frame(), (gfx::Rect{2 * s + 55, 119, s, 40}));
    // Nine 50-point style buttons 65 apart from x 15 end at 15 + 65 × 8 + 50 = 585; 15 more gives
    // the 600-point content width. Tags run 201 to 209.
    EXPECT_EQ(p->scrollView()->contentSize(), (gfx::Size{600, 70}));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(p->themeButtons()[i]->frame(), (gfx::Rect{15.0 + 65 * i, 10, 50, 50}));
        EXPECT_EQ(p->themeButtons()[i]->tag(), 201 + i);
    }
    EXPECT_EQ(p->frame().y(), f.host->view()->bounds().height() - 240);
    // The right-hand column shows its titles whole beside their icons, clear of the buttons left of it.
    for (ui::Button* button : {p->autoReadButton.get(), p->moreButton.get()}) {
        const ui::Label& title = button->titleLabel();
        SCOPED_TRACE(title.text());
        EXPECT_GE(title.bounds().width(), title.sizeThatFits({0, 0}).width);
        EXPECT_LE(button->frame().maxX(), w - 15);
        for (ui::Button* left : {p->bigFontButton.get(), p->bigSpacingButton.get()}) {
            EXPECT_FALSE(button->frame().intersects(left->frame()));
        }
    }
}

// A missing value counts as 0, so the first two cases start grey and switch to 1 and green, while
// a stored 1 starts green and switches to 0 and grey.
TEST(FontPanel, ScriptSwitch) {
    const gfx::Color green = Common::getColor("2baa97"), grey = Common::getColor("969696");
    struct Case {
        std::optional<int> stored;
        int after;
    };
    for (Case c : {Case{std::nullopt, 1}, Case{0, 1}, Case{1, 0}}) {
        PanelFixture f;
        if (c.stored) {
            defaults().setInteger("Corvanthe_TS", *c.stored);
        }
        auto p = f.panel();
        SCOPED_TRACE(c.after);
        EXPECT_EQ(p->fanJianButton->layer().borderColor(), c.after ? grey : green);
        // The counter starts after the panel is built, so only the tap's post is counted: one per
        // switch.
        PostCounter posts(FontSettingView::kFontSizeChangeNotification);
        f.ui.tapView(*p->fanJianButton);
        EXPECT_EQ(defaults().integerForKey("Corvanthe_TS"), c.after);
        EXPECT_EQ(p->fanJianButton->layer().borderColor(), c.after ? green : grey);
        EXPECT_EQ(p->fanJianButton->titleColorForState(ui::ControlStateNormal), c.after ? green : grey);
        EXPECT_EQ(posts.count, 1);
    }
}

// The three spacing buttons stand for 6, 9 and 12; a stored 9 marks the middle one green.
TEST(FontPanel, LineSpacing) {
    const gfx::Color green = Common::getColor("2baa97"), grey = Common::getColor("969696");
    {
        PanelFixture f;
        defaults().setDouble("Corvanthe_Font_Spacing", 9);
        auto p = f.panel();
        EXPECT_EQ(p->middleSpacingButton->layer().borderColor(), green);
        EXPECT_EQ(p->smallpacingButton->layer().borderColor(), grey);
        // Tapping the button already marked stores and sends nothing.
        f.ui.tapView(*p->middleSpacingButton);
        EXPECT_TRUE(f.host->reports.empty()) << "the marked spacing stores and sends nothing";
        // The bigger one stores 12, reports jianJuChange and takes the green border.
        f.ui.tapView(*p->bigSpacingButton);
        EXPECT_EQ(defaults().doubleForKey("Corvanthe_Font_Spacing"), 12);
        EXPECT_EQ(f.host->reports, std::vector<std::string>{"jianJuChange"});
        EXPECT_EQ(p->bigSpacingButton->layer().borderColor(), green);
        EXPECT_EQ(p->middleSpacingButton->layer().borderColor(), grey);
    }
    {
        PanelFixture f;
        // A stored 7 matches none of the three values.
        defaults().setDouble("Corvanthe_Font_Spacing", 7);
        auto p = f.panel();
        for (auto* b : {&p->smallpacingButton, &p->middleSpacingButton, &p->bigSpacingButton}) {
            EXPECT_EQ((*b)->layer().borderColor(), grey) << "7 marks no button";
        }
        // Without a delegate that answers, the spacing is stored but the marking stays.
        f.host->unanswered = {"jianJuChange"};
        // Unanswered, the tap still stores 6 but the border stays grey and nothing is reported, so
        // the marking follows the answered call, not the stored value.
        f.ui.tapView(*p->smallpacingButton);
        EXPECT_EQ(defaults().doubleForKey("Corvanthe_Font_Spacing"), 6);
        EXPECT_EQ(p->smallpacingButton->layer().borderColor(), grey);
        EXPECT_TRUE(f.host->reports.empty());
    }
}

TEST(FontPanel, ColourStyles) {
    {
        PanelFixture f;
        // A stored 5.9 marks index 5, not 6, so the number is cut down to a whole index; the
        // marked button gets a 4-point border.
        defaults().setDouble("Corvanthe_readmodeal", 5.9);
        auto p = f.panel();
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(p->themeButtons()[i]->layer().borderWidth(), i == 5 ? 4 : 0) << i;
        }
        // Tapping index 0 reports style 1, the read theme then reads 1, and the border moves.
        f.ui.tapView(*p->themeButtons()[0]);
        EXPECT_EQ(f.host->reports, std::vector<std::string>{"themeButtonAction: 1"});
        EXPECT_EQ(E_CommonManager::Manager_getReadTheme(), 1);
        EXPECT_EQ(p->themeButtons()[0]->layer().borderWidth(), 4);
        EXPECT_EQ(p->themeButtons()[5]->layer().borderWidth(), 0);
    }
    {
        // At night no style is marked; a tap leaves night mode and marks the tapped one, but a
        // delegate that does not answer gets nothing and no number is stored.
        PanelFixture f;
        defaults().setString("NightModelKey", "ThemeName_Night");
        defaults().setDouble("Corvanthe_readmodeal", 3);
        auto p = f.panel();
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(p->themeButtons()[i]->layer().borderWidth(), 0) << i;
        }
        f.host->unanswered = {"themeButtonAction"};
        // Scrolling by 200 brings button 6, at content x 405 to 455, into view at 205 to 255
        // before it is tapped.
        p->scrollView()->setContentOffset({200, 0});
        f.ui.tapView(*p->themeButtons()[6]);
        EXPECT_EQ(defaults().stringForKey("NightModelKey"), "ThemeName_Normal");
        EXPECT_EQ(p->themeButtons()[6]->layer().borderWidth(), 4);
        EXPECT_TRUE(f.host->reports.empty());
        EXPECT_FALSE(defaults().objectForKey("saveTheme"));
    }
}

TEST(FontPanel, FontSizeAndTheOtherButtons) {
    struct Case {
        std::optional<std::uint64_t> stored;
        bool bigger;
        std::uint64_t after;
        const char* report;
    };
    // With no stored size the default 20 becomes 21 or 19; 11 made smaller and 56 made bigger stay
    // and send nothing; 12 made smaller reaches 11 and reports it.
    for (Case c : {Case{11, false, 11, nullptr}, Case{std::nullopt, true, 21, "fontSizeChanged: 21"},
                   Case{std::nullopt, false, 19, "fontSizeChanged: 19"}, Case{56, true, 56, nullptr},
                   Case{12, false, 11, "fontSizeChanged: 11"}}) {
        PanelFixture f;
        if (c.stored) {
            E_CommonManager::saveFontSize(*c.stored);
        }
        auto p = f.panel();
        // Sent without asking: a delegate that does not answer still gets the new size.
        f.host->unanswered = {"fontSizeChanged"};
        // Which button is tapped depends on bigger.
        f.ui.tapView(c.bigger ? *p->bigFontButton : *p->smallFontButton);
        EXPECT_EQ(E_CommonManager::fontSize(), c.after);
        EXPECT_EQ(f.host->reports,
                  c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }

    PanelFixture f;
    auto p = f.panel();
    // Auto-read and more report only while answered; once unanswered, the same taps send nothing.
    f.ui.tapView(*p->autoReadButton);
    f.ui.tapView(*p->moreButton);
    EXPECT_EQ(f.host->reports, (std::vector<std::string>{"openAutoRead", "moreButtonAction"}));
    f.host->reports.clear();
    f.host->unanswered = {"openAutoRead", "moreButtonAction"};
    f.ui.tapView(*p->autoReadButton);
    f.ui.tapView(*p->moreButton);
    EXPECT_TRUE(f.host->reports.empty());
}

TEST(FontPanel, Brightness) {
    // The slider stands at 1 − the stored dimming; a drag to the other end reports that end.
    struct Case {
        double stored;
        double towardsX;
        const char* report;
    };
    // A stored dimming of 0 puts the slider at 1, and a drag far left lands on the minimum 0.3; a
    // stored 0.7 puts it at 0.3, and a drag far right lands on 1; reports print two decimals.
    for (Case c : {Case{0.0, -40, "brightSlider: 0.30"}, Case{0.7, 400, "brightSlider: 1.00"}}) {
        PanelFixture f;
        defaults().setDouble("Corvanthe_Transoarency", c.stored);
        auto p = f.panel();
        EXPECT_NEAR(p->brightnessSlider->value(), 1 - c.stored, 1e-6);
        EXPECT_EQ(p->brightnessSlider->minimumValue(), 0.3f);
        EXPECT_EQ(p->brightnessSlider->maximumValue(), 1.0f);
        const gfx::Rect track = p->brightnessSlider->frame();
        // The drag starts on the thumb's centre, thumbRect being in the slider's coordinates and
        // so shifted by the track's x, then moves to towardsX in panel coordinates and lifts
        // there.
        auto drag = [&] {
            f.ui.touchDown(p->convertPointToView(
                {track.x() + p->brightnessSlider->thumbRect().midX(), track.midY()}, nullptr));
            f.ui.touchMove(p->convertPointToView({c.towardsX, track.midY()}, nullptr));
            f.ui.touchUp(p->convertPointToView({c.towardsX, track.midY()}, nullptr));
        };
        drag();
        ASSERT_FALSE(f.host->reports.empty());
        EXPECT_EQ(f.host->reports.back(), c.report);
        EXPECT_EQ(defaults().doubleForKey("Corvanthe_Transoarency"), c.stored) << "the panel stores nothing";

        f.host->reports.clear();
        f.host->unanswered = {"brightSlider"};
        // From 0.65 a drag still moves the slider, but with the call unanswered nothing is
        // reported.
        p->brightnessSlider->setValue(0.65f);
        drag();
        EXPECT_TRUE(f.host->reports.empty());
    }
}

TEST(Toast, WindowChoiceAndAnimation) {
    PanelFixture f;
    auto p = f.panel();
    // A hidden window in front, and a visible one only 40 points high: neither takes a toast
    // without a view; the key window takes it with one.
    auto front = std::make_shared<ui::Window>(gfx::Rect{0, 0, 375, 667});
    auto strip = std::make_shared<ui::Window>(gfx::Rect{0, 0, 375, 40});
    strip->setWindowLevel(ui::WindowLevelAlert);
    strip->setHidden(false);
    EXPECT_EQ(E_HUDView::getUnhiddenFrontWindowOfApplication(), &f.ui.window());
    EXPECT_EQ(E_HUDView::getWindow(), &f.ui.window());

    // Given a view, the toast goes on the app's window, 160 by 50 and centred on it, with a model
    // alpha of 0, so what shows comes only from its animation.
    auto toast = E_HUDView::showMsg("字体已到最大", p.get());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->superview(), &f.ui.window());
    EXPECT_EQ(toast->bounds(), (gfx::Rect{0, 0, 160, 50}));
    EXPECT_EQ(toast->center(), f.ui.window().center());
    EXPECT_EQ(toast->alpha(), 0);
    EXPECT_EQ(toast->backgroundColor(), gfx::Color(0, 0, 0, 0.8));
    EXPECT_EQ(toast->labelText->text(), "字体已到最大");
    EXPECT_EQ(toast->labelText->frame().y(), 18);

    struct Moment {
        double at, opacity, scale;
    };
    double now = 0;
    // It starts at 0.2 opacity and 1.2 scale, reaches 0.92 and 1.0 by 0.1 s, holds through 0.6 s,
    // and by 1.19 s is back to 1.2 scale at 0.1 opacity; 0.02 s later it has left its window.
    for (Moment m :
         {Moment{0, 0.2, 1.2}, Moment{0.1, 0.92, 1.0}, Moment{0.6, 0.92, 1.0}, Moment{1.19, 0.1, 1.2}}) {
        f.ui.advance(m.at - now);
        now = m.at;
        SCOPED_TRACE(m.at);
        EXPECT_NEAR(opacityOf(toast->layer()), m.opacity, 0.03);
        EXPECT_NEAR(scaleOf(toast->layer()), m.scale, 0.03);
    }
    f.ui.advance(0.02);
    EXPECT_FALSE(toast->superview()) << "the finished toast leaves its window";
    EXPECT_EQ(toast->alpha(), 0);

    // Without a view: the front-most visible window over 50 points; none, no toast.
    auto tall = std::make_shared<ui::Window>(gfx::Rect{0, 0, 200, 300});
    // At status-bar level and 300 points high, this window becomes the front-most visible one over
    // 50 points, so a toast without a view goes there.
    tall->setWindowLevel(ui::WindowLevelStatusBar);
    tall->setHidden(false);
    EXPECT_EQ(E_HUDView::getUnhiddenFrontWindowOfApplication(), tall.get());
    auto second = E_HUDView::showMsg("字体已到最小", nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->superview(), tall.get());
    // With it and the app window hidden, no window qualifies: strip is visible but only 40 high,
    // so showMsg returns nothing.
    tall->setHidden(true);
    f.ui.window().setHidden(true);
    EXPECT_FALSE(E_HUDView::showMsg("字体已到最小", nullptr));
    // The app window is made key and visible again for the tests that follow.
    f.ui.window().makeKeyAndVisible();
}

// Style 2 is stored, so the third circle should carry the marking border.
TEST(FontPanelPixels, StylesAndSwitch) {
    PanelFixture f;
    defaults().setDouble("Corvanthe_readmodeal", 2);
    auto p = f.panel();
    f.ui.advance(0.5);
    const gfx::ImagePtr shot = f.ui.screenshot();
    // The panel's top lies 240 above the 667-point foot.
    const double top = 667 - 240;
    const gfx::Color grey = Common::getColor("3b3b3b");
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {200, top + 52}), grey));
    const auto& styles = SearchReaderStyle::allStyles();
    const gfx::Color title = ThemeColor::colorNamed(std::nullopt, "Title");
    for (int i = 0; i < 5; ++i) {
        // The fill near the rim of the circle (clear of the "Aa"), and the border of the marked one.
        const gfx::Point centre{5 + 15 + 65.0 * i + 25, top + 164 + 10 + 25};
        const gfx::Color fill = UiDriver::pixelAt(shot, {centre.x, centre.y + 17});
        // Style 1 is drawn as a pattern, so only its opacity is checked.
        if (i == 1) {
            EXPECT_GT(fill.alpha, 0.9) << "the parchment pattern";
        } else {
            EXPECT_TRUE(UiDriver::near(fill, styles[i]->backgroundColor(), 0.03)) << i;
        }
        const gfx::Color rim = UiDriver::pixelAt(shot, {centre.x, centre.y + 23});
        EXPECT_EQ(UiDriver::near(rim, title, 0.05), i == 2) << i;
    }
    // The other four, scrolled into view.
    p->scrollView()->setContentOffset({250, 0});
    // Shifted by 250, styles 5 to 8 come into view at the same centres less 250; none of them is
    // marked.
    const gfx::ImagePtr scrolled = f.ui.screenshot();
    for (int i = 5; i < 9; ++i) {
        const gfx::Point centre{5 + 15 + 65.0 * i + 25 - 250, top + 164 + 10 + 25};
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(scrolled, {centre.x, centre.y + 17}),
                                   styles[i]->backgroundColor(), 0.03))
            << i;
        EXPECT_FALSE(UiDriver::near(UiDriver::pixelAt(scrolled, {centre.x, centre.y + 23}), title, 0.05))
            << i;
    }
    // The script switch's round border in grey: on its circle, not inside or outside it.
    const gfx::Point sw{375 - 60 + 20, top + 7 + 20};
    // The 40-point switch at x 315 is centred at 335, so 19.75 above centre falls on its round
    // border, while 12 across and 12 up, about 17 points out, is inside and shows the panel grey.
    EXPECT_TRUE(
        UiDriver::near(UiDriver::pixelAt(shot, {sw.x, sw.y - 19.75}), Common::getColor("969696"), 0.15));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {sw.x - 12, sw.y - 12}), grey));
}
