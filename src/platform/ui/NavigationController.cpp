/*
 * Keeps a stack of child controllers and shows the top one's view inside a clipping container
 * under a navigation bar, with an optional toolbar at the bottom. Each stack change edits
 * m_children first and then calls syncBar, so the bar's items mirror the stack. When the view is
 * loaded, transition adds the incoming view and sends appearance calls if the stack is on screen.
 * It then either finishes at once or slides the views, ending in one completion that removes old
 * views and sends the parent-move calls. An edge pan, gated by EdgePanDelegate, drives begin,
 * update, then finish or cancel of an interactive pop, which leaves the stack unchanged until its
 * closing animation ends. While m_inTransition is set, further pushes and pops run unanimated, and
 * the edge pan and back button do nothing.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The system's edge pop begins only when there is something to pop.
class EdgePanDelegate : public GestureRecognizerDelegate {
public:
    explicit EdgePanDelegate(NavigationController* nav) : m_nav(nav) {}
    // Refuses with fewer than two controllers, while any transition runs, or when the top
    // controller has turned the interactive pop off.
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override {
        if (m_nav->viewControllers().size() < 2 || m_nav->isInTransition()) {
            return false;
        }
        ViewController* top = m_nav->topViewController();
        return top && !top->interactivePopDisabled;
    }

private:
    NavigationController* m_nav;
};

// Fixed height used both for the toolbar's frame and for what contentFrame takes off the bottom
// while the toolbar is shown.
constexpr double kToolbarHeight = 44;

}  // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    m_bar = std::make_shared<NavigationBar>();
    // The lambda captures this, so the destructor clears it; taps during a slide are ignored
    // rather than queued.
    m_bar->m_onBack = [this]() {
        if (!m_inTransition) {
            popViewController(true);
        }
    };
    // The root is attached without any appearance calls because no view exists yet; syncBar then
    // gives the bar its first item.
    if (root) {
        addChildViewController(root);
        root->didMoveToParentViewController(this);
    }
    syncBar();
}

NavigationController::~NavigationController() {
    // Empties the bar's items, which point into the controllers' navigation items.
    m_bar->setItems({});
    // The bar may outlive this controller, and the callback holds a raw this.
    m_bar->m_onBack = nullptr;
    // The view may outlive this controller; its edge pan calls back into it.
    if (m_edgePan && m_edgePan->view()) {
        m_edgePan->view()->removeGestureRecognizer(m_edgePan.get());
    }
}

ViewController* NavigationController::topViewController() const {
    auto& list = childViewControllers();
    return list.empty() ? nullptr : list.back().get();
}

ViewController* NavigationController::visibleViewController() const {
    if (ViewController* p = presentedViewController()) {
        return p;
    }
    return topViewController();
}

NavigationBar& NavigationController::navigationBar() {
    return *m_bar;
}

View& NavigationController::toolbar() {
    // Forces loadView on first use, which is where m_toolbar is made.
    view();
    return *m_toolbar;
}

void NavigationController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    m_container = std::make_shared<View>(v->bounds());
    m_container->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    m_container->setClipsToBounds(true);
    // Added in this order so the bar and toolbar lie above the content container.
    v->addSubview(m_container);
    v->addSubview(m_bar);
    m_toolbar = std::make_shared<View>(gfx::Rect{0, 0, v->bounds().width(), kToolbarHeight});
    m_toolbar->setBackgroundColor(gfx::Color::gray(0.97));
    // Takes any hidden state set before the view loaded; the toolbar starts hidden by default.
    m_toolbar->setHidden(m_toolbarHidden);
    v->addSubview(m_toolbar);
    m_edgePan = std::make_shared<ScreenEdgePanGestureRecognizer>();
    m_edgeDelegate = std::make_shared<EdgePanDelegate>(this);
    m_edgePan->delegate = m_edgeDelegate;
    m_edgePan->addAction(
        [this](GestureRecognizer& r) { handleEdgePan(static_cast<PanGestureRecognizer&>(r)); });
    v->addGestureRecognizer(m_edgePan);
    setView(v);
    // A root set before loading gets its view only now.
    if (ViewController* top = topViewController()) {
        const ViewPtr& tv = top->view();
        m_container->addSubview(tv);
    }
    layoutContainer();
    // Runs last, so the hook sees the finished view hierarchy and the edge pan already attached.
    if (auto& hook = viewLoadedHook()) {
        hook(*this);
    }
}

void NavigationController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    ViewController* top = topViewController();
    // During a slide or interactive pop the views are managed by that transition, so nothing is
    // re-inserted.
    if (!top || !m_container || m_inTransition) {
        return;
    }
    const ViewPtr& topView = top->view();
    // Re-adds the top view only when it has left the container, then lays it out at contentFrame.
    if (topView->superview() != m_container.get()) {
        m_container->addSubview(topView);
        layoutContainer();
    }
}

std::function<void(NavigationController&)>& NavigationController::viewLoadedHook() {
    static std::function<void(NavigationController&)> hook;
    return hook;
}

void NavigationController::syncBar() {
    std::vector<NavigationItem*> items;
    // Bottom-first order matches the bar's expectation, so the last entry becomes its top item and
    // the one before it the back item.
    for (auto& c : childViewControllers()) {
        items.push_back(&c->navigationItem());
    }
    m_bar->setItems(std::move(items));
}

bool NavigationController::isShowing() const {
    // Appearing counts as showing, so a push made while the stack is still appearing still sends
    // appearance calls and can animate.
    return isViewLoaded() && viewIfLoaded()->window() &&
           (appearance() == Appearance::Appeared || appearance() == Appearance::Appearing);
}

gfx::Rect NavigationController::contentFrame() {
    const ViewPtr& v = view();
    gfx::Rect b = v->bounds();
    double top = 0;
    if (!m_barHidden) {
        top = m_bar->frame().maxY();
        ViewController* tvc = topViewController();
        // A translucent bar lets a top controller that extends under the top edge start at 0,
        // behind the bar.
        if (m_bar->isTranslucent() && tvc && (tvc->edgesForExtendedLayout & RectEdgeTop)) {
            top = 0;
        }
    }
    double bottom = b.height();
    if (!m_toolbarHidden) {
        bottom -= kToolbarHeight;
    }
    if (TabBarController* tab = tabBarController()) {
        bool hides = false;
        auto& list = childViewControllers();
        // Starts at index 1, so only controllers above the root can hide the tab bar; one such
        // controller anywhere in the stack is enough.
        for (size_t i = 1; i < list.size(); ++i) {
            hides = hides || list[i]->hidesBottomBarWhenPushed;
        }
        if (!hides && !tab->tabBar().isHidden()) {
            bottom -= TabBar::kHeight;
        }
    }
    // Example: bounds height 568, bar maxY 64, toolbar shown and no tab bar gives bottom 524 and
    // height 460; the max keeps the height from going negative.
    return {b.x(), b.y() + top, b.width(), std::max(0.0, bottom - top)};
}

void NavigationController::layoutContainer() {
    if (!m_container) {
        return;
    }
    const ViewPtr& v = view();
    gfx::Rect b = v->bounds();
    m_container->setFrame(b);
    // Below the status bar when the view starts at the top of the window.
    double barY = 0;
    // The bar drops by the status bar height only when the status bar is shown and this view's
    // origin sits at the window's top, within half a point.
    if (!Application::shared().isStatusBarHidden() && v->window()) {
        gfx::Point origin = v->convertPointToView({0, 0}, nullptr);
        if (origin.y <= 0.5) {
            barY = Screen::kStatusBarHeight;
        }
    }
    if (m_barHidden) {
        // Hidden, the bar is placed one bar height above the top edge (y = -44), where an animated
        // hide slides it.
        m_bar->setFrame({b.x(), barY - NavigationBar::kHeight - barY, b.width(), NavigationBar::kHeight});
        // While the hide animation runs the bar stays visible so the slide can be seen; the
        // animation's completion hides it.
        if (!m_barAnimating) {
            m_bar->setHidden(true);
        }
    } else {
        m_bar->setHidden(false);
        m_bar->setFrame({b.x(), barY, b.width(), NavigationBar::kHeight});
    }
    m_toolbar->setHidden(m_toolbarHidden);
    m_toolbar->setFrame({b.x(), b.height() - kToolbarHeight, b.width(), kToolbarHeight});
    // During a transition the sliding views own their frames, so only a top view resting in the
    // container is resized.
    if (!m_inTransition) {
        if (ViewController* top = topViewController()) {
            if (top->isViewLoaded() && top->viewIfLoaded()->superview() == m_container.get()) {
                top->viewIfLoaded()->setFrame(contentFrame());
            }
        }
    }
}

std::vector<ViewController*> NavigationController::childrenForAppearanceForwarding() {
    std::vector<ViewController*> list;
    // Only the top controller receives forwarded appearance calls; the ones beneath it stay
    // disappeared.
    if (ViewController* top = topViewController()) {
        list.push_back(top);
    }
    return list;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (m_barHidden == hidden) {
        return;
    }
    m_barHidden = hidden;
    // Before loading, only the hidden flag is applied; layoutContainer places the bar later.
    if (!isViewLoaded()) {
        m_bar->setHidden(hidden);
        return;
    }
    if (!animated || !View::areAnimationsEnabled()) {
        layoutContainer();
        return;
    }
    m_barAnimating = true;
    // For an animated show the bar starts one height above the top edge, so layoutContainer inside
    // the animation slides it down to barY.
    if (!hidden) {
        gfx::Rect f = m_bar->frame();
        m_bar->setHidden(false);
        m_bar->setFrame({f.x(), -NavigationBar::kHeight, f.width(), f.height()});
    }
    std::weak_ptr<ViewController> weak = sharedFromThis();
    View::animate(
        kBarAnimationDuration, 0, AnimationCurveEaseInOut, [this]() { layoutContainer(); },
        [this, weak](bool) {
            // The completion can fire after this controller is gone; m_barAnimating and the bar
            // would be dangling then.
            if (weak.expired()) {
                return;
            }
            m_barAnimating = false;
            if (m_barHidden) {
                m_bar->setHidden(true);
            }
        });
}

// The animated flag is unnamed: the change applies at once through layoutContainer.
void NavigationController::setToolbarHidden(bool hidden, bool) {
    m_toolbarHidden = hidden;
    if (isViewLoaded()) {
        layoutContainer();
    }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    if (!controller) {
        return;
    }
    auto& list = childViewControllers();
    // Pushing a controller already on the stack does nothing.
    if (std::find(list.begin(), list.end(), controller) != list.end()) {
        return;
    }
    std::shared_ptr<ViewController> from = list.empty() ? nullptr : list.back();
    controller->setMovingToParent_(true);
    addChildViewController(controller);
    syncBar();
    // With no view yet, the move to this parent completes at once and the new controller's view is
    // not loaded.
    if (!isViewLoaded()) {
        controller->setMovingToParent_(false);
        controller->didMoveToParentViewController(this);
        return;
    }
    // A push during a running transition is made without animation.
    if (m_inTransition) {
        animated = false;
    }
    // A null from, as when pushing onto an empty stack, makes transition finish immediately.
    transition(from, controller, false, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    auto& list = childViewControllers();
    // The root is never popped; the result is null with fewer than two controllers.
    if (list.size() < 2) {
        return nullptr;
    }
    auto from = list.back();
    auto to = list[list.size() - 2];
    from->setMovingFromParent_(true);
    from->willMoveToParentViewController(nullptr);
    // Off the stack at once; the controller keeps its link to this one until it has disappeared.
    m_children.pop_back();
    syncBar();
    if (!isViewLoaded()) {
        // Unloaded case: the parent link is cut now because no transition completion will do it.
        from->m_parent = nullptr;
        from->setMovingFromParent_(false);
        from->didMoveToParentViewController(nullptr);
        return from;
    }
    if (m_inTransition) {
        animated = false;
    }
    transition(from, to, true, animated, {from});
    return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    ViewController* controller,
    bool animated) {
    auto& list = childViewControllers();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == controller; });
    // Returns nothing when the target is not on the stack or is already the top.
    if (it == list.end() || it + 1 == list.end()) {
        return {};
    }
    // Everything above the target, bottom first; it is both returned and handed to the transition
    // to detach.
    std::vector<std::shared_ptr<ViewController>> removed(it + 1, list.end());
    auto to = *it;
    auto from = list.back();
    for (auto& r : removed) {
        r->setMovingFromParent_(true);
        r->willMoveToParentViewController(nullptr);
    }
    // The same index into m_children as into list, which is the same vector read through
    // childViewControllers.
    m_children.erase(m_children.begin() + (it - list.begin()) + 1, m_children.end());
    syncBar();
    if (!isViewLoaded()) {
        for (auto& r : removed) {
            r->m_parent = nullptr;
            r->setMovingFromParent_(false);
            r->didMoveToParentViewController(nullptr);
            // endScopes is called here and in the transition completion, but only for controllers
            // that leave the stack.
            r->endScopes();
        }
        return removed;
    }
    if (m_inTransition) {
        animated = false;
    }
    transition(from, to, true, animated, removed);
    return removed;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    auto& list = childViewControllers();
    if (list.empty()) {
        return {};
    }
    return popToViewController(list.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    // A copy, not a reference, because m_children is replaced below and the old stack is still
    // needed.
    auto old = childViewControllers();
    std::shared_ptr<ViewController> oldTop = old.empty() ? nullptr : old.back();
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& c : old) {
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            c->setMovingFromParent_(true);
            c->willMoveToParentViewController(nullptr);
            removed.push_back(c);
        }
    }
    std::vector<std::shared_ptr<ViewController>> added;
    for (auto& c : controllers) {
        if (std::find(old.begin(), old.end(), c) == old.end()) {
            // A controller taken from another parent is detached from it before being adopted
            // here.
            if (c->parentViewController() && c->parentViewController() != this) {
                c->removeFromParentViewController();
            }
            c->willMoveToParentViewController(this);
            // The parent is set directly instead of through addChildViewController, since
            // m_children is replaced wholesale below.
            c->m_parent = this;
            added.push_back(c);
        }
    }
    m_children = controllers;
    syncBar();
    std::shared_ptr<ViewController> newTop = controllers.empty() ? nullptr : controllers.back();
    // Deferred so the added controllers hear didMove only after their views are placed or the
    // transition has run.
    auto finishAdded = [added, this]() {
        for (auto& c : added) {
            c->didMoveToParentViewController(this);
        }
    };
    // With no view, or with the same top controller, nothing is seen to change, so removed
    // controllers are detached at once without a transition.
    if (!isViewLoaded() || newTop == oldTop) {
        for (auto& r : removed) {
            if (r->viewIfLoaded() && r->viewIfLoaded()->superview() == m_container.get()) {
                r->viewIfLoaded()->removeFromSuperview();
            }
            r->m_parent = nullptr;
            r->setMovingFromParent_(false);
            r->didMoveToParentViewController(nullptr);
            r->endScopes();
        }
        finishAdded();
        return;
    }
    if (m_inTransition) {
        animated = false;
    }
    // A pop animation only when the old top leaves and the new top was already on the stack:
    // [A,B,C]→[A,B] pops, [A,B]→[A,D] pushes.
    bool popping = std::find(removed.begin(), removed.end(), oldTop) != removed.end() &&
                   std::find(added.begin(), added.end(), newTop) == added.end();
    transition(oldTop, newTop, popping, animated, removed);
    finishAdded();
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to,
                                      bool popping,
                                      bool animated,
                                      std::vector<std::shared_ptr<ViewController>> removed) {
    // Read before any views change, so appearance calls are sent only if the stack was on screen
    // when the transition began.
    bool showing = isShowing();
    const ViewPtr& toView = to->view();
    gfx::Rect cf = contentFrame();
    toView->setFrame(cf);
    // When popping, the incoming view goes below the outgoing one so the old screen slides off
    // over it.
    if (from && from->viewIfLoaded() && from->viewIfLoaded()->superview() == m_container.get() && popping) {
        m_container->insertSubviewBelow(toView, from->viewIfLoaded());
    } else {
        m_container->addSubview(toView);
    }
    if (auto d = delegate.lock()) {
        d->willShowViewController(*this, *to, animated);
    }
    if (showing) {
        if (from) {
            from->beginAppearanceTransition(false, animated);
        }
        to->beginAppearanceTransition(true, animated);
    }
    auto self = std::static_pointer_cast<NavigationController>(sharedFromThis());
    auto done = [self, from, to, popping, animated, removed]() {
        self->m_inTransition = false;
        // The outgoing view leaves the container unless it is still the top controller.
        if (from && from.get() != self->topViewController() && from->viewIfLoaded() &&
            from->viewIfLoaded()->superview() == self->m_container.get()) {
            from->viewIfLoaded()->removeFromSuperview();
        }
        // Controllers removed from under the top never had views shown, but any view still in the
        // container is taken out here.
        for (auto& r : removed) {
            if (r != from && r->viewIfLoaded() && r->viewIfLoaded()->superview() == self->m_container.get()) {
                r->viewIfLoaded()->removeFromSuperview();
            }
        }
        if (from) {
            from->endAppearanceTransition();
        }
        to->endAppearanceTransition();
        // The screen on top ended its scope as it disappeared; the ones taken from under it never
        // appear or disappear, and leave here.
        for (auto& r : removed) {
            r->m_parent = nullptr;
            r->setMovingFromParent_(false);
            r->didMoveToParentViewController(nullptr);
            r->endScopes();
        }
        // On a pop, to was already a child, so it is not told again that it moved to this parent.
        if (!popping) {
            to->setMovingToParent_(false);
            to->didMoveToParentViewController(self.get());
        }
        if (auto d = self->delegate.lock()) {
            d->didShowViewController(*self, *to, animated);
        }
        // Lets the layout pass set the final frames once m_inTransition is clear.
        self->view()->setNeedsLayout();
    };
    // Completes at once when unanimated, off screen, with no previous top, or with animations
    // globally off; m_inTransition is never set then.
    if (!animated || !showing || !from || !View::areAnimationsEnabled()) {
        done();
        return;
    }
    m_inTransition = true;
    double w = cf.width();
    ViewPtr fromView = from->viewIfLoaded() ? from->view() : nullptr;
    // Example with w = 320: a push starts the new view at x + 320 and moves the old one to x - 96;
    // a pop starts the new view at x - 96 and slides the old one to x + 320.
    if (!popping) {
        toView->setFrame(cf.offsetBy(w, 0));
    } else {
        toView->setFrame(cf.offsetBy(-0.3 * w, 0));
    }
    View::animate(
        kTransitionDuration, 0, AnimationCurveEaseInOut,
        [&]() {
            toView->setFrame(cf);
            if (fromView) {
                fromView->setFrame(popping ? cf.offsetBy(w, 0) : cf.offsetBy(-0.3 * w, 0));
            }
        },
        [done](bool) { done(); });
}

bool NavigationController::beginInteractivePop() {
    auto& list = childViewControllers();
    // Sets m_inTransition, so button pops and pushes run unanimated until the gesture resolves,
    // and the edge pan's delegate refuses to begin another.
    if (list.size() < 2 || m_inTransition || !isViewLoaded()) {
        return false;
    }
    m_interactiveFrom = list.back();
    m_interactiveTo = list[list.size() - 2];
    m_interactive = true;
    m_inTransition = true;
    m_interactiveFraction = 0;
    const ViewPtr& toView = m_interactiveTo->view();
    toView->setFrame(contentFrame());
    if (m_interactiveFrom->viewIfLoaded() &&
        m_interactiveFrom->viewIfLoaded()->superview() == m_container.get()) {
        m_container->insertSubviewBelow(toView, m_interactiveFrom->viewIfLoaded());
    } else {
        // If the top view is not in the container, the underlying view goes to the back.
        m_container->insertSubview(toView, 0);
    }
    if (isShowing()) {
        m_interactiveFrom->beginAppearanceTransition(false, true);
        m_interactiveTo->beginAppearanceTransition(true, true);
    }
    // Places both views at their starting offsets: the top at the content frame, the one beneath
    // at -0.3 × width.
    updateInteractivePop(0);
    return true;
}

void NavigationController::updateInteractivePop(double fraction) {
    if (!m_interactive) {
        return;
    }
    // Values outside 0...1 are clamped, so overshooting the edge leaves the top view fully off to
    // the right.
    m_interactiveFraction = std::clamp(fraction, 0.0, 1.0);
    gfx::Rect cf = contentFrame();
    double w = cf.width();
    if (auto* v = m_interactiveFrom->viewIfLoaded()) {
        v->setFrame(cf.offsetBy(w * m_interactiveFraction, 0));
    }
    if (auto* v = m_interactiveTo->viewIfLoaded()) {
        v->setFrame(cf.offsetBy(-0.3 * w * (1 - m_interactiveFraction), 0));
    }
}

void NavigationController::finishInteractivePop() {
    if (!m_interactive) {
        return;
    }
    auto from = m_interactiveFrom;
    auto to = m_interactiveTo;
    auto self = std::static_pointer_cast<NavigationController>(sharedFromThis());
    // The closing slide takes the unused share of the duration: at fraction 0.6, 0.35 × 0.4 = 0.14
    // seconds.
    double remaining = kTransitionDuration * (1 - m_interactiveFraction);
    // The stack changes only here, after the slide, unlike popViewController, which changes it at
    // once.
    auto commit = [self, from, to](bool) {
        self->m_interactive = false;
        self->m_interactiveFrom.reset();
        self->m_interactiveTo.reset();
        from->setMovingFromParent_(true);
        from->willMoveToParentViewController(nullptr);
        auto& kids = self->m_children;
        // Removes by value, which works even if the stack changed while the finger was down.
        kids.erase(std::remove(kids.begin(), kids.end(), from), kids.end());
        self->syncBar();
        if (from->viewIfLoaded()) {
            from->viewIfLoaded()->removeFromSuperview();
        }
        from->endAppearanceTransition();
        to->endAppearanceTransition();
        from->m_parent = nullptr;
        from->setMovingFromParent_(false);
        from->didMoveToParentViewController(nullptr);
        self->m_inTransition = false;
        if (auto d = self->delegate.lock()) {
            d->didShowViewController(*self, *to, true);
        }
        self->view()->setNeedsLayout();
    };
    gfx::Rect cf = contentFrame();
    View::animate(
        remaining, 0, AnimationCurveEaseOut,
        [&]() {
            if (auto* v = from->viewIfLoaded()) {
                v->setFrame(cf.offsetBy(cf.width(), 0));
            }
            if (auto* v = to->viewIfLoaded()) {
                v->setFrame(cf);
            }
        },
        commit);
}

void NavigationController::cancelInteractivePop() {
    if (!m_interactive) {
        return;
    }
    auto from = m_interactiveFrom;
    auto to = m_interactiveTo;
    auto self = std::static_pointer_cast<NavigationController>(sharedFromThis());
    // Cancelling takes the share already travelled: at fraction 0.2 the slide back lasts 0.07
    // seconds.
    double remaining = kTransitionDuration * m_interactiveFraction;
    bool showing = isShowing();
    auto undo = [self, from, to, showing](bool) {
        self->m_interactive = false;
        self->m_interactiveFrom.reset();
        self->m_interactiveTo.reset();
        if (to->viewIfLoaded()) {
            to->viewIfLoaded()->removeFromSuperview();
        }
        // Both controllers are mid-transition from beginInteractivePop, so a reversed begin and an
        // end balance those calls.
        if (showing) {
            // The screen underneath goes away again and the top one comes back.
            to->beginAppearanceTransition(false, true);
            from->beginAppearanceTransition(true, true);
            to->endAppearanceTransition();
            from->endAppearanceTransition();
        }
        self->m_inTransition = false;
        self->view()->setNeedsLayout();
    };
    gfx::Rect cf = contentFrame();
    View::animate(
        remaining, 0, AnimationCurveEaseOut,
        [&]() {
            if (auto* v = from->viewIfLoaded()) {
                v->setFrame(cf);
            }
            if (auto* v = to->viewIfLoaded()) {
                v->setFrame(cf.offsetBy(-0.3 * cf.width(), 0));
            }
        },
        undo);
}

void NavigationController::handleEdgePan(PanGestureRecognizer& pan) {
    // At least 1 so that the fraction below never divides by zero.
    double width = std::max(1.0, view()->bounds().width());
    switch (pan.state()) {
        case GestureState::Began:
            beginInteractivePop();
            break;
        case GestureState::Changed:
            // The pan's horizontal translation as a share of the width: 200 points on a 320-point
            // view gives 0.625.
            updateInteractivePop(pan.translationInView(view().get()).x / width);
            break;
        case GestureState::Ended:
            // Finishes past halfway or on a fast rightward fling (x velocity above 300), whatever
            // the distance; otherwise the pop is cancelled.
            if (m_interactiveFraction > 0.5 || pan.velocityInView(view().get()).x > 300) {
                finishInteractivePop();
            } else {
                cancelInteractivePop();
            }
            break;
        case GestureState::Cancelled:
        case GestureState::Failed:
            // Each finish or cancel does nothing if beginInteractivePop had refused.
            cancelInteractivePop();
            break;
        default:
            break;
    }
}

}  // namespace ui
