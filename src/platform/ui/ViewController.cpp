/*
 * Manages a controller's root view, its parent and child controllers, its chain of modal
 * presentations and its appearance callbacks. The root view is loaded lazily by view(). Presenting
 * hangs the new controller on the front-most controller that is not being dismissed, adds its view
 * to the window and animates it in; the finishing step removes a covered presenter's view.
 * Dismissal re-inserts that view and reverses the animation. Appearance begin/end calls are
 * forwarded to children whose views sit inside this view, and a global list of live controllers
 * serves memory warnings.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Every constructed controller not yet destroyed. The list is allocated once and never deleted, so
// destructors that run late during program exit can still reach it.
std::vector<ViewController*>& liveControllers() {
    static auto& list = *new std::vector<ViewController*>;
    return list;
}

// Completions run on a later turn of the main run loop rather than inside the call. An empty
// function posts nothing.
void postCompletion(std::function<void()> completion) {
    if (completion) {
        ns::RunLoop::main().post(std::move(completion));
    }
}
}  // namespace

// Registered here and removed in the destructor, which lets sendMemoryWarning reach every live
// controller.
ViewController::ViewController() {
    liveControllers().push_back(this);
}

// The owner is attached on the first call made while a shared pointer holds this controller. Calls
// before that return the lifetime without an owner and try again next time.
Lifetime& ViewController::lifetime() {
    if (!m_lifetimeOwned) {
        // Before the controller is held by a shared pointer there is no owner to keep yet.
        std::weak_ptr<const void> self = weak_from_this();
        if (!self.expired()) {
            m_lifetime.setOwner(std::move(self));
            m_lifetimeOwned = true;
        }
    }
    return m_lifetime;
}

// Detaches the view's back pointer only if the view still names this controller, and orphans the
// children. It also unlinks and takes off screen the whole chain of controllers presented from
// here.
ViewController::~ViewController() {
    auto& list = liveControllers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_view && m_view->viewController() == this) {
        m_view->setViewController_(nullptr);
    }
    for (auto& child : m_children) {
        child->m_parent = nullptr;
    }
    if (m_presented) {
        m_presented->m_presenting = nullptr;
        // What this controller presents goes with it (unless someone else keeps it alive), and
        // with it whatever that presents in turn: none of their views may stay in the window,
        // where touches would reach controllers that are gone.
        for (ViewController* v = m_presented.get(); v; v = v->m_presented.get()) {
            if (v->m_view && v->m_view->window()) {
                v->m_view->removeFromSuperview();
            }
        }
    }
}

// m_loadingView stops recursion: a loadView that calls view() gets an empty pointer back. If an
// override leaves m_view empty, the base loadView supplies the default view. viewDidLoad runs
// once, after the flag is cleared.
const ViewPtr& ViewController::view() {
    if (!m_view && !m_loadingView) {
        m_loadingView = true;
        loadView();
        if (!m_view) {
            ViewController::loadView();
        }
        m_loadingView = false;
        viewDidLoad();
    }
    return m_view;
}

// The old view's back pointer is cleared only if it still points here, so a view since claimed by
// another controller keeps its link.
void ViewController::setView(ViewPtr view) {
    if (m_view && m_view->viewController() == this) {
        m_view->setViewController_(nullptr);
    }
    m_view = std::move(view);
    if (m_view) {
        m_view->setViewController_(this);
    }
}

// The default root view covers the screen, is white, and stretches in both directions with its
// superview.
void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(v);
}

// The one title is copied into both the navigation item and the tab bar item.
void ViewController::setTitle(std::string title) {
    m_title = std::move(title);
    m_navigationItem.setTitle(m_title);
    m_tabBarItem.setTitle(m_title);
}

// Does nothing for null, self or an existing child. A child of another parent is removed from that
// parent first. Only willMoveToParentViewController is called here.
void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this || child->m_parent == this) {
        return;
    }
    if (child->m_parent) {
        child->removeFromParentViewController();
    }
    child->willMoveToParentViewController(this);
    m_children.push_back(child);
    child->m_parent = this;
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = m_parent;
    if (!parent) {
        return;
    }
    // Holds this controller alive while it is erased from the parent's list, which may drop the
    // last strong reference.
    auto keep = sharedFromThis();
    auto& list = parent->m_children;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.get() == this; }),
               list.end());
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

// Looks only at ancestors, not at this controller itself, and returns the nearest match.
NavigationController* ViewController::navigationController() const {
    for (ViewController* p = m_parent; p; p = p->m_parent) {
        if (auto* nav = dynamic_cast<NavigationController*>(p)) {
            return nav;
        }
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = m_parent; p; p = p->m_parent) {
        if (auto* tab = dynamic_cast<TabBarController*>(p)) {
            return tab;
        }
    }
    return nullptr;
}

ViewController* ViewController::rootAncestor() {
    ViewController* v = this;
    while (v->m_parent) {
        v = v->m_parent;
    }
    return v;
}

// Walks up the parent chain, so a child inside a presented container reports that container's
// presentation link.
ViewController* ViewController::presentedViewController() const {
    for (const ViewController* v = this; v; v = v->m_parent) {
        if (v->m_presented) {
            return v->m_presented.get();
        }
    }
    return nullptr;
}

ViewController* ViewController::presentingViewController() const {
    for (const ViewController* v = this; v; v = v->m_parent) {
        if (v->m_presenting) {
            return v->m_presenting;
        }
    }
    return nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller,
                                           bool animated,
                                           std::function<void()> completion) {
    // Rejects null, self, and a controller that is already presented somewhere.
    if (!controller || controller.get() == this || controller->m_presenting) {
        return;
    }
    // A controller on its way out presents nothing: the new one goes on the front-most controller
    // that stays, which then owns it. Presented by the leaving one, it would go with it when its
    // dismissal ends, its view left in the window.
    ViewController* host = rootAncestor();
    // Example: root A presents B and B is being dismissed. The loop stops at A, so A presents C;
    // B's dismissal still finishes, since it keeps its own strong reference to B.
    while (host->m_presented && !host->m_presented->m_beingDismissed) {
        host = host->m_presented.get();
    }
    host->presentNow(controller, animated, std::move(completion));
}

void ViewController::presentNow(const std::shared_ptr<ViewController>& vc,
                                bool animated,
                                std::function<void()> completion) {
    // Uses the key window when this view is unloaded or not in any window.
    Window* window = isViewLoaded() ? m_view->window() : nullptr;
    if (!window) {
        window = Window::keyWindow();
    }
    m_presented = vc;
    vc->m_presenting = this;
    if (!window) {
        // Nothing on screen: the link is made, nothing appears.
        postCompletion(std::move(completion));
        return;
    }
    vc->m_beingPresented = true;
    const ViewPtr& pv = vc->view();
    pv->setFrame(window->bounds());
    pv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Any style other than the two "Over" styles hides the presenter. The presenter then gets
    // disappearance callbacks, and its view is removed when the presentation finishes.
    bool covers = vc->modalPresentationStyle != ModalPresentationStyle::OverFullScreen &&
                  vc->modalPresentationStyle != ModalPresentationStyle::OverCurrentContext;
    vc->beginAppearanceTransition(true, animated);
    if (covers) {
        beginAppearanceTransition(false, animated);
    }
    window->addSubview(pv);

    std::weak_ptr<ViewController> weakVc = vc;
    // finish holds only weak references, so an animation does not keep either controller alive.
    // shared_from_this requires that this controller is owned by a shared pointer.
    std::weak_ptr<ViewController> weakHost = std::static_pointer_cast<ViewController>(shared_from_this());
    auto finish = [weakVc, weakHost, covers, completion = std::move(completion)](bool) mutable {
        auto host = weakHost.lock();
        auto vc = weakVc.lock();
        // The host's view is removed only if the host still presents vc. If vc was dismissed or
        // replaced during the animation, the host stays on screen.
        if (covers && host && host->m_view && vc && host->m_presented == vc) {
            host->m_view->removeFromSuperview();
        }
        if (vc) {
            vc->endAppearanceTransition();
            vc->m_beingPresented = false;
        }
        if (host && covers) {
            host->endAppearanceTransition();
        }
        if (completion) {
            completion();
        }
    };
    // Without animation finish runs at once, so the completion runs before presentViewController
    // returns.
    if (!animated) {
        finish(true);
        return;
    }
    gfx::Rect target = window->bounds();
    if (vc->modalTransitionStyle == ModalTransitionStyle::CoverVertical) {
        // Starts one window height below its place; for example, with bounds 320×480 the view
        // starts at y = 480 and slides to y = 0. Other transition styles fade alpha from 0 to 1.
        pv->setFrame(target.offsetBy(0, target.height()));
        View::animate(
            kPresentationDuration, 0, AnimationCurveEaseInOut, [&]() { pv->setFrame(target); },
            std::move(finish));
    } else {
        pv->setAlpha(0);
        View::animate(
            kPresentationDuration, 0, AnimationCurveEaseInOut, [&]() { pv->setAlpha(1); }, std::move(finish));
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // Already leaving: its presenter may present another controller by now, which this must not
    // take away.
    if (rootAncestor()->m_beingDismissed) {
        return;
    }
    // If this controller or an ancestor presents something, that presentation is dismissed.
    // Otherwise this controller's own presentation is dismissed by its presenter.
    for (ViewController* v = this; v; v = v->m_parent) {
        if (v->m_presented) {
            v->dismissPresented(animated, std::move(completion));
            return;
        }
    }
    if (ViewController* presenter = presentingViewController()) {
        presenter->dismissPresented(animated, std::move(completion));
        return;
    }
    postCompletion(std::move(completion));
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
    // The strong copy keeps vc alive after m_presented is reset or replaced.
    auto vc = m_presented;
    if (!vc) {
        postCompletion(std::move(completion));
        return;
    }
    // A second request while one is already in progress returns without running or posting its
    // completion.
    if (vc->m_beingDismissed) {
        return;
    }
    // Everything presented above goes first, at once.
    if (vc->m_presented) {
        vc->dismissPresented(false, {});
    }
    // Without a window the link is cut at once and no callbacks are sent.
    Window* window = vc->isViewLoaded() ? vc->m_view->window() : nullptr;
    if (!window) {
        m_presented.reset();
        vc->m_presenting = nullptr;
        postCompletion(std::move(completion));
        return;
    }
    vc->m_beingDismissed = true;
    bool covers = vc->modalPresentationStyle != ModalPresentationStyle::OverFullScreen &&
                  vc->modalPresentationStyle != ModalPresentationStyle::OverCurrentContext;
    vc->beginAppearanceTransition(false, animated);
    if (covers) {
        const ViewPtr& hostView = view();
        if (hostView->window() != window) {
            auto& subs = window->subviews();
            auto it = std::find(subs.begin(), subs.end(), vc->m_view);
            // Inserting at the presented view's index puts the host's view just below it. If the
            // presented view is not among the window's subviews, the index is 0, the bottom.
            size_t index = it == subs.end() ? 0 : static_cast<size_t>(it - subs.begin());
            hostView->setFrame(window->bounds());
            window->insertSubview(hostView, index);
        }
        beginAppearanceTransition(true, animated);
    }
    std::weak_ptr<ViewController> weakHost = std::static_pointer_cast<ViewController>(shared_from_this());
    // vc is captured strongly, so the dismissed controller lives until the animation ends.
    auto finish = [vc, weakHost, covers, completion = std::move(completion)](bool) mutable {
        if (vc->m_view) {
            vc->m_view->removeFromSuperview();
        }
        // Runs while m_beingDismissed is still true, so endAppearanceTransition treats this as
        // leaving and ends the controller's lifetime.
        vc->endAppearanceTransition();
        vc->m_beingDismissed = false;
        auto host = weakHost.lock();
        if (host) {
            // The link is reset only if nothing new was presented meanwhile; a replacement stays.
            if (host->m_presented == vc) {
                host->m_presented.reset();
            }
            if (covers) {
                host->endAppearanceTransition();
            }
        }
        vc->m_presenting = nullptr;
        if (completion) {
            completion();
        }
    };
    if (!animated) {
        finish(true);
        return;
    }
    ViewPtr pv = vc->m_view;
    gfx::Rect bounds = window->bounds();
    if (vc->modalTransitionStyle == ModalTransitionStyle::CoverVertical) {
        // Slides down by one window height or fades out, mirroring presentNow.
        View::animate(
            kPresentationDuration, 0, AnimationCurveEaseInOut,
            [&]() { pv->setFrame(bounds.offsetBy(0, bounds.height())); }, std::move(finish));
    } else {
        View::animate(
            kPresentationDuration, 0, AnimationCurveEaseInOut, [&]() { pv->setAlpha(0); }, std::move(finish));
    }
}

void ViewController::setNeedsStatusBarAppearanceUpdate() {
    Window* window = Window::keyWindow();
    // Starts from the key window's front controller, or from this controller when there is none.
    // It then descends through navigation tops and selected tabs until it reaches a controller
    // that is not one of those containers.
    ViewController* front = window ? window->frontViewController() : this;
    if (!front) {
        front = this;
    }
    // Into the containers: the shown child decides.
    for (;;) {
        if (auto* nav = dynamic_cast<NavigationController*>(front)) {
            if (auto* top = nav->topViewController()) {
                front = top;
                continue;
            }
        }
        if (auto* tab = dynamic_cast<TabBarController*>(front)) {
            if (auto* sel = tab->selectedViewController()) {
                front = sel;
                continue;
            }
        }
        break;
    }
    auto& app = Application::shared();
    // The style is always set; hidden state is changed only when it differs.
    app.setStatusBarStyle(front->preferredStatusBarStyle());
    if (app.isStatusBarHidden() != front->prefersStatusBarHidden()) {
        app.setStatusBarHidden(front->prefersStatusBarHidden());
    }
}

ns::Orientation ViewController::interfaceOrientation() const {
    return ns::DeviceProfile::current().statusBarOrientation;
}

// Only children whose views are inside this view's hierarchy receive forwarded calls. There are
// none while the view is unloaded.
std::vector<ViewController*> ViewController::childrenForAppearanceForwarding() {
    std::vector<ViewController*> list;
    if (!m_view) {
        return list;
    }
    for (auto& c : m_children) {
        if (c->m_view && c->m_view->isDescendantOf(m_view.get())) {
            list.push_back(c.get());
        }
    }
    return list;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // Keeps this controller alive through the callbacks when a shared pointer owns it.
    auto keep = weak_from_this().lock();
    m_appearanceAnimated = animated;
    if (appearing) {
        // A second begin in the same direction is ignored, so will-callbacks never repeat.
        // Appearing loads the view first; disappearing does not.
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared) {
            return;
        }
        m_appearance = Appearance::Appearing;
        view();
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared) {
            return;
        }
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (auto* child : childrenForAppearanceForwarding()) {
        child->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    auto keep = weak_from_this().lock();
    bool leaves = false;
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
        // A screen popped off its navigation stack or dismissed has left: what it bound ends now,
        // not when the last holder lets it go.
        leaves = m_movingFromParent || m_beingDismissed;
        if (leaves) {
            lifetime().end();
        }
    } else {
        // An end without a matching begin does nothing and forwards nothing.
        return;
    }
    for (auto* child : childrenForAppearanceForwarding()) {
        child->endAppearanceTransition();
    }
    // The screens it holds leave with it: the one it showed after its own viewDidDisappear, the
    // ones out of sight (covered on its stack, tabs not selected) with it.
    if (leaves) {
        endScopes();
    }
}

void ViewController::endScopes() {
    lifetime().end();
    // Iterates a copy, since a child's handlers may change m_children.
    const auto children = m_children;
    for (const auto& child : children) {
        child->endScopes();
    }
}

// Tries the superview first, then the presenting controller, then the parent.
Responder* ViewController::nextResponder() const {
    if (m_view && m_view->superview()) {
        return m_view->superview();
    }
    if (m_presenting) {
        return m_presenting;
    }
    return m_parent;
}

void ViewController::sendMemoryWarning() {
    // Iterates a snapshot while checking each entry against the current list, because handlers may
    // destroy controllers.
    auto list = liveControllers();
    for (ViewController* vc : list) {
        // A controller destroyed by an earlier one's handler is skipped.
        auto& live = liveControllers();
        if (std::find(live.begin(), live.end(), vc) == live.end()) {
            continue;
        }
        vc->didReceiveMemoryWarning();
    }
}

void ViewController::layoutRootView_() {
    layoutContainer();
}

}  // namespace ui
