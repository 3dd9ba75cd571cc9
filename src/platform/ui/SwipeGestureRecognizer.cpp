/*
 * Recognises a swipe by recording where and when the first touch began. Each move then checks the
 * elapsed time and the displacement against the allowed directions. It fails on extra touches, on
 * timeout, or when touches end first, and it recognises on the first move that passes.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    if (state() != GestureState::Possible) {
        return;
    }
    // Too many fingers fail at once. Too few only make the move handler wait.
    if (static_cast<int>(numberOfTouches()) > numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    m_start = touches.front()->location;
    m_startTime = event.timestamp;
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    if (state() != GestureState::Possible) {
        return;
    }
    if (static_cast<int>(numberOfTouches()) != numberOfTouchesRequired) {
        return;
    }
    // The time counts from touch-down, so a slow drag fails even if it later covers the distance.
    if (event.timestamp - m_startTime > kMaximumDuration) {
        setState(GestureState::Failed);
        return;
    }
    gfx::Point p = touches.front()->location;
    double dx = p.x - m_start.x, dy = p.y - m_start.y;
    // The movement must stay within about 30 degrees of an allowed direction.
    auto check = [&](unsigned dir, double along, double across) {
        // For example, a right swipe with dx = 60 passes while |dy| ≤ 34.8. With dx = 40 it fails
        // whatever dy is, being short of 50.
        return (direction & dir) && along >= kMinimumDistance && std::abs(across) <= along * 0.58;
    };
    if (check(SwipeDirectionRight, dx, dy) || check(SwipeDirectionLeft, -dx, dy) ||
        check(SwipeDirectionDown, dy, dx) || check(SwipeDirectionUp, -dy, dx)) {
        setState(GestureState::Recognized);
    }
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    // Lifting before any move matched means the swipe was too short, too slow or off-axis.
    if (state() == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

}  // namespace ui
