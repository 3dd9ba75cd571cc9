#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Timer.h"

namespace ui {

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible)
        return;
    if (static_cast<int>(numberOfTouches()) > numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    if (static_cast<int>(numberOfTouches()) < numberOfTouchesRequired)
        return;
    start_ = touches.front()->location;
    if (timer_)
        timer_->invalidate();
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = ns::Timer::scheduled(minimumPressDuration, false, [weak, this]() {
        auto self = weak.lock();
        if (!self || state() != GestureState::Possible || numberOfTouches() == 0)
            return;
        setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    if (state() == GestureState::Possible) {
        for (auto& t : touches) {
            if (std::hypot(t->location.x - start_.x, t->location.y - start_.y) > allowableMovement) {
                setState(GestureState::Failed);
                return;
            }
        }
        return;
    }
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void LongPressGestureRecognizer::reset() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

}  // namespace ui
