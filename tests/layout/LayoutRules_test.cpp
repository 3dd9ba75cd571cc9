// The layout check's rules on views made to break one rule each, and on a tidy screen that breaks
// none: what the check over every screen relies on to see a fault.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

namespace {

std::shared_ptr<ui::Label> label(const std::string& text, const gfx::Rect& frame) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(gfx::Font::systemFont(15));
    return l;
}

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
             root.addSubview(label("书名", {20, 100, 100, 24}));
             root.addSubview(label("作者", {20, 130, 100, 24}));
             auto button = ui::Button::withType(ui::ButtonType::System, {20, 170, 120, 44});
             button->setTitle("缓存全本");
             root.addSubview(button);
         }},
        {"a title elided", layout_check::kCut,
         [](ui::View& root) {
             root.addSubview(label("自动阅读和更多设置", {20, 100, 40, 24}));
         }},
        {"a label cut by its clipping superview", layout_check::kCut,
         [](ui::View& root) {
             auto box = std::make_shared<ui::View>(gfx::Rect{20, 100, 30, 30});
             box->setClipsToBounds(true);
             box->addSubview(label("更多设置", {0, 0, 80, 24}));
             root.addSubview(box);
         }},
        {"a line taller than its label", layout_check::kOutside,
         [](ui::View& root) {
             root.addSubview(label("简介", {20, 100, 120, 8}));
         }},
        {"two texts over each other", layout_check::kOverlap,
         [](ui::View& root) {
             root.addSubview(label("书籍目录 共20个章节", {20, 100, 200, 24}));
             root.addSubview(label("返回", {30, 100, 60, 24}));
         }},
        {"a title running into another", layout_check::kOverlap,
         [](ui::View& root) {
             root.addSubview(label("图书详情", {10, 100, 62, 24}));
             root.addSubview(label("书籍目录", {75, 100, 62, 24}));
         }},
        {"a button laid over another", layout_check::kHit,
         [](ui::View& root) {
             auto back = ui::Button::withType(ui::ButtonType::System, {10, 100, 60, 44});
             back->setTitle("返回");
             root.addSubview(back);
             auto edit = ui::Button::withType(ui::ButtonType::Custom, {0, 100, 90, 44});
             root.addSubview(edit);
         }},
        {"white on white", layout_check::kContrast,
         [](ui::View& root) {
             auto segments = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"男生", "女生"});
             segments->setFrame({20, 100, 200, 30});
             segments->setTintColor(gfx::Color::white());
             segments->setSelectedSegmentIndex(0);
             root.addSubview(segments);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiDriver ui("phone");
        auto controller = std::make_shared<ui::ViewController>();
        controller->view()->setBackgroundColor(gfx::Color::white());
        c.build(*controller->view());
        ui.show(controller);
        const auto findings = layout_check::check(ui.screenshot(1.0), {});
        std::string seen;
        for (const auto& f : findings) {
            seen += f.rule + ": " + f.view + " — " + f.detail + "\n";
        }
        if (!c.rule) {
            EXPECT_TRUE(findings.empty()) << seen;
            continue;
        }
        ASSERT_FALSE(findings.empty());
        for (const auto& f : findings) {
            EXPECT_EQ(f.rule, c.rule) << seen;
        }
    }
}

// An allowance exempts the view it names from its rule, and only that view.
TEST(LayoutRules, AnAllowanceExemptsOnlyItsView) {
    UiDriver ui("phone");
    auto controller = std::make_shared<ui::ViewController>();
    controller->view()->setBackgroundColor(gfx::Color::white());
    auto longName = label("一个很长很长很长的书名", {20, 100, 60, 24});
    controller->view()->addSubview(longName);
    controller->view()->addSubview(label("另一个很长很长的书名", {20, 140, 60, 24}));
    ui.show(controller);
    const ui::View* allowed = longName.get();
    const std::vector<layout_check::Allowance> allowances = {
        {layout_check::kCut, "a book name is cut to its cell by design",
         [allowed](const ui::View& view, const std::string&) { return &view == allowed; }},
    };
    const auto findings = layout_check::check(ui.screenshot(1.0), allowances);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].text, "另一个很长很长的书名");
}
