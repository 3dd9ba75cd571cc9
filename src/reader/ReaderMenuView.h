#pragma once

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

// What the reading menu's bars and panels share: the dark grey they are painted in, and the slide
// in and out. Each is built once from the frame it is made with, placed just outside the reading
// screen; showToolBar moves it in by its travel, hideToolBar moves it back and, when that ends,
// takes it out of its superview.
class ReaderMenuView : public ui::View {
public:
    // Red, green and blue each 59/255, opaque.
    static gfx::Color barGrey();

    static constexpr double kSlideDuration = 0.38;

    // Slides by `travel` points (positive is down) over `duration`; `completion` runs at the end.
    void slide(double travel, double duration, std::function<void()> completion = {});
    // How long a slide of `duration` takes to cover `share` (0...1) of its travel: the slides ease
    // in and out.
    static double timeToCover(double share, double duration);
    // Slides and then leaves the superview.
    void slideAway(double travel, double duration, std::function<void()> beforeRemoval = {});

protected:
    explicit ReaderMenuView(const gfx::Rect& frame);
};
