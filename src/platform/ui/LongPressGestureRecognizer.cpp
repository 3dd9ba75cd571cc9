/*
 * Recognizes a press that rests in place. Once exactly the required number of touches are down,
 * touchesBegan records the start point and schedules a one-shot timer, and the timer firing moves
 * Possible to Began. After that, moves report Changed and the lift reports Ended. Moving past
 * allowableMovement, or lifting before the timer fires, fails the gesture, and reset invalidates
 * the timer so a stale one cannot fire into the next attempt.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Timer.h"

namespace ui {

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible) {
        return;
    }
    // More touches than required fails at once; fewer just waits for the rest to land.
    if (static_cast<int>(numberOfTouches()) > numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    if (static_cast<int>(numberOfTouches()) < numberOfTouchesRequired) {
        return;
    }
    m_start = touches.front()->location;
    // A begin that reaches the required count again restarts the wait from this moment.
    if (m_timer) {
        m_timer->invalidate();
    }
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    // The weak pointer is locked before `this` is used, so a timer that outlives the recognizer
    // does nothing. State and touch count are checked again because the touches may have lifted or
    // failed meanwhile.
    m_timer = ns::Timer::scheduled(minimumPressDuration, false, [weak, this]() {
        auto self = weak.lock();
        if (!self || state() != GestureState::Possible || numberOfTouches() == 0) {
            return;
        }
        setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    if (state() == GestureState::Possible) {
        for (auto& t : touches) {
            // Distance is measured from the recorded start point: a move of (6, 8) is exactly 10
            // points and, with the default allowance of 10, does not fail.
            if (std::hypot(t->location.x - m_start.x, t->location.y - m_start.y) > allowableMovement) {
                setState(GestureState::Failed);
                return;
            }
        }
        return;
    }
    if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Ended);
    } else if (state() == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void LongPressGestureRecognizer::reset() {
    if (m_timer) {
        m_timer->invalidate();
    }
    m_timer.reset();
}

}  // namespace ui
