#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"

namespace ns {
class Timer;
}

namespace ui {

// UITapGestureRecognizer: recognises when the required number of taps ends without the finger
// moving more than a few points. Further taps must come within a short interval.
class TapGestureRecognizer : public GestureRecognizer {
public:
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    // How far a finger may move and still tap.
    static constexpr double kAllowableMovement = 10;
    // How long to wait for the next tap of a multiple tap.
    static constexpr double kMaximumTapInterval = 0.35;

    bool isSingleTap() const override { return numberOfTapsRequired == 1 && numberOfTouchesRequired == 1; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    int m_taps = 0;
    gfx::Point m_start;
    std::shared_ptr<ns::Timer> m_timer;
};

}  // namespace ui
