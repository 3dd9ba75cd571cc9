// Switches, segmented controls, text views, alerts and action sheets, driven by touches.
#include <gtest/gtest.h>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {
struct Screen : ::testing::Test {
    UiDriver ui;
    std::shared_ptr<ViewController> vc = std::make_shared<ViewController>();
    void SetUp() override { ui.show(vc); }
};
}  // namespace

TEST_F(Screen, SwitchFlipsOnTapOnlyAndDrawsItsOnTint) {
    auto sw = std::make_shared<Switch>(gfx::Rect{100, 100, 200, 200});
    EXPECT_EQ(sw->frame().size, (gfx::Size{Switch::kWidth, Switch::kHeight}));
    vc->view()->addSubview(sw);
    std::vector<bool> changes;
    sw->addAction([&](Control& c) { changes.push_back(static_cast<Switch&>(c).isOn()); },
                  ControlEventValueChanged);
    sw->setOn(true);
    EXPECT_TRUE(changes.empty());
    sw->setOnTintColor(gfx::Color::fromHex("4bc8b6"));
    ui.wait(0.5);
    auto shot = ui.screenshot();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {106, 115}), gfx::Color::fromHex("4bc8b6"), 0.03));
    ui.tapView(*sw);
    EXPECT_EQ(changes, std::vector<bool>{false});
    sw->setEnabled(false);
    ui.tapView(*sw);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(Screen, SegmentedControlSelectsByTapAndUsesTheTitleAttributesOfItsState) {
    auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"3小时", "6小时", "12小时"});
    seg->setFrame({20, 200, 300, 30});
    seg->setTintColor(gfx::Color(1, 0, 0));
    TextAttributes normal;
    normal.font = gfx::Font::systemFont(14);
    seg->setTitleTextAttributes(normal, ControlStateNormal);
    vc->view()->addSubview(seg);
    std::vector<int> picked;
    seg->addAction(
        [&](Control& c) { picked.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex()); },
        ControlEventValueChanged);
    seg->setSelectedSegmentIndex(0);
    EXPECT_TRUE(ui.tapText("12小时"));
    EXPECT_TRUE(ui.tapText("12小时"));  // the selected one again: nothing new
    seg->setEnabled(false, 1);
    EXPECT_TRUE(ui.tapText("6小时"));
    EXPECT_EQ(picked, std::vector<int>{2});
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    // The selected segment is filled with the tint.
    auto shot = ui.screenshot();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {300, 203}), gfx::Color(1, 0, 0), 0.05));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {40, 203}), gfx::Color::white(), 0.05));
    seg->setEnabled(false);
    EXPECT_TRUE(ui.tapText("3小时"));
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(Screen, EditableTextViewTakesTypingAfterATapAndReportsChanges) {
    struct Delegate : TextViewDelegate {
        int changes = 0;
        bool began = false, ended = false;
        void textViewDidBeginEditing(TextView&) override { began = true; }
        void textViewDidEndEditing(TextView&) override { ended = true; }
        void textViewDidChange(TextView&) override { ++changes; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto text = std::make_shared<TextView>(gfx::Rect{20, 100, 335, 200});
    text->setTextDelegate(delegate);
    vc->view()->addSubview(text);
    EXPECT_FALSE(ui.type("x"));
    ui.tapView(*text);
    EXPECT_TRUE(delegate->began);
    EXPECT_TRUE(ui.type("反馈：很好用😀"));
    ui.key("backspace");  // the emoji is two UTF-16 units, removed together
    EXPECT_EQ(text->text(), "反馈：很好用");
    EXPECT_EQ(delegate->changes, 2);
    vc->view()->endEditing(true);
    EXPECT_TRUE(delegate->ended);
    EXPECT_FALSE(ui.type("y"));
    // A read-only text view never takes the focus; long text scrolls.
    text->editable = false;
    std::string longText;
    for (int i = 0; i < 60; ++i)
        longText += "本软件提供的上述内容，仅供阅览者用于个人学习、研究或欣赏。";
    text->setText(longText);
    ui.pump();
    EXPECT_GT(text->contentSize().height, 200);
    ui.tapView(*text);
    EXPECT_FALSE(text->isFirstResponder());
}

TEST_F(Screen, AlertAndActionSheetIndexesAndDelegateOrder) {
    struct Delegate : AlertViewDelegate, ActionSheetDelegate {
        std::vector<std::string> log;
        void alertViewClickedButtonAtIndex(AlertView& a, int i) override {
            log.push_back("clicked " + std::to_string(i) + " tag " + std::to_string(a.tag()));
        }
        void alertViewWillDismissWithButtonIndex(AlertView&, int i) override {
            log.push_back("will " + std::to_string(i));
        }
        void alertViewDidDismissWithButtonIndex(AlertView&, int i) override {
            log.push_back("did " + std::to_string(i));
        }
        void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override {
            log.push_back("sheet " + std::to_string(i));
        }
        void actionSheetDidDismissWithButtonIndex(ActionSheet&, int i) override {
            log.push_back("sheet did " + std::to_string(i));
        }
    };
    auto delegate = std::make_shared<Delegate>();
    auto alert = std::make_shared<AlertView>("提示", "本章加载失败是否重试?", delegate, "返回",
                                             std::vector<std::string>{"刷新"});
    alert->setTag(100);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    alert->show();
    ui.wait(0.3);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
    // The dimmed screen takes touches: nothing behind reacts.
    EXPECT_TRUE(ui.tapText("刷新"));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"clicked 1 tag 100", "will 1"}));
    ui.wait(0.3);
    EXPECT_EQ(delegate->log.back(), "did 1");
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    auto sheet =
        std::make_shared<ActionSheet>("《书名》", delegate, "取消", "删除", std::vector<std::string>{"分享"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->showInView(vc->view().get());
    ui.wait(0.4);
    EXPECT_TRUE(ui.findText("《书名》").has_value());
    ui.tap({187, 100});  // outside the sheet: cancel
    ui.wait(0.4);
    EXPECT_EQ(delegate->log.back(), "sheet did 2");
    EXPECT_FALSE(sheet->isVisible());
}
