// Animations run on the run loop's clock: model values change at once, the renderer shows the
// animation in between, completions run when it ends.
#include <gtest/gtest.h>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {
double presentedY(const View& v) {
    return std::get<gfx::Point>(v.layer().presentationValue("position")).y - v.bounds().height() / 2;
}
}  // namespace

TEST(ViewAnimation, ModelAtOncePresentationOverTimeCompletionAtTheEnd) {
    UiDriver ui;
    auto bar = std::make_shared<View>(gfx::Rect{0, -64, 375, 64});
    bool done = false, finished = false;
    View::animate(
        0.38,
        [&] {
            bar->setFrame({0, 0, 375, 64});
        },
        [&](bool f) {
            done = true;
            finished = f;
        });
    EXPECT_EQ(bar->frame().y(), 0);
    EXPECT_NEAR(presentedY(*bar), -64, 1e-6);
    ui.advance(0.19);
    EXPECT_FALSE(done);
    double mid = presentedY(*bar);
    EXPECT_GT(mid, -64);
    EXPECT_LT(mid, 0);
    ui.advance(0.2);
    EXPECT_TRUE(done);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(bar->layer().hasAnimations());
    EXPECT_EQ(presentedY(*bar), 0);

    // Nothing changed: the completion still comes, on a later turn.
    bool empty = false;
    View::animate(
        0.3, [] {}, [&](bool) { empty = true; });
    EXPECT_FALSE(empty);
    ui.pump();
    EXPECT_TRUE(empty);

    // A delay keeps the old value on screen; a second animation of the same key cuts the first.
    bool first = true, firstFinished = true;
    View::animate(
        0.4, 0.2, AnimationCurveEaseIn, [&] { bar->setAlpha(0); },
        [&](bool f) {
            first = false;
            firstFinished = f;
        });
    ui.advance(0.1);
    EXPECT_NEAR(std::get<double>(bar->layer().presentationValue("opacity")), 1.0, 1e-6);
    View::animate(0.2, [&] { bar->setAlpha(0.5); });
    ui.pump();
    EXPECT_FALSE(first);
    EXPECT_FALSE(firstFinished);
    EXPECT_EQ(bar->alpha(), 0.5);
}

TEST(LayerAnimation, KeyframeGroupRunsOnTheClockAndReportsToItsDelegate) {
    UiDriver ui;
    auto hud = std::make_shared<View>(gfx::Rect{0, 0, 100, 100});
    struct Delegate : AnimationDelegate {
        int started = 0, stopped = 0;
        bool finished = false;
        void animationDidStart(Animation&) override { ++started; }
        void animationDidStop(Animation&, bool f) override {
            ++stopped;
            finished = f;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    auto opacity = KeyframeAnimation::make("opacity");
    opacity->values = {0.0, 1.0, 1.0, 0.0};
    opacity->keyTimes = {0, 0.2, 0.8, 1};
    opacity->duration = 1.2;
    auto scale = KeyframeAnimation::make("transform.scale");
    scale->values = {0.5, 1.0};
    scale->keyTimes = {0, 0.2};
    scale->duration = 1.2;
    scale->fillMode = FillMode::Forwards;
    auto group = AnimationGroup::make();
    group->animations = {opacity, scale};
    group->duration = 1.2;
    group->fillMode = FillMode::Forwards;
    group->removedOnCompletion = false;
    group->delegate = delegate;
    hud->layer().addAnimation(group, "hud");
    hud->setAlpha(0);  // the model value, as the caller leaves it

    ui.advance(0.12);
    EXPECT_EQ(delegate->started, 1);
    auto s = hud->layer().presentationState();
    EXPECT_NEAR(s.opacity, 0.5, 1e-6);
    EXPECT_NEAR(s.transform.a, 0.75, 1e-6);
    ui.advance(0.5);
    EXPECT_NEAR(hud->layer().presentationState().opacity, 1.0, 1e-6);
    ui.advance(1.0);
    EXPECT_EQ(delegate->stopped, 1);
    EXPECT_TRUE(delegate->finished);
    // Not removed on completion, filled forwards: the last values stay on screen.
    ASSERT_NE(hud->layer().animationForKey("hud"), nullptr);
    EXPECT_NEAR(hud->layer().presentationState().opacity, 0.0, 1e-6);
    EXPECT_EQ(hud->alpha(), 0.0);

    // Removing an animation reports it as not finished.
    auto fade = BasicAnimation::make("opacity");
    fade->duration = 5;
    fade->delegate = delegate;
    hud->layer().addAnimation(fade, "fade");
    hud->layer().removeAnimationForKey("fade");
    ui.pump();
    EXPECT_EQ(delegate->stopped, 2);
    EXPECT_FALSE(delegate->finished);
}

TEST(LayerAnimation, TransitionStartsFromTheLastFrameAndEndsOnTheNewContent) {
    UiDriver ui;
    auto vc = std::make_shared<ViewController>();
    ui.show(vc);
    auto page = std::make_shared<View>(gfx::Rect{0, 100, 375, 400});
    page->setBackgroundColor(gfx::Color(1, 0, 0));
    vc->view()->addSubview(page);
    ui.screenshot();  // the frame the transition starts from

    page->setBackgroundColor(gfx::Color(0, 0, 1));
    auto push = Transition::make(TransitionType::Push, TransitionSubtype::FromRight);
    push->duration = 0.5;
    page->layer().addAnimation(push, "animation");
    ui.advance(0.25);
    auto mid = ui.screenshot();
    // Halfway: the old page moves out to the left, the new one comes in from the right.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(mid, {40, 300}), gfx::Color(1, 0, 0), 0.05));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(mid, {335, 300}), gfx::Color(0, 0, 1), 0.05));
    ui.advance(0.3);
    EXPECT_EQ(page->layer().animationForKey("animation"), nullptr);
    auto end = ui.screenshot();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(end, {40, 300}), gfx::Color(0, 0, 1), 0.02));
}

// Each kind of transition a quarter of the way (eased) from a red page to a blue one, over a green
// backdrop, with the page opaque and half transparent; then a second turn, which must start from
// the page now on screen and not from an older frame. A fade lays both pages, each partly
// transparent, over what is below; a translucent page's old image holds the backdrop it showed.
TEST(LayerAnimation, TransitionFramesByKindOpacityAndTurn) {
    const gfx::Color red(1, 0, 0), blue(0, 0, 1), green(0, 1, 0), yellow(1, 1, 0);
    const gfx::Color halfRed(0.25, 0.75, 0), halfBlue(0, 0.5, 0.5), halfBlueOldImage(0, 0.75, 0.25);
    const gfx::Color faded(0.56, 0.19, 0.25), fadedNext(0.25, 0.44, 0.56);
    // Points on the page: where the old page stays a while, and where it leaves first.
    const gfx::Point left{40, 300}, right{335, 300}, top{200, 110}, bottom{200, 490};
    using enum TransitionType;
    using enum TransitionSubtype;
    struct Case {
        const char* name;
        TransitionType type;
        TransitionSubtype from;
        double opacity;
        gfx::Point a, b;      // a point the old page covers a while, and one it leaves early
        gfx::Color atA, atB;  // there, a quarter of the way through
        gfx::Color nextA;     // at a, a quarter of the way through the next turn
    } cases[] = {
        {"reveal", Reveal, FromRight, 1, left, right, red, blue, blue},
        {"reveal from the left", Reveal, FromLeft, 1, right, left, red, blue, blue},
        {"reveal from the bottom", Reveal, FromBottom, 1, top, bottom, red, blue, blue},
        {"reveal from the top", Reveal, FromTop, 1, bottom, top, red, blue, blue},
        {"move in", MoveIn, FromRight, 1, left, right, red, blue, blue},
        {"push", Push, FromRight, 1, left, right, red, blue, blue},
        {"fade", Fade, FromRight, 1, left, right, faded, faded, fadedNext},
        {"reveal, half transparent", Reveal, FromRight, 0.5, left, right, halfRed, halfBlue,
         halfBlueOldImage},
        {"push, half transparent", Push, FromRight, 0.5, left, right, halfRed, halfBlue, halfBlueOldImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDriver ui;
        auto vc = std::make_shared<ViewController>();
        ui.show(vc);
        vc->view()->setBackgroundColor(green);
        auto page = std::make_shared<View>(gfx::Rect{0, 100, 375, 400});
        page->setBackgroundColor(red);
        page->setAlpha(c.opacity);
        vc->view()->addSubview(page);
        ui.screenshot();

        page->setBackgroundColor(blue);
        auto turn = Transition::make(c.type, c.from);
        turn->duration = 1;
        page->layer().addAnimation(turn, "animation");
        ui.advance(0.25);
        auto quarter = ui.screenshot();
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(quarter, c.a), c.atA));
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(quarter, c.b), c.atB));
        // Outside the page the backdrop stays as it was.
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(quarter, {200, 550}), green));
        ui.advance(1);
        ui.screenshot();

        page->setBackgroundColor(yellow);
        page->layer().addAnimation(turn, "animation");
        ui.advance(0.25);
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(ui.screenshot(), c.a), c.nextA));
    }
}
