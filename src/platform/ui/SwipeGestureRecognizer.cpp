#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    if (state() != GestureState::Possible)
        return;
    if (static_cast<int>(numberOfTouches()) > numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    start_ = touches.front()->location;
    startTime_ = event.timestamp;
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    if (state() != GestureState::Possible)
        return;
    if (static_cast<int>(numberOfTouches()) != numberOfTouchesRequired)
        return;
    if (event.timestamp - startTime_ > kMaximumDuration) {
        setState(GestureState::Failed);
        return;
    }
    gfx::Point p = touches.front()->location;
    double dx = p.x - start_.x, dy = p.y - start_.y;
    // The movement must stay within about 30 degrees of an allowed direction.
    auto check = [&](unsigned dir, double along, double across) {
        return (direction & dir) && along >= kMinimumDistance && std::abs(across) <= along * 0.58;
    };
    if (check(SwipeDirectionRight, dx, dy) || check(SwipeDirectionLeft, -dx, dy) ||
        check(SwipeDirectionDown, dy, dx) || check(SwipeDirectionUp, -dy, dx)) {
        setState(GestureState::Recognized);
    }
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

}  // namespace ui
