/*
 * Installs one single-touch pan recogniser on a navigation controller's view and drives that
 * controller's interactive pop from it. PopRule, the recogniser's delegate, decides whether a pan
 * may begin. The action closure turns the pan's horizontal translation into a fraction of the
 * view's width and feeds it to begin, update, finish or cancel. Both parts look the controller up
 * again through the recogniser's view on every call instead of holding it. install also disables
 * the controller's own edge recogniser when there is one.
 */
#include "platform/kit/FullscreenPopGesture.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace kit {

namespace {

// The navigation controller whose view carries the recogniser, held for the call; nothing once the
// controller is gone (its view may outlive it, in a window, still taking touches).
std::shared_ptr<ui::NavigationController> navigationOf(const ui::GestureRecognizer& recognizer) {
    ui::View* view = recognizer.view();
    auto* nav = view ? dynamic_cast<ui::NavigationController*>(view->viewController()) : nullptr;
    // weak_from_this().lock() gives an owning pointer only while a shared_ptr still owns the
    // controller; an empty result makes the whole lookup return null.
    return nav ? std::static_pointer_cast<ui::NavigationController>(nav->weak_from_this().lock()) : nullptr;
}

// Each failing check returns false at once. The application's rule runs before the stack and
// per-screen checks, so it is consulted on every attempt where the controller still exists.
class PopRule : public ui::GestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override {
        const std::shared_ptr<ui::NavigationController> nav = navigationOf(recognizer);
        if (!nav) {
            return false;
        }
        // One process-wide function serves every installed gesture; an empty function counts as
        // allowing.
        auto& rule = FullscreenPopGesture::shouldBeginRule();
        if (rule && !rule(*nav)) {
            return false;
        }
        if (nav->viewControllers().size() < 2) {
            return false;
        }
        ui::ViewController* top = nav->topViewController();
        if (!top || top->interactivePopDisabled) {
            return false;
        }
        // A value of 0 or below means no limit. Example: with 40, a touch now at x 70 that has
        // moved 20 began at 50, which is more than 40, so no pan.
        double maxDistance = top->interactivePopMaxAllowedInitialDistanceToLeftEdge;
        // The cast relies on this delegate being attached only to a PopPan, which install does.
        auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
        if (maxDistance > 0) {
            // Where the touch began: the current location less the movement so far.
            gfx::Point now = pan.locationInView(pan.view());
            gfx::Point moved = pan.translationInView(pan.view());
            if (now.x - moved.x > maxDistance) {
                return false;
            }
        }
        if (nav->isInTransition()) {
            return false;
        }
        // A start with zero or leftward horizontal movement returns false, so a purely vertical
        // pan never begins.
        return pan.translationInView(pan.view()).x > 0;
    }
};

// Keeps the delegate alive with the recogniser.
class PopPan : public ui::PanGestureRecognizer {
public:
    std::shared_ptr<PopRule> rule;
};

// Returns the first PopPan among the view's recognisers, or null before install; install uses it
// to add the gesture only once.
PopPan* findPan(ui::NavigationController& nav) {
    for (auto& r : nav.view()->gestureRecognizers()) {
        if (auto* p = dynamic_cast<PopPan*>(r.get())) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

std::function<bool(ui::NavigationController&)>& FullscreenPopGesture::shouldBeginRule() {
    // A function-local static: one rule for the whole process, created on the first call; callers
    // assign to it through the returned reference.
    static std::function<bool(ui::NavigationController&)> rule;
    return rule;
}

ui::PanGestureRecognizer* FullscreenPopGesture::recognizer(ui::NavigationController& nav) {
    return findPan(nav);
}

void FullscreenPopGesture::install(ui::NavigationController& nav) {
    if (findPan(nav)) {
        return;
    }
    auto pan = std::make_shared<PopPan>();
    pan->maximumNumberOfTouches = 1;
    pan->rule = std::make_shared<PopRule>();
    pan->delegate = pan->rule;
    // The closure captures nothing and finds the controller through the recogniser each time, so
    // it keeps no controller alive.
    pan->addAction([](ui::GestureRecognizer& r) {
        const std::shared_ptr<ui::NavigationController> nav = navigationOf(r);
        if (!nav) {
            return;
        }
        auto& p = static_cast<ui::PanGestureRecognizer&>(r);
        ui::View* v = nav->view().get();
        // The width is floored at 1 so a view not yet laid out cannot divide by zero. Example: a
        // 300-point drag on a 375-wide view reports 0.8.
        double width = std::max(1.0, v->bounds().width());
        switch (p.state()) {
            case ui::GestureState::Began:
                nav->beginInteractivePop();
                nav->updateInteractivePop(p.translationInView(v).x / width);
                break;
            case ui::GestureState::Changed:
                nav->updateInteractivePop(p.translationInView(v).x / width);
                break;
            case ui::GestureState::Ended:
                // Example on a 375-wide view: a release at 150 (0.4) with velocity 500 completes,
                // while a release at 150 with velocity 100 cancels.
                if (p.translationInView(v).x / width > 0.5 || p.velocityInView(v).x > 300) {
                    nav->finishInteractivePop();
                } else {
                    nav->cancelInteractivePop();
                }
                break;
            // Cancelled, failed and any other state roll the pop back, so an interrupted pan
            // cancels it.
            default:
                nav->cancelInteractivePop();
                break;
        }
    });
    nav.view()->addGestureRecognizer(pan);
    if (auto* edge = nav.interactivePopGestureRecognizer()) {
        edge->setEnabled(false);
    }
}

}  // namespace kit
