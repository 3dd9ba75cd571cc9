/*
 * Counts taps while the gesture is Possible: each lift of the last finger is one tap, enough taps
 * give Recognized, and fewer start a timer that fails the gesture unless another tap begins first.
 * Extra fingers, or a finger moving beyond kAllowableMovement from where the first tap began, fail
 * it; reset clears the count and the timer.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Timer.h"

namespace ui {

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible) {
        return;
    }
    // Cancels the wait left by the previous tap, so a tap that arrives in time is not failed by
    // the timer.
    if (m_timer) {
        m_timer->invalidate();
    }
    if (static_cast<int>(numberOfTouches()) > numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    if (m_taps == 0) {
        m_start = touches.front()->location;
    }
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible) {
        return;
    }
    for (auto& t : touches) {
        if (std::hypot(t->location.x - m_start.x, t->location.y - m_start.y) > kAllowableMovement) {
            setState(GestureState::Failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible) {
        return;
    }
    // Wait for the last finger of a multi-finger tap.
    if (numberOfTouches() > touches.size()) {
        return;
    }
    ++m_taps;
    if (m_taps >= numberOfTapsRequired) {
        setState(GestureState::Recognized);
        return;
    }
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    // The weak pointer lets the callback do nothing if the recognizer is gone before the timer
    // fires.
    m_timer = ns::Timer::scheduled(kMaximumTapInterval, false, [weak, this]() {
        if (auto self = weak.lock()) {
            if (state() == GestureState::Possible) {
                setState(GestureState::Failed);
                resetIfFinished_();
            }
        }
    });
}

void TapGestureRecognizer::reset() {
    m_taps = 0;
    if (m_timer) {
        m_timer->invalidate();
    }
    m_timer.reset();
}

}  // namespace ui
