#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

enum SwipeDirection : unsigned {
    SwipeDirectionRight = 1 << 0,
    SwipeDirectionLeft = 1 << 1,
    SwipeDirectionUp = 1 << 2,
    SwipeDirectionDown = 1 << 3,
};

// UISwipeGestureRecognizer: a quick, mostly straight movement in one of its directions
// (default right), recognised as soon as the finger has travelled far enough.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    unsigned direction = SwipeDirectionRight;
    int numberOfTouchesRequired = 1;
    // Travel needed along the direction, and the time it must take at most.
    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.6;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    gfx::Point m_start;
    double m_startTime = 0;
};

}  // namespace ui
