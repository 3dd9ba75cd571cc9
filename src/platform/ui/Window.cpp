/*
 * Keeps a registry of every live window and of the key window, orders windows by level and then by
 * when they were last shown, and routes touch and motion events to them. A window sends appearance
 * calls to its root controller only while it is visible, so these pairs start in setHidden and
 * setRootViewController. Layout stretches the root controller's view, and each presented
 * controller's view, over the window; on landscape systems before 8.0 it turns them instead. A
 * touch is bound to a window and a view when it begins. Its recognisers see each phase first, then
 * the view does, and the view's begin may be held back.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {
// Never destroyed: windows held by other statics (a status-bar message) may outlive it at exit.
std::vector<Window*>& allWindows() {
    static auto& list = *new std::vector<Window*>;
    return list;
}
Window* keyWindowPtr = nullptr;
// Grows by one each time a window is shown; a window's copy places it above windows of the same
// level that were shown earlier.
unsigned long long showCounter = 0;

// True only on systems before 8.0 held in landscape, where layoutSubviews turns the content
// instead of the screen.
bool oldLandscape() {
    auto p = ns::DeviceProfile::current();
    return p.systemVersionFloat() < 8.0f && p.isLandscape();
}
}  // namespace

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const gfx::Rect& frame) : View(frame) {
    // Calls View's setHidden directly, so the window starts hidden with no appearance calls and
    // keeps a show order of 0 until it is first shown.
    View::setHidden(true);
    allWindows().push_back(this);
}

Window::~Window() {
    auto& list = allWindows();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // After a key window is destroyed, keyWindow() returns nullptr until another window becomes
    // key.
    if (keyWindowPtr == this) {
        keyWindowPtr = nullptr;
    }
    if (m_rootViewController && m_rootViewController->viewIfLoaded()) {
        m_rootViewController->viewIfLoaded()->setViewController_(m_rootViewController.get());
    }
}

void Window::rootAppearance(bool appearing) {
    if (!m_rootViewController) {
        return;
    }
    m_rootViewController->beginAppearanceTransition(appearing, false);
    m_rootViewController->endAppearanceTransition();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    // Setting the same controller again does nothing, so a root that stays gets no
    // disappear/appear pair.
    if (controller == m_rootViewController) {
        return;
    }
    // Appearance calls run only for a visible window; a hidden one gives the new root its appear
    // pair later, from setHidden(false).
    bool visible = !isHidden();
    if (m_rootViewController) {
        auto old = m_rootViewController;
        if (visible) {
            // The old root's disappear transition brackets the removal of its view: it begins
            // before the view leaves and ends after the window has dropped the controller.
            old->beginAppearanceTransition(false, false);
        }
        if (old->viewIfLoaded()) {
            old->viewIfLoaded()->removeFromSuperview();
        }
        m_rootViewController.reset();
        if (visible) {
            old->endAppearanceTransition();
        }
    }
    m_rootViewController = std::move(controller);
    if (!m_rootViewController) {
        return;
    }
    // view() loads the view here if needed, so loadView and viewDidLoad run before viewWillAppear.
    const ViewPtr& v = m_rootViewController->view();
    v->setFrame(bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    if (visible) {
        m_rootViewController->beginAppearanceTransition(true, false);
    }
    // Index 0 puts the root's view behind every other subview, such as the views of presented
    // controllers.
    insertSubview(v, 0);
    setNeedsLayout();
    if (visible) {
        m_rootViewController->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

void Window::makeKeyWindow() {
    keyWindowPtr = this;
}

bool Window::isKeyWindow() const {
    return keyWindowPtr == this;
}

void Window::setHidden(bool hidden) {
    // Asking for the current state returns early, so appearance pairs are never sent twice.
    if (hidden == isHidden()) {
        return;
    }
    if (!hidden) {
        // Showing takes a new, larger order number, which moves the window to the front of its
        // level; hiding keeps the old number.
        m_shownOrder = ++showCounter;
    }
    View::setHidden(hidden);
    rootAppearance(!hidden);
}

Window* Window::keyWindow() {
    return keyWindowPtr;
}

std::vector<Window*> Window::applicationWindows() {
    std::vector<Window*> list = allWindows();
    // stable_sort keeps registry order for ties, so windows at one level that were never shown
    // (order 0) stay in the order they were made.
    std::stable_sort(list.begin(), list.end(), [](Window* a, Window* b) {
        if (a->m_level != b->m_level) {
            return a->m_level < b->m_level;
        }
        return a->m_shownOrder < b->m_shownOrder;
    });
    return list;
}

std::vector<Window*> Window::windows() {
    std::vector<Window*> list;
    for (Window* w : allWindows()) {
        if (!w->isHidden()) {
            list.push_back(w);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](Window* a, Window* b) {
        if (a->m_level != b->m_level) {
            return a->m_level < b->m_level;
        }
        return a->m_shownOrder < b->m_shownOrder;
    });
    return list;
}

ViewController* Window::frontViewController() const {
    ViewController* vc = m_rootViewController.get();
    // Follows presentedViewController from the root to the last controller in the chain; nullptr
    // when there is no root.
    while (vc && vc->presentedViewController()) {
        vc = vc->presentedViewController();
    }
    return vc;
}

void Window::adaptToScreen() {
    gfx::Rect screen = Screen::main().bounds();
    setFrame(screen);
    setNeedsLayout();
}

void Window::layoutSubviews() {
    gfx::Rect b = bounds();
    bool rotated = oldLandscape();
    auto orientation = ns::DeviceProfile::current().statusBarOrientation;
    for (auto& sub : subviews()) {
        ViewController* vc = sub->viewController();
        if (!vc) {
            continue;
        }
        bool isRoot = vc == m_rootViewController.get();
        // A controller with a presenter and no parent is a presented one; children inside
        // containers are placed by their container instead.
        bool isPresented = vc->presentingViewController() != nullptr && vc->parentViewController() == nullptr;
        if (!isRoot && !isPresented) {
            continue;
        }
        // Views in the middle of a presentation or dismissal are left alone, so this layout does
        // not override the frames the transition sets.
        if (vc->isBeingPresented() || vc->isBeingDismissed()) {
            continue;
        }
        if (rotated) {
            // Before 8.0 the screen stays portrait and the content turns.
            double angle = orientation == ns::Orientation::LandscapeLeft ? -M_PI / 2 : M_PI / 2;
            sub->setTransform(gfx::AffineTransform::rotation(angle));
            // Example: a 320 × 480 window gives the view 480 × 320 bounds centred at (160, 240),
            // turned a quarter turn, so it fills the portrait screen in landscape.
            sub->setBounds({0, 0, b.height(), b.width()});
            sub->setCenter(b.center());
        } else {
            // Clears any earlier turn before setting the frame, so the frame spans the window's
            // bounds.
            sub->setTransform({});
            sub->setFrame(b);
        }
    }
}

void Window::dispatch(const Event& event) {
    for (auto& touch : event.touches) {
        if (!touch) {
            continue;
        }
        Window* target = nullptr;
        if (touch->phase == TouchPhase::Began) {
            // Windows are tried front to back, the reverse of windows(); the touch point is moved
            // into each window's coordinates by subtracting that window's frame origin.
            auto list = windows();
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                Window* w = *it;
                gfx::Point p = {touch->location.x - w->frame().x(), touch->location.y - w->frame().y()};
                if (View* hit = w->hitTest(p, &event)) {
                    target = w;
                    // The touch records its window and its hit view; later phases find their
                    // target through these instead of hit-testing again.
                    if (auto sp = w->weak_from_this().lock()) {
                        touch->m_window = std::static_pointer_cast<View>(sp);
                    }
                    if (auto sp = hit->weak_from_this().lock()) {
                        touch->m_view = std::static_pointer_cast<View>(sp);
                    }
                    break;
                }
            }
            // A new touch that falls on no visible window's view is dropped.
            if (!target) {
                continue;
            }
        } else {
            // Moved, ended and cancelled touches go to the window the touch began in, and are
            // dropped if that window no longer exists.
            target = touch->window();
            if (!target) {
                continue;
            }
        }
        target->sendTouch(touch, event);
    }
}

void Window::sendTouch(const TouchPtr& touch, const Event& event) {
    // Holds the window for the length of the delivery, since a handler may release it.
    auto keepWindow = weak_from_this().lock();
    TouchSet one{touch};
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    if (touch->phase == TouchPhase::Began) {
        // On begin, each enabled recogniser on the hit view and its ancestors takes the touch
        // unless its delegate refuses; the touch remembers these recognisers for its later phases.
        for (View* v = touch->view(); v; v = v->superview()) {
            for (auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled()) {
                    continue;
                }
                if (auto d = r->delegate.lock()) {
                    if (!d->gestureRecognizerShouldReceiveTouch(*r, *touch)) {
                        continue;
                    }
                }
                r->addTouch_(touch);
                touch->m_gestureRecognizers.push_back(r);
            }
        }
    }
    // Recognisers destroyed since the touch began drop out here.
    for (auto& w : touch->m_gestureRecognizers) {
        if (auto r = w.lock()) {
            recognizers.push_back(r);
        }
    }

    // Only recognisers that are still possible or recognising get the phase; recognisers in any
    // other state are skipped.
    auto active = [](GestureRecognizer& r) {
        return r.state() == GestureState::Possible || r.state() == GestureState::Began ||
               r.state() == GestureState::Changed;
    };
    for (auto& r : recognizers) {
        if (!active(*r)) {
            continue;
        }
        switch (touch->phase) {
            case TouchPhase::Began:
                r->touchesBegan(one, event);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                r->touchesMoved(one, event);
                break;
            case TouchPhase::Ended:
                r->touchesEnded(one, event);
                break;
            case TouchPhase::Cancelled:
                r->touchesCancelled(one, event);
                break;
        }
    }

    bool delaying = false;
    // Any recogniser with delaysTouchesBegan that is still undecided holds back the view's
    // touchesBegan.
    for (auto& r : recognizers) {
        if (r->delaysTouchesBegan && r->state() == GestureState::Possible) {
            delaying = true;
        }
    }
    auto view = touch->viewPtr();
    if (view && !touch->m_cancelledForView) {
        switch (touch->phase) {
            case TouchPhase::Began:
                if (!delaying) {
                    touch->m_beganDelivered = true;
                    view->touchesBegan(one, event);
                }
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                // A begin that was held back is delivered once the delay ends, with the phase set
                // to Began for that call and restored afterwards.
                if (!touch->m_beganDelivered && !delaying) {
                    touch->m_beganDelivered = true;
                    TouchPhase phase = touch->phase;
                    touch->phase = TouchPhase::Began;
                    view->touchesBegan(one, event);
                    touch->phase = phase;
                }
                // The cancelled flag is read again because the touchesBegan just delivered runs
                // other code.
                if (touch->m_beganDelivered && !touch->m_cancelledForView) {
                    view->touchesMoved(one, event);
                }
                break;
            case TouchPhase::Ended:
                // An ended touch delivers its begin first if it has not been delivered, even while
                // a recogniser is delaying, so the view sees a whole begin–end sequence.
                if (!touch->m_beganDelivered) {
                    touch->m_beganDelivered = true;
                    TouchPhase phase = touch->phase;
                    touch->phase = TouchPhase::Began;
                    view->touchesBegan(one, event);
                    touch->phase = phase;
                }
                if (!touch->m_cancelledForView) {
                    view->touchesEnded(one, event);
                }
                break;
            case TouchPhase::Cancelled:
                // A view that never saw the begin gets no cancel.
                if (touch->m_beganDelivered) {
                    view->touchesCancelled(one, event);
                }
                break;
        }
    }

    // A touch that ended or was cancelled leaves each of its recognisers, and each recogniser may
    // then reset if it has finished.
    if (touch->phase == TouchPhase::Ended || touch->phase == TouchPhase::Cancelled) {
        for (auto& r : recognizers) {
            r->removeTouch_(touch.get());
            r->resetIfFinished_();
        }
    }
}

void Window::dispatchMotion(EventSubtype motion, bool ended) {
    Event e;
    e.type = EventType::Motion;
    e.subtype = motion;
    // The first responder takes the motion; without one, the key window's front controller takes
    // it; with neither, nothing happens.
    Responder* target = Responder::currentFirstResponder();
    if (!target) {
        if (Window* key = keyWindow()) {
            target = key->frontViewController();
        }
    }
    if (!target) {
        return;
    }
    target->motionBegan(motion, e);
    // With ended false, only motionBegan is sent.
    if (ended) {
        target->motionEnded(motion, e);
    }
}

}  // namespace ui
