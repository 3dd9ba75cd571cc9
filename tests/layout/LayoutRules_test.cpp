// The layout check's rules on views made to break one rule each, and on a tidy screen that breaks
// none: what the check over every screen relies on to see a fault.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

namespace {

// Every label the cases make uses the 15-point system font, so whether a text fits depends only on
// the text and the frame passed.
std::shared_ptr<ui::Label> label(const std::string& text, const gfx::Rect& frame) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(gfx::Font::systemFont(15));
    return l;
}

// One line per finding, rule: view — detail, for the messages of failed expectations.
std::string listed(const std::vector<layout_check::Finding>& findings) {
    std::string seen;
    for (const auto& f : findings) {
        seen += f.rule + ": " + f.view + " — " + f.detail + "\n";
    }
    return seen;
}

// A bar whose title leaves the back button room for nothing but its chevron.
std::shared_ptr<ui::NavigationBar> barWithTheChevronAlone() {
    // The items outlive the bar, which only points at them.
    static ui::NavigationItem detail;
    // Both items are static, so the two cases calling this share them; their titles are set again
    // on each call.
    static ui::NavigationItem catalogue;
    detail.setTitle("图书详情");
    catalogue.setTitle("书籍目录 共3000个章节 共300个章节");
    auto bar = std::make_shared<ui::NavigationBar>(gfx::Rect{0, 20, 375, 44});
    // catalogue, the last item, is the top one, and its long title leaves the back button, for
    // detail, no room for its text.
    bar->setItems({&detail, &catalogue});
    bar->layoutIfNeeded();
    // A precondition of the cases using this bar: the back button shows no title, only its
    // chevron.
    EXPECT_EQ(bar->backButton()->currentTitle(), "");
    return bar;
}

// One screen built to break at most one rule.
struct Case {
    const char* what;
    // The rule the views break; nullptr: none.
    const char* rule;
    std::function<void(ui::View& root)> build;
};

}  // namespace

TEST(LayoutRules, EachRuleSeesItsFaultAndATidyScreenPasses) {
    const Case cases[] = {
        {"a tidy screen", nullptr,
         [](ui::View& root) {
             // Frames 20..120 × 100..124 and 130..154, and a button at 170..214: no two meet, each
             // text fits.
             root.addSubview(label("书名", {20, 100, 100, 24}));
             root.addSubview(label("作者", {20, 130, 100, 24}));
             auto button = ui::Button::withType(ui::ButtonType::System, {20, 170, 120, 44});
             button->setTitle("缓存全本");
             root.addSubview(button);
         }},
        {"a title elided", layout_check::kCut,
         [](ui::View& root) {
             // Nine 15-point characters in a 40-point width cannot fit, so the label elides.
             root.addSubview(label("自动阅读和更多设置", {20, 100, 40, 24}));
         }},
        {"a label cut by its clipping superview", layout_check::kCut,
         [](ui::View& root) {
             // A clipping 30 × 30 box holding an 80-point-wide label cuts the label's text at the
             // box's edge.
             auto box = std::make_shared<ui::View>(gfx::Rect{20, 100, 30, 30});
             box->setClipsToBounds(true);
             box->addSubview(label("更多设置", {0, 0, 80, 24}));
             root.addSubview(box);
         }},
        {"a line taller than its label", layout_check::kOutside,
         [](ui::View& root) {
             // An 8-point-tall frame for a 15-point line: the line inks outside its label.
             root.addSubview(label("简介", {20, 100, 120, 8}));
         }},
        {"two texts over each other", layout_check::kOverlap,
         [](ui::View& root) {
             // The second label's frame, x 30..90, lies inside the first's, x 20..220, on the same
             // line.
             root.addSubview(label("书籍目录 共20个章节", {20, 100, 200, 24}));
             root.addSubview(label("返回", {30, 100, 60, 24}));
         }},
        {"a title running into another", layout_check::kOverlap,
         [](ui::View& root) {
             // The frames are 3 points apart: x 10..72 and 75..137 on the same line.
             root.addSubview(label("图书详情", {10, 100, 62, 24}));
             root.addSubview(label("书籍目录", {75, 100, 62, 24}));
         }},
        {"a button laid over another", layout_check::kHit,
         [](ui::View& root) {
             // The custom button, x 0..90, is added after the back button, x 10..70, and covers it
             // whole, so a tap at the back button's middle reaches it instead.
             auto back = ui::Button::withType(ui::ButtonType::System, {10, 100, 60, 44});
             back->setTitle("返回");
             root.addSubview(back);
             auto edit = ui::Button::withType(ui::ButtonType::Custom, {0, 100, 90, 44});
             root.addSubview(edit);
         }},
        {"a back button showing its chevron alone", nullptr,
         [](ui::View& root) { root.addSubview(barWithTheChevronAlone()); }},
        {"a back button whose taps a view beside it takes", layout_check::kHit,
         [](ui::View& root) {
             root.addSubview(barWithTheChevronAlone());
             // A plain view added after the bar covers x 30..90 of the bar's height, taking taps
             // there.
             root.addSubview(std::make_shared<ui::View>(gfx::Rect{30, 20, 60, 44}));
         }},
        {"white on white", layout_check::kContrast,
         [](ui::View& root) {
             // Both segments tinted white on the controller's white background.
             auto segments = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"男生", "女生"});
             segments->setFrame({20, 100, 200, 30});
             segments->setTintColor(gfx::Color::white());
             segments->setSelectedSegmentIndex(0);
             root.addSubview(segments);
         }},
        {"a white back chevron on a light bar", layout_check::kContrast,
         [](ui::View& root) {
             // The items outlive the bar, which only points at them.
             static ui::NavigationItem list;
             static ui::NavigationItem entry;
             auto bar = std::make_shared<ui::NavigationBar>(gfx::Rect{0, 20, 375, 44});
             // A white tint on a 0.965 grey bar: the two colours as set are about 1.08 : 1, under
             // the 1.5 minimum.
             bar->setBarTintColor(gfx::Color(0.965, 0.965, 0.965, 1));
             bar->setTintColor(gfx::Color::white());
             entry.setTitle("书签");
             bar->setItems({&list, &entry});
             root.addSubview(bar);
         }},
        {"a button under a clear view that takes its taps", layout_check::kHit,
         [](ui::View& root) {
             auto button = ui::Button::withType(ui::ButtonType::System, {20, 100, 120, 44});
             button->setTitle("开始阅读");
             root.addSubview(button);
             // A clear view added after the button, 0..200 × 90..160, covers all of the button's
             // 20..140 × 100..144.
             root.addSubview(std::make_shared<ui::View>(gfx::Rect{0, 90, 200, 70}));
         }},
        {"a button under a picture that takes its taps", layout_check::kHit,
         [](ui::View& root) {
             auto button = ui::Button::withType(ui::ButtonType::System, {20, 100, 120, 44});
             button->setTitle("开始阅读");
             root.addSubview(button);
             auto picture = std::make_shared<ui::ImageView>(gfx::Image::withColor(gfx::Color::black()));
             // The picture, 60..90 × 105..135, holds the button's middle (80, 122), and takes taps
             // only because user interaction is turned on for it.
             picture->setFrame({60, 105, 30, 30});
             picture->setUserInteractionEnabled(true);
             root.addSubview(picture);
         }},
        {"a text view's lines over a label", layout_check::kOverlap,
         [](ui::View& root) {
             auto text = std::make_shared<ui::TextView>(gfx::Rect{20, 100, 300, 120});
             text->setText("萧炎轻轻踏上了归途。");
             text->setFont(gfx::Font::systemFont(18));
             root.addSubview(text);
             // The label, added after the text view, sits over the text view's first line.
             root.addSubview(label("第1章 风雨长街", {40, 100, 200, 30}));
         }},
    };
    // Each case gets a fresh driver and controller with a white background, so no case sees
    // another's views.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiDriver ui("phone");
        auto controller = std::make_shared<ui::ViewController>();
        controller->view()->setBackgroundColor(gfx::Color::white());
        c.build(*controller->view());
        ui.show(controller);
        // No allowances and no memory: each rule is checked bare on one frame.
        const auto findings = layout_check::check(ui.screenshot(1.0), {});
        const std::string seen = listed(findings);
        // A case with no rule must give no findings at all.
        if (!c.rule) {
            EXPECT_TRUE(findings.empty()) << seen;
            continue;
        }
        // ASSERT returns from the whole test, so cases after a rule that saw nothing are not run.
        ASSERT_FALSE(findings.empty());
        for (const auto& f : findings) {
            // Each finding must be the case's rule: a case that also breaks another rule fails.
            EXPECT_EQ(f.rule, c.rule) << seen;
        }
    }
}

// An allowance exempts the view it names from its rule, and only that view.
TEST(LayoutRules, AnAllowanceExemptsOnlyItsView) {
    UiDriver ui("phone");
    auto controller = std::make_shared<ui::ViewController>();
    controller->view()->setBackgroundColor(gfx::Color::white());
    // Both names are too long for 60 points, so both labels are cut; only the first is allowed.
    auto longName = label("一个很长很长很长的书名", {20, 100, 60, 24});
    controller->view()->addSubview(longName);
    controller->view()->addSubview(label("另一个很长很长的书名", {20, 140, 60, 24}));
    ui.show(controller);
    // The allowance matches by address; longName keeps the view alive through the check.
    const ui::View* allowed = longName.get();
    const std::vector<layout_check::Allowance> allowances = {
        {layout_check::kCut, "a book name is cut to its cell by design",
         [allowed](const ui::View& view, const std::string&) { return &view == allowed; }},
    };
    const auto findings = layout_check::check(ui.screenshot(1.0), allowances);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].text, "另一个很长很长的书名");
}

// The status bar's texts are held to the contrast rule like any other: light on a light screen is
// a finding, dark on it is not.
TEST(LayoutRules, TheStatusBarReadsOnWhatIsUnderIt) {
    // Default draws the status bar's texts dark, LightContent light, on the same light background.
    for (ui::StatusBarStyle style : {ui::StatusBarStyle::Default, ui::StatusBarStyle::LightContent}) {
        const bool light = style == ui::StatusBarStyle::LightContent;
        SCOPED_TRACE(light ? "light" : "dark");
        UiDriver ui("phone");
        auto controller = std::make_shared<ui::ViewController>();
        controller->view()->setBackgroundColor(gfx::Color(0.93, 0.89, 0.77, 1));
        ui.show(controller);
        // The style is set after the screen is shown and put back to Default before the
        // assertions, so an ASSERT that stops the test does not leave it light.
        ui::Application::shared().setStatusBarStyle(style);
        const auto findings = layout_check::check(ui.screenshot(1.0), {});
        ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
        if (!light) {
            EXPECT_TRUE(findings.empty()) << listed(findings);
            continue;
        }
        // The light style's two status bar texts each give one contrast finding.
        ASSERT_EQ(findings.size(), 2u) << listed(findings);
        for (const auto& f : findings) {
            EXPECT_EQ(f.rule, layout_check::kContrast);
            EXPECT_NE(f.view.find("status bar"), std::string::npos) << f.view;
        }
    }
}

// A page turned by a transition whose old image is a copy of the whole frame carries along the
// status bar and a panel laid over the page: both are then drawn twice. An old image of the page
// alone carries nothing but the page.
TEST(LayoutRules, ATurnDrawsTwiceWhatItsOldImageCarriesFromAboveThePage) {
    const struct {
        const char* what;
        bool panel;
        bool pageAlone;
        size_t twice;  // texts drawn twice: the status bar's two, and the panel's one
    } cases[] = {
        {"the frame's copy, no panel", false, false, 2},
        {"the frame's copy, with a panel", true, false, 3},
        {"the page alone, with a panel", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiDriver ui("phone");
        auto controller = std::make_shared<ui::ViewController>();
        controller->view()->setBackgroundColor(gfx::Color::white());
        const gfx::Rect screen = controller->view()->bounds();
        // The page fills the screen, under the panel when there is one.
        auto page = std::make_shared<ui::View>(screen);
        page->setBackgroundColor(gfx::Color(0.93, 0.89, 0.77, 1));
        page->addSubview(label("萧炎轻轻踏上了归途。", {20, 100, 300, 30}));
        controller->view()->addSubview(page);
        if (c.panel) {
            // The panel's 120-point height along the bottom of the screen, with one white text.
            auto panel = std::make_shared<ui::View>(gfx::Rect{0, screen.height() - 120, screen.width(), 120});
            panel->setBackgroundColor(gfx::Color(0.2, 0.2, 0.2, 1));
            auto more = label("更多设置", {250, 5, 100, 30});
            more->setTextColor(gfx::Color::white());
            panel->addSubview(more);
            controller->view()->addSubview(panel);
        }
        ui.show(controller);
        // The panel leaves as the turn begins, uncovering what the old image shows of it.
        std::shared_ptr<ui::View> panel = c.panel ? controller->view()->subviews().back() : nullptr;
        layout_check::Memory memory;
        // The first check, through the memory, finds nothing and records the texts a transition's
        // old image will be matched against.
        EXPECT_TRUE(layout_check::check(ui.screenshot(1.0), {}, &memory).empty());
        auto turn = ui::Transition::make(ui::TransitionType::Push, ui::TransitionSubtype::FromRight);
        // A 1 s linear turn, so the wait of 0.1 s below catches it a tenth of the way through.
        turn->duration = 1;
        turn->timingFunction = ui::MediaTimingFunction::named(ui::MediaTimingFunction::Name::Linear);
        if (c.pageAlone) {
            // With the page alone rendered as the old image, neither the panel nor the status bar
            // is in it.
            turn->m_fromImage = ui::Renderer::renderToImage(*page, 1);
        }
        page->layer().addAnimation(turn, "turn");
        if (panel) {
            // Moved down by its own height, off the screen, uncovering the old image's copy of it.
            panel->setFrame(panel->frame().offsetBy(0, 120));
        }
        ui.wait(0.1);
        // Checked as moving, so the hit rule does not apply to this frame.
        const auto findings = layout_check::check(ui.screenshot(1.0), {}, &memory, true);
        size_t twice = 0;
        for (const auto& f : findings) {
            twice += f.rule == layout_check::kTwice ? 1 : 0;
        }
        EXPECT_EQ(twice, c.twice) << listed(findings);
        // Every finding must be a twice finding: the turn breaks no other rule.
        EXPECT_EQ(findings.size(), twice) << listed(findings);
    }
}
