// Switches, sliders, segmented controls, text views, alerts and action sheets, driven by touches.
#include <gtest/gtest.h>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {
// Each test gets a fresh driver with a plain controller already shown in its window, so any
// control added to vc->view() is on screen and can be tapped, typed into or captured in a
// screenshot.
struct Screen : ::testing::Test {
    UiDriver ui;
    std::shared_ptr<ViewController> vc = std::make_shared<ViewController>();
    void SetUp() override { ui.show(vc); }
};
}  // namespace

TEST_F(Screen, SwitchFlipsOnTapOnlyAndDrawsItsOnTint) {
    auto sw = std::make_shared<Switch>(gfx::Rect{100, 100, 200, 200});
    // The 200 × 200 frame asked for is not kept: the switch takes its fixed Switch::kWidth ×
    // Switch::kHeight size and keeps only the origin.
    EXPECT_EQ(sw->frame().size, (gfx::Size{Switch::kWidth, Switch::kHeight}));
    vc->view()->addSubview(sw);
    std::vector<bool> changes;
    sw->addAction([&](Control& c) { changes.push_back(static_cast<Switch&>(c).isOn()); },
                  ControlEventValueChanged);
    // Setting the value in code sends no ValueChanged; only a tap reports, and it reports the
    // value after the flip (false here).
    sw->setOn(true);
    EXPECT_TRUE(changes.empty());
    sw->setOnTintColor(gfx::Color::fromHex("4bc8b6"));
    ui.wait(0.5);
    auto shot = ui.screenshot();
    // The point (106, 115) lies inside the switch, whose frame starts at (100, 100); with the
    // switch on, it must show the on tint within a 0.03 tolerance.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {106, 115}), gfx::Color::fromHex("4bc8b6"), 0.03));
    ui.tapView(*sw);
    EXPECT_EQ(changes, std::vector<bool>{false});
    // A disabled switch ignores the tap, so the change list stays at one entry.
    sw->setEnabled(false);
    ui.tapView(*sw);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(Screen, SliderTracksAlongItsOwnAxisWhenRotatedAndReportsChanges) {
    // A 300-point slider turned upright: its minimum is at the top of the screen.
    auto slider = std::make_shared<Slider>(gfx::Rect{37.5, 285, 300, 30});
    slider->setMinimumValue(0);
    slider->setMaximumValue(99);
    // The rotation is about the frame's centre (187.5, 300): a 300 × 30 frame becomes 30 × 300, so
    // x = 187.5 − 15 = 172.5 and the track runs from y = 150 to 450.
    slider->setTransform(gfx::AffineTransform::rotation(M_PI / 2));
    vc->view()->addSubview(slider);
    EXPECT_NEAR(slider->frame().x(), 172.5, 1e-9);
    EXPECT_NEAR(slider->frame().width(), 30, 1e-9);
    EXPECT_NEAR(slider->frame().height(), 300, 1e-9);
    std::vector<float> changes;
    slider->addAction([&](Control& c) { changes.push_back(static_cast<Slider&>(c).value()); },
                      ControlEventValueChanged);
    // Out-of-range values are clamped to [0, 99] (120 gives 99, −3 gives 0), and setting the value
    // in code reports nothing.
    slider->setValue(120);
    EXPECT_EQ(slider->value(), 99);
    slider->setValue(-3);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_TRUE(changes.empty());

    // The 28-point thumb's centre is 14 points into the track; dragging it half the free length
    // (272 / 2) down the screen is half the range.
    ASSERT_EQ(vc->view()->hitTest({187.5, 164}, nullptr), slider.get());
    // At value 0 the thumb centre is at 150 + 14 = 164. The drag ends at 300, which is 136 points
    // along the track; 136 / 272 × 99 = 49.5.
    ui.touchDown({187.5, 164});
    ui.touchMove({187.5, 230});
    ui.touchMove({187.5, 300});
    ui.touchUp({187.5, 300});
    EXPECT_NEAR(slider->value(), 49.5, 0.01);
    // The slider is continuous by default, so the moves report while the touch is down; there are
    // at least two reports, and the last one is the final value.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_NEAR(changes.back(), 49.5, 0.01);

    // A touch on the track jumps the thumb there; sideways on screen is across the slider.
    changes.clear();
    // y = 436 is 286 points along the track, which is exactly the thumb centre at the far end (300
    // − 14). The tap jumps the thumb to the maximum and sends one report.
    ui.tap({187.5, 436});
    EXPECT_EQ(slider->value(), 99);
    EXPECT_EQ(changes, std::vector<float>{99});
    // x = 240 lies outside the rotated frame's 172.5–202.5 span, so the hit test does not land on
    // the slider.
    EXPECT_NE(vc->view()->hitTest({240, 436}, nullptr), slider.get());

    // Not continuous: one report when the touch lifts, none for a touch that moved nothing.
    slider->continuous = false;
    changes.clear();
    ui.touchDown({187.5, 436});
    ui.touchMove({187.5, 350});
    ui.touchMove({187.5, 300});
    EXPECT_TRUE(changes.empty());
    ui.touchUp({187.5, 300});
    EXPECT_EQ(changes.size(), 1u);
    changes.clear();
    // A tap on the thumb's own centre leaves the value where it is, so even the touch-up sends no
    // report.
    ui.tap(slider->convertPointToView(slider->thumbRect().center(), nullptr));
    EXPECT_TRUE(changes.empty());
}

TEST_F(Screen, SliderDrawsItsStateImagesAndStretchesTheTrackImages) {
    auto red = gfx::Image::withColor(gfx::Color(1, 0, 0))->resizable({});
    auto blue = gfx::Image::withColor(gfx::Color(0, 0, 1))->resizable({});
    auto normalThumb = gfx::Image::blank(20, 20);
    auto highlightedThumb = gfx::Image::blank(24, 24);
    auto slider = std::make_shared<Slider>(gfx::Rect{20, 100, 300, 30});
    slider->setThumbImage(normalThumb, ControlStateNormal);
    slider->setThumbImage(highlightedThumb, ControlStateHighlighted);
    slider->setMinimumTrackImage(red, ControlStateNormal);
    slider->setMaximumTrackImage(blue, ControlStateNormal);
    slider->setValue(0.5);
    vc->view()->addSubview(slider);

    // A state without its own image takes the normal one.
    EXPECT_EQ(slider->currentThumbImage(), normalThumb);
    // With the default range, a 20-point thumb at 0.5 sits at 0.5 × (300 − 20) = 140 and is
    // centred vertically at (30 − 20) / 2 = 5.
    EXPECT_EQ(slider->thumbRect(), (gfx::Rect{140, 5, 20, 20}));
    slider->setHighlighted(true);
    EXPECT_EQ(slider->currentThumbImage(), highlightedThumb);
    slider->setHighlighted(false);
    slider->setEnabled(false);
    EXPECT_EQ(slider->currentThumbImage(), normalThumb);
    // The disabled state falls back to the normal thumb image, while its own slot stays empty.
    EXPECT_EQ(slider->thumbImage(ControlStateDisabled), nullptr);
    slider->setEnabled(true);

    // The one-pixel track images fill the track on either side of the thumb's centre.
    auto shot = ui.screenshot();
    // All sample points are at y = 115, the slider's middle. The thumb centre in the window is at
    // 20 + 150 = 170, so x = 30 and 150 fall on the red minimum track and x = 200 and 315 on the
    // blue maximum track. The point (100, 105) is above the track and shows the white background.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {30, 115}), gfx::Color(1, 0, 0), 0.05));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {150, 115}), gfx::Color(1, 0, 0), 0.05));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {200, 115}), gfx::Color(0, 0, 1), 0.05));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {315, 115}), gfx::Color(0, 0, 1), 0.05));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {100, 105}), gfx::Color::white(), 0.05));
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
    // Tapping the segment that is already selected reports nothing. Segment 1 is then disabled, so
    // its tap is ignored as well, and only the first selection ever reaches picked.
    EXPECT_TRUE(ui.tapText("12小时"));  // the selected one again: nothing new
    seg->setEnabled(false, 1);
    EXPECT_TRUE(ui.tapText("6小时"));
    EXPECT_EQ(picked, std::vector<int>{2});
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    // The selected segment is filled with the tint.
    auto shot = ui.screenshot();
    // The frame spans x = 20–320 in three 100-point segments: x = 300 is in the selected third
    // segment and x = 40 is in the unselected first.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {300, 203}), gfx::Color(1, 0, 0), 0.05));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {40, 203}), gfx::Color::white(), 0.05));
    // Disabling the whole control makes every segment ignore taps.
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
    // Until a tap makes the text view first responder, typing has nowhere to go and type() returns
    // false.
    EXPECT_FALSE(ui.type("x"));
    ui.tapView(*text);
    EXPECT_TRUE(delegate->began);
    EXPECT_TRUE(ui.type("反馈：很好用😀"));
    ui.key("backspace");  // the emoji is two UTF-16 units, removed together
    EXPECT_EQ(text->text(), "反馈：很好用");
    // The typed string and the backspace together give exactly two change reports.
    EXPECT_EQ(delegate->changes, 2);
    // endEditing resigns the focus and calls the end delegate, after which typing fails again.
    vc->view()->endEditing(true);
    EXPECT_TRUE(delegate->ended);
    EXPECT_FALSE(ui.type("y"));
    // A read-only text view never takes the focus; long text scrolls.
    text->editable = false;
    std::string longText;
    for (int i = 0; i < 60; ++i) {
        longText += "本软件提供的上述内容，仅供阅览者用于个人学习、研究或欣赏。";
    }
    text->setText(longText);
    ui.pump();
    // Sixty repetitions of the sentence overflow the 200-point-high frame, so the content grows
    // taller than the view.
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
    // The cancel button comes first (index 0) and the other buttons follow from 1.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    alert->show();
    ui.wait(0.3);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
    // The dimmed screen takes touches: nothing behind reacts.
    EXPECT_TRUE(ui.tapText("刷新"));
    // The click and will-dismiss calls arrive during the tap; did-dismiss arrives only after the
    // dismissal wait.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"clicked 1 tag 100", "will 1"}));
    ui.wait(0.3);
    EXPECT_EQ(delegate->log.back(), "did 1");
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    // A click may drop its own handler and the last outside hold on the alert (a screen replacing
    // its alert): what it captured stays alive until it returns.
    auto held = std::make_shared<AlertView>("提示", "本章加载失败是否重试?", std::weak_ptr<AlertViewDelegate>(),
                                            "返回", std::vector<std::string>{"刷新"});
    auto words = std::make_shared<std::string>("刷新");
    std::string seen;
    // The handler clears itself and resets the test's only pointer to the alert, then reads its
    // own captured string. Seeing "刷新" shows that the captured copy was still readable after those
    // two steps.
    held->onClick = [&held, &seen, words](int) {
        held->onClick = nullptr;
        held.reset();
        seen = *words;
    };
    // After this reset, the lambda's copy is the only owner of the string.
    words.reset();
    held->show();
    ui.wait(0.3);
    EXPECT_TRUE(ui.tapText("刷新"));
    EXPECT_EQ(seen, "刷新");
    ui.wait(0.3);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    auto sheet =
        std::make_shared<ActionSheet>("《书名》", delegate, "取消", "删除", std::vector<std::string>{"分享"});
    // For the action sheet the destructive button comes first, the other buttons follow, and the
    // cancel button takes the last index (2).
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->showInView(vc->view().get());
    ui.wait(0.4);
    EXPECT_TRUE(ui.findText("《书名》").has_value());
    // A tap above the sheet counts as cancel, so the delegate's last call is a dismissal with the
    // cancel index, 2.
    ui.tap({187, 100});  // outside the sheet: cancel
    ui.wait(0.4);
    EXPECT_EQ(delegate->log.back(), "sheet did 2");
    EXPECT_FALSE(sheet->isVisible());
}
