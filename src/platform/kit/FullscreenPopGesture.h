#pragma once

#include <functional>
#include <memory>

namespace ui {
class NavigationController;
class PanGestureRecognizer;
}  // namespace ui

namespace kit {

// A pan anywhere on a navigation controller's view that pops the top screen, following the
// finger, in place of the system's edge swipe. A pan begins only when:
//   1. the application's rule (shouldBeginRule, when set) allows it,
//   2. the stack holds at least two screens,
//   3. the top screen has not switched the pop off (interactivePopDisabled),
//   4. the touch began within the top screen's maximum distance from the left edge (when it
//      sets a positive one), measured in the gesture's view,
//   5. the navigation controller is not in a transition,
//   6. and the finger has moved to the right (horizontal translation above 0).
// Releasing past half the width, or with a quick flick to the right, completes the pop. The gesture
// finds the controller through its view, so once the controller is gone it never begins.
class FullscreenPopGesture {
public:
    // Adds the gesture to the navigation controller's view (once) and turns the edge swipe off.
    static void install(ui::NavigationController& nav);
    static ui::PanGestureRecognizer* recognizer(ui::NavigationController& nav);

    // The application's own first condition (true: may begin).
    static std::function<bool(ui::NavigationController&)>& shouldBeginRule();
};

}  // namespace kit
