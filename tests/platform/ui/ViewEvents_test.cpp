// Hit testing, touches, target-action and gesture recognisers, driven as a person would.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

TEST(HitTest, SkipsHiddenDisabledAndTransparentViewsAndHonoursTransformsAndBoundsOrigin) {
    UiDriver ui;
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 300, 300});
    auto a = std::make_shared<View>(gfx::Rect{10, 10, 100, 100});
    // b is added after a, so where they overlap (50 to 110 in root) b is in front.
    auto b = std::make_shared<View>(gfx::Rect{50, 50, 100, 100});  // on top of a
    root->addSubview(a);
    root->addSubview(b);
    // (60, 60) lies in both views and the later subview wins; (20, 20) lies only in a.
    EXPECT_EQ(root->hitTest({60, 60}, nullptr), b.get());
    EXPECT_EQ(root->hitTest({20, 20}, nullptr), a.get());

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Each case first puts b back to shown, interactive and opaque and then applies one change, so
    // the changes never add up.
    for (const Case& c : {Case{"hidden", [&] { b->setHidden(true); }},
                          Case{"no interaction", [&] { b->setUserInteractionEnabled(false); }},
                          Case{"transparent", [&] { b->setAlpha(0.005); }}}) {
        b->setHidden(false);
        b->setUserInteractionEnabled(true);
        b->setAlpha(1);
        c.change();
        EXPECT_EQ(root->hitTest({60, 60}, nullptr), a.get()) << c.what;
    }
    // The last case left b at alpha 0.005.
    b->setAlpha(1);

    // A subview outside its superview's bounds is not hit, even when it is drawn.
    auto outside = std::make_shared<View>(gfx::Rect{90, 90, 50, 50});
    a->addSubview(outside);
    b->setHidden(true);
    // Root (105, 105) is a-local (95, 95): inside a and inside outside. Root (125, 125) is a-local
    // 115, past a's bounds, so outside is passed over even where it extends, and root takes the
    // point.
    EXPECT_EQ(root->hitTest({105, 105}, nullptr), outside.get());
    EXPECT_EQ(root->hitTest({125, 125}, nullptr), root.get());

    // Scrolled bounds shift what the subviews show; a scale transform grows the touchable area.
    a->setBounds({0, 40, 100, 100});
    // a-local = root point - frame origin + bounds origin: 20 - 10 + 40 = 50.
    EXPECT_EQ(a->convertPointFromView({20, 20}, root.get()).y, 50);
    auto scaled = std::make_shared<View>(gfx::Rect{200, 200, 20, 20});
    root->addSubview(scaled);
    // Scaled by 3 about its centre at 210, the touchable square becomes 180 to 240, so 185 hits it
    // and 175 misses.
    scaled->setTransform(gfx::AffineTransform::scaling(3, 3));
    EXPECT_EQ(root->hitTest({185, 185}, nullptr), scaled.get());
    EXPECT_EQ(root->hitTest({175, 175}, nullptr), root.get());
}

TEST(TargetAction, TapInsideFiresOnceAndDragOutsideDoesNot) {
    UiDriver ui;
    auto vc = std::make_shared<ViewController>();
    ui.show(vc);
    auto button = Button::withType(ButtonType::Custom, {100, 200, 120, 44});
    button->setTitle("确定");
    vc->view()->addSubview(button);
    int ups = 0, downs = 0;
    // The up-inside action is tied to this owner, and once the owner is reset it is skipped.
    auto owner = std::make_shared<int>(0);
    button->addAction([&](Control&) { ++ups; }, ControlEventTouchUpInside, owner);
    // The touch-down action has no owner. It counts the tap, the touchDown, the tapText tap and
    // the tap after the owner is reset, which makes 4; the tap on the disabled button is not
    // counted.
    button->addAction([&](Control&) { ++downs; }, ControlEventTouchDown);

    ui.tap({150, 220});
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_FALSE(button->isHighlighted());

    // Dragged far away before lifting: touch-up-outside, no action.
    ui.touchDown({150, 220});
    EXPECT_TRUE(button->isHighlighted());
    // Moving to y 500, far outside the 44-point button, clears the highlight; lifting there fires
    // no up-inside action.
    ui.touchMove({150, 500});
    EXPECT_FALSE(button->isHighlighted());
    ui.touchUp({150, 500});
    EXPECT_EQ(ups, 1);

    // The text finds the button; disabled buttons do nothing; a gone target is skipped.
    EXPECT_TRUE(ui.tapText("确定"));
    EXPECT_EQ(ups, 2);
    button->setEnabled(false);
    ui.tap({150, 220});
    EXPECT_EQ(ups, 2);
    button->setEnabled(true);
    owner.reset();
    ui.tap({150, 220});
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(downs, 4);
}

TEST(Gestures, ControlsKeepTheirTapsFromAnAncestorsTapRecognizer) {
    UiDriver ui;
    auto vc = std::make_shared<ViewController>();
    ui.show(vc);
    auto tap = std::make_shared<TapGestureRecognizer>();
    int taps = 0;
    // Expected with the state Recognized, and for the tap at (50, 400) with x 50 in the view's
    // coordinates.
    tap->addAction([&](GestureRecognizer& r) {
        ++taps;
        EXPECT_EQ(r.state(), GestureState::Recognized);
        EXPECT_NEAR(r.locationInView(vc->view().get()).x, 50, 1e-9);
    });
    vc->view()->addGestureRecognizer(tap);
    auto button = Button::withType(ButtonType::System, {200, 300, 100, 40});
    int pressed = 0;
    button->addAction([&](Control&) { ++pressed; }, ControlEventTouchUpInside);
    vc->view()->addSubview(button);

    ui.tap({50, 400});
    EXPECT_EQ(taps, 1);
    // The point lies inside the button (x 200 to 300, y 300 to 340): the button fires and the
    // ancestor's tap recognizer does not.
    ui.tap({250, 320});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(pressed, 1);
    // Moving too far is no tap.
    ui.swipe({50, 400}, {50, 460});
    EXPECT_EQ(taps, 1);
}

TEST(Gestures, SwipePanAndLongPressReportTheirStates) {
    UiDriver ui;
    auto vc = std::make_shared<ViewController>();
    ui.show(vc);
    const auto& view = vc->view();
    std::vector<std::string> log;
    auto left = std::make_shared<SwipeGestureRecognizer>();
    left->direction = SwipeDirectionLeft;
    left->addAction([&](GestureRecognizer&) { log.push_back("left"); });
    auto up = std::make_shared<SwipeGestureRecognizer>();
    up->direction = SwipeDirectionUp;
    up->addAction([&](GestureRecognizer&) { log.push_back("up"); });
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction([&](GestureRecognizer&) { log.push_back("tap"); });
    view->addGestureRecognizer(tap);
    view->addGestureRecognizer(left);
    view->addGestureRecognizer(up);

    // A 200-point leftward move with 10 points of drift fires only left, and the 300-point upward
    // move fires only up. The slow 4-second swipe fires nothing, not even the tap, so the log
    // holds exactly three entries.
    ui.swipe({300, 300}, {100, 310}, 0.2);
    ui.swipe({200, 500}, {200, 200}, 0.2);
    ui.tap({200, 300});
    // Too slow to be a swipe.
    ui.swipe({300, 300}, {100, 300}, 4.0);
    EXPECT_EQ(log, (std::vector<std::string>{"left", "up", "tap"}));

    // Removing all three leaves the pan alone on the view's touches.
    for (auto& r : std::vector<std::shared_ptr<GestureRecognizer>>{tap, left, up}) {
        view->removeGestureRecognizer(r.get());
    }
    auto pan = std::make_shared<PanGestureRecognizer>();
    std::vector<GestureState> states;
    gfx::Point lastTranslation;
    pan->addAction([&](GestureRecognizer& r) {
        states.push_back(r.state());
        // The cast holds because this action is added only to pan.
        lastTranslation = static_cast<PanGestureRecognizer&>(r).translationInView(view.get());
    });
    view->addGestureRecognizer(pan);
    ui.swipe({100, 300}, {180, 300}, 0.5);
    // At least three callbacks are expected: Began, one or more Changed, and Ended.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), GestureState::Began);
    EXPECT_EQ(states[1], GestureState::Changed);
    EXPECT_EQ(states.back(), GestureState::Ended);
    // The translation is the finger's whole way, 180 - 100 = 80.
    EXPECT_NEAR(lastTranslation.x, 80, 1e-9);
    view->removeGestureRecognizer(pan.get());

    auto press = std::make_shared<LongPressGestureRecognizer>();
    std::vector<GestureState> pressStates;
    press->addAction([&](GestureRecognizer& r) { pressStates.push_back(r.state()); });
    view->addGestureRecognizer(press);
    // A 0.3-second hold is too short to report anything. At 0.8 seconds the still finger yields
    // Began and Ended with no Changed.
    ui.longPress({100, 100}, 0.3);
    EXPECT_TRUE(pressStates.empty());
    ui.longPress({100, 100}, 0.8);
    EXPECT_EQ(pressStates, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));
}
