/*
 * Gives the reading menu's bars and panels a shared grey background and a vertical slide. slide
 * animates the frame's y by a travel, and slideAway chains removal from the superview onto its
 * end. timeToCover inverts the ease-in-ease-out curve to find when a given share of the travel has
 * been covered.
 */
#include "reader/ReaderMenuView.h"

#include "platform/ui/Animation.h"

gfx::Color ReaderMenuView::barGrey() {
    return gfx::Color(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
}

ReaderMenuView::ReaderMenuView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(barGrey());
}

void ReaderMenuView::slide(double travel, double duration, std::function<void()> completion) {
    // The animation holds the view only weakly; if the view is gone when the block runs, the block
    // does nothing.
    std::weak_ptr<ui::View> weak = sharedFromThis();
    gfx::Rect f = frame();
    // The target is computed from the frame at the time of the call.
    f.origin.y += travel;
    ui::View::animate(
        duration,
        [weak, f] {
            if (auto v = weak.lock()) {
                v->setFrame(f);
            }
        },
        [completion = std::move(completion)](bool) {
            if (completion) {
                completion();
            }
        });
}

double ReaderMenuView::timeToCover(double share, double duration) {
    // The curve only rises: halving the time span finds the moment to well under a millisecond.
    const auto curve = ui::MediaTimingFunction::named(ui::MediaTimingFunction::Name::EaseInEaseOut);
    // Bisection over the curve's time span: 24 halvings narrow it to 1/2^24. The curve is
    // symmetric, so a share of 0.5 with a duration of 0.38 gives about 0.19. A share of 0 or below
    // gives about 0, and a share of 1 or above gives the full duration.
    double early = 0;
    double late = 1;
    for (int i = 0; i < 24; ++i) {
        const double middle = (early + late) / 2;
        (curve.apply(middle) < share ? early : late) = middle;
    }
    // late is the earliest tested time at which the curve has reached share.
    return late * duration;
}

void ReaderMenuView::slideAway(double travel, double duration, std::function<void()> beforeRemoval) {
    std::weak_ptr<ui::View> weak = sharedFromThis();
    // beforeRemoval runs even if the view is already gone; only the removal needs the view.
    slide(travel, duration, [weak, beforeRemoval = std::move(beforeRemoval)] {
        if (beforeRemoval) {
            beforeRemoval();
        }
        if (auto v = weak.lock()) {
            v->removeFromSuperview();
        }
    });
}
