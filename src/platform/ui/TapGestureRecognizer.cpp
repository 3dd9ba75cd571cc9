#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Timer.h"

namespace ui {

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible)
        return;
    if (timer_)
        timer_->invalidate();
    if (static_cast<int>(numberOfTouches()) > numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    if (taps_ == 0)
        start_ = touches.front()->location;
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible)
        return;
    for (auto& t : touches) {
        if (std::hypot(t->location.x - start_.x, t->location.y - start_.y) > kAllowableMovement) {
            setState(GestureState::Failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible)
        return;
    // Wait for the last finger of a multi-finger tap.
    if (numberOfTouches() > touches.size())
        return;
    ++taps_;
    if (taps_ >= numberOfTapsRequired) {
        setState(GestureState::Recognized);
        return;
    }
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = ns::Timer::scheduled(kMaximumTapInterval, false, [weak, this]() {
        if (auto self = weak.lock()) {
            if (state() == GestureState::Possible) {
                setState(GestureState::Failed);
                resetIfFinished_();
            }
        }
    });
}

void TapGestureRecognizer::reset() {
    taps_ = 0;
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

}  // namespace ui
