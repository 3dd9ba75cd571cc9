#pragma once

#include <memory>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace ui {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen (UITouch). The shell and the headless driver make one per contact and
// move it through its phases; the window fills in the view it landed on and the recognisers that
// watch it.
class Touch {
public:
    TouchPhase phase = TouchPhase::Began;
    // Where the finger is and was, in the window's coordinates.
    gfx::Point location;
    gfx::Point previousLocation;
    // Seconds on the run loop's clock.
    double timestamp = 0;
    int tapCount = 1;

    View* view() const { return m_view.lock().get(); }
    std::shared_ptr<View> viewPtr() const { return m_view.lock(); }
    Window* window() const;

    // locationInView:; nullptr gives window coordinates.
    gfx::Point locationInView(const View* view) const;
    gfx::Point previousLocationInView(const View* view) const;

    // Set by the window when the touch begins.
    std::weak_ptr<View> m_view;
    std::weak_ptr<View> m_window;
    std::vector<std::weak_ptr<GestureRecognizer>> m_gestureRecognizers;
    // The view no longer gets this touch's phases (a recogniser took it over).
    bool m_cancelledForView = false;
    // Began was held back from the view because a recogniser delays touches.
    bool m_beganDelivered = false;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

enum class EventType { Touches, Motion, RemoteControl };
enum class EventSubtype { None = 0, MotionShake = 1, RemoteControlPlay = 100, RemoteControlPause = 101 };

// UIEvent: the touches of one dispatch (or a motion / remote-control event).
struct Event {
    EventType type = EventType::Touches;
    EventSubtype subtype = EventSubtype::None;
    double timestamp = 0;
    TouchSet touches;

    // The touches of this event that belong to `view` (touchesForView:).
    TouchSet touchesForView(const View* view) const;
};

}  // namespace ui
