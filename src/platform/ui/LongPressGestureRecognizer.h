#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"

namespace ns {
class Timer;
}

namespace ui {

// UILongPressGestureRecognizer: begins when the finger has rested for the minimum duration
// without moving more than the allowable movement; then reports movements and the lift.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;
    int numberOfTouchesRequired = 1;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    gfx::Point m_start;
    std::shared_ptr<ns::Timer> m_timer;
};

}  // namespace ui
