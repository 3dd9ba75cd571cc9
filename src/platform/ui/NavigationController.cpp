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
    explicit EdgePanDelegate(NavigationController* nav) : nav_(nav) {}
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override {
        if (nav_->viewControllers().size() < 2 || nav_->isInTransition())
            return false;
        ViewController* top = nav_->topViewController();
        return top && !top->interactivePopDisabled;
    }

private:
    NavigationController* nav_;
};

constexpr double kToolbarHeight = 44;

}  // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    bar_ = std::make_shared<NavigationBar>();
    bar_->onBack_ = [this]() {
        if (!inTransition_)
            popViewController(true);
    };
    if (root) {
        addChildViewController(root);
        root->didMoveToParentViewController(this);
    }
    syncBar();
}

NavigationController::~NavigationController() {
    bar_->setItems({});
    bar_->onBack_ = nullptr;
}

ViewController* NavigationController::topViewController() const {
    auto& list = childViewControllers();
    return list.empty() ? nullptr : list.back().get();
}

ViewController* NavigationController::visibleViewController() const {
    if (ViewController* p = presentedViewController())
        return p;
    return topViewController();
}

NavigationBar& NavigationController::navigationBar() {
    return *bar_;
}

View& NavigationController::toolbar() {
    view();
    return *toolbar_;
}

void NavigationController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container_ = std::make_shared<View>(v->bounds());
    container_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container_->setClipsToBounds(true);
    v->addSubview(container_);
    v->addSubview(bar_);
    toolbar_ = std::make_shared<View>(gfx::Rect{0, 0, v->bounds().width(), kToolbarHeight});
    toolbar_->setBackgroundColor(gfx::Color::gray(0.97));
    toolbar_->setHidden(toolbarHidden_);
    v->addSubview(toolbar_);
    edgePan_ = std::make_shared<ScreenEdgePanGestureRecognizer>();
    edgeDelegate_ = std::make_shared<EdgePanDelegate>(this);
    edgePan_->delegate = edgeDelegate_;
    edgePan_->addAction(
        [this](GestureRecognizer& r) { handleEdgePan(static_cast<PanGestureRecognizer&>(r)); });
    v->addGestureRecognizer(edgePan_);
    setView(v);
    if (ViewController* top = topViewController()) {
        const ViewPtr& tv = top->view();
        container_->addSubview(tv);
    }
    layoutContainer();
    if (auto& hook = viewLoadedHook())
        hook(*this);
}

std::function<void(NavigationController&)>& NavigationController::viewLoadedHook() {
    static std::function<void(NavigationController&)> hook;
    return hook;
}

void NavigationController::syncBar() {
    std::vector<NavigationItem*> items;
    for (auto& c : childViewControllers())
        items.push_back(&c->navigationItem());
    bar_->setItems(std::move(items));
}

bool NavigationController::isShowing() const {
    return isViewLoaded() && viewIfLoaded()->window() &&
           (appearance() == Appearance::Appeared || appearance() == Appearance::Appearing);
}

gfx::Rect NavigationController::contentFrame() {
    const ViewPtr& v = view();
    gfx::Rect b = v->bounds();
    double top = 0;
    if (!barHidden_) {
        top = bar_->frame().maxY();
        ViewController* tvc = topViewController();
        if (bar_->isTranslucent() && tvc && (tvc->edgesForExtendedLayout & RectEdgeTop))
            top = 0;
    }
    double bottom = b.height();
    if (!toolbarHidden_)
        bottom -= kToolbarHeight;
    if (TabBarController* tab = tabBarController()) {
        bool hides = false;
        auto& list = childViewControllers();
        for (size_t i = 1; i < list.size(); ++i)
            hides = hides || list[i]->hidesBottomBarWhenPushed;
        if (!hides && !tab->tabBar().isHidden())
            bottom -= TabBar::kHeight;
    }
    return {b.x(), b.y() + top, b.width(), std::max(0.0, bottom - top)};
}

void NavigationController::layoutContainer() {
    if (!container_)
        return;
    const ViewPtr& v = view();
    gfx::Rect b = v->bounds();
    container_->setFrame(b);
    // Below the status bar when the view starts at the top of the window.
    double barY = 0;
    if (!Application::shared().isStatusBarHidden() && v->window()) {
        gfx::Point origin = v->convertPointToView({0, 0}, nullptr);
        if (origin.y <= 0.5)
            barY = Screen::kStatusBarHeight;
    }
    if (barHidden_) {
        bar_->setFrame({b.x(), barY - NavigationBar::kHeight - barY, b.width(), NavigationBar::kHeight});
        if (!barAnimating_)
            bar_->setHidden(true);
    } else {
        bar_->setHidden(false);
        bar_->setFrame({b.x(), barY, b.width(), NavigationBar::kHeight});
    }
    toolbar_->setHidden(toolbarHidden_);
    toolbar_->setFrame({b.x(), b.height() - kToolbarHeight, b.width(), kToolbarHeight});
    if (!inTransition_) {
        if (ViewController* top = topViewController()) {
            if (top->isViewLoaded() && top->viewIfLoaded()->superview() == container_.get())
                top->viewIfLoaded()->setFrame(contentFrame());
        }
    }
}

std::vector<ViewController*> NavigationController::childrenForAppearanceForwarding() {
    std::vector<ViewController*> list;
    if (ViewController* top = topViewController())
        list.push_back(top);
    return list;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (barHidden_ == hidden)
        return;
    barHidden_ = hidden;
    if (!isViewLoaded()) {
        bar_->setHidden(hidden);
        return;
    }
    if (!animated || !View::areAnimationsEnabled()) {
        layoutContainer();
        return;
    }
    barAnimating_ = true;
    if (!hidden) {
        gfx::Rect f = bar_->frame();
        bar_->setHidden(false);
        bar_->setFrame({f.x(), -NavigationBar::kHeight, f.width(), f.height()});
    }
    std::weak_ptr<ViewController> weak = sharedFromThis();
    View::animate(
        kBarAnimationDuration, 0, AnimationCurveEaseInOut, [this]() { layoutContainer(); },
        [this, weak](bool) {
            if (weak.expired())
                return;
            barAnimating_ = false;
            if (barHidden_)
                bar_->setHidden(true);
        });
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
    toolbarHidden_ = hidden;
    if (isViewLoaded())
        layoutContainer();
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    if (!controller)
        return;
    auto& list = childViewControllers();
    if (std::find(list.begin(), list.end(), controller) != list.end())
        return;
    std::shared_ptr<ViewController> from = list.empty() ? nullptr : list.back();
    controller->setMovingToParent_(true);
    addChildViewController(controller);
    syncBar();
    if (!isViewLoaded()) {
        controller->setMovingToParent_(false);
        controller->didMoveToParentViewController(this);
        return;
    }
    if (inTransition_)
        animated = false;
    transition(from, controller, false, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    auto& list = childViewControllers();
    if (list.size() < 2)
        return nullptr;
    auto from = list.back();
    auto to = list[list.size() - 2];
    from->setMovingFromParent_(true);
    from->willMoveToParentViewController(nullptr);
    // Off the stack at once; the controller keeps its link to this one until it has disappeared.
    children_.pop_back();
    syncBar();
    if (!isViewLoaded()) {
        from->parent_ = nullptr;
        from->setMovingFromParent_(false);
        from->didMoveToParentViewController(nullptr);
        return from;
    }
    if (inTransition_)
        animated = false;
    transition(from, to, true, animated, {from});
    return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    ViewController* controller,
    bool animated) {
    auto& list = childViewControllers();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == controller; });
    if (it == list.end() || it + 1 == list.end())
        return {};
    std::vector<std::shared_ptr<ViewController>> removed(it + 1, list.end());
    auto to = *it;
    auto from = list.back();
    for (auto& r : removed) {
        r->setMovingFromParent_(true);
        r->willMoveToParentViewController(nullptr);
    }
    children_.erase(children_.begin() + (it - list.begin()) + 1, children_.end());
    syncBar();
    if (!isViewLoaded()) {
        for (auto& r : removed) {
            r->parent_ = nullptr;
            r->setMovingFromParent_(false);
            r->didMoveToParentViewController(nullptr);
        }
        return removed;
    }
    if (inTransition_)
        animated = false;
    transition(from, to, true, animated, removed);
    return removed;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    auto& list = childViewControllers();
    if (list.empty())
        return {};
    return popToViewController(list.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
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
            if (c->parentViewController() && c->parentViewController() != this)
                c->removeFromParentViewController();
            c->willMoveToParentViewController(this);
            c->parent_ = this;
            added.push_back(c);
        }
    }
    children_ = controllers;
    syncBar();
    std::shared_ptr<ViewController> newTop = controllers.empty() ? nullptr : controllers.back();
    auto finishAdded = [added, this]() {
        for (auto& c : added)
            c->didMoveToParentViewController(this);
    };
    if (!isViewLoaded() || newTop == oldTop) {
        for (auto& r : removed) {
            if (r->viewIfLoaded() && r->viewIfLoaded()->superview() == container_.get())
                r->viewIfLoaded()->removeFromSuperview();
            r->parent_ = nullptr;
            r->setMovingFromParent_(false);
            r->didMoveToParentViewController(nullptr);
        }
        finishAdded();
        return;
    }
    if (inTransition_)
        animated = false;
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
    bool showing = isShowing();
    const ViewPtr& toView = to->view();
    gfx::Rect cf = contentFrame();
    toView->setFrame(cf);
    if (from && from->viewIfLoaded() && from->viewIfLoaded()->superview() == container_.get() && popping)
        container_->insertSubviewBelow(toView, from->viewIfLoaded());
    else
        container_->addSubview(toView);
    if (auto d = delegate.lock())
        d->willShowViewController(*this, *to, animated);
    if (showing) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    auto self = std::static_pointer_cast<NavigationController>(sharedFromThis());
    auto done = [self, from, to, popping, animated, removed]() {
        self->inTransition_ = false;
        if (from && from.get() != self->topViewController() && from->viewIfLoaded() &&
            from->viewIfLoaded()->superview() == self->container_.get())
            from->viewIfLoaded()->removeFromSuperview();
        for (auto& r : removed) {
            if (r != from && r->viewIfLoaded() && r->viewIfLoaded()->superview() == self->container_.get())
                r->viewIfLoaded()->removeFromSuperview();
        }
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
        for (auto& r : removed) {
            r->parent_ = nullptr;
            r->setMovingFromParent_(false);
            r->didMoveToParentViewController(nullptr);
        }
        if (!popping) {
            to->setMovingToParent_(false);
            to->didMoveToParentViewController(self.get());
        }
        if (auto d = self->delegate.lock())
            d->didShowViewController(*self, *to, animated);
        self->view()->setNeedsLayout();
    };
    if (!animated || !showing || !from || !View::areAnimationsEnabled()) {
        done();
        return;
    }
    inTransition_ = true;
    double w = cf.width();
    ViewPtr fromView = from->viewIfLoaded() ? from->view() : nullptr;
    if (!popping)
        toView->setFrame(cf.offsetBy(w, 0));
    else
        toView->setFrame(cf.offsetBy(-0.3 * w, 0));
    View::animate(
        kTransitionDuration, 0, AnimationCurveEaseInOut,
        [&]() {
            toView->setFrame(cf);
            if (fromView)
                fromView->setFrame(popping ? cf.offsetBy(w, 0) : cf.offsetBy(-0.3 * w, 0));
        },
        [done](bool) { done(); });
}

bool NavigationController::beginInteractivePop() {
    auto& list = childViewControllers();
    if (list.size() < 2 || inTransition_ || !isViewLoaded())
        return false;
    interactiveFrom_ = list.back();
    interactiveTo_ = list[list.size() - 2];
    interactive_ = true;
    inTransition_ = true;
    interactiveFraction_ = 0;
    const ViewPtr& toView = interactiveTo_->view();
    toView->setFrame(contentFrame());
    if (interactiveFrom_->viewIfLoaded() && interactiveFrom_->viewIfLoaded()->superview() == container_.get())
        container_->insertSubviewBelow(toView, interactiveFrom_->viewIfLoaded());
    else
        container_->insertSubview(toView, 0);
    if (isShowing()) {
        interactiveFrom_->beginAppearanceTransition(false, true);
        interactiveTo_->beginAppearanceTransition(true, true);
    }
    updateInteractivePop(0);
    return true;
}

void NavigationController::updateInteractivePop(double fraction) {
    if (!interactive_)
        return;
    interactiveFraction_ = std::clamp(fraction, 0.0, 1.0);
    gfx::Rect cf = contentFrame();
    double w = cf.width();
    if (auto* v = interactiveFrom_->viewIfLoaded())
        v->setFrame(cf.offsetBy(w * interactiveFraction_, 0));
    if (auto* v = interactiveTo_->viewIfLoaded())
        v->setFrame(cf.offsetBy(-0.3 * w * (1 - interactiveFraction_), 0));
}

void NavigationController::finishInteractivePop() {
    if (!interactive_)
        return;
    auto from = interactiveFrom_;
    auto to = interactiveTo_;
    auto self = std::static_pointer_cast<NavigationController>(sharedFromThis());
    double remaining = kTransitionDuration * (1 - interactiveFraction_);
    auto commit = [self, from, to](bool) {
        self->interactive_ = false;
        self->interactiveFrom_.reset();
        self->interactiveTo_.reset();
        from->setMovingFromParent_(true);
        from->willMoveToParentViewController(nullptr);
        auto& kids = self->children_;
        kids.erase(std::remove(kids.begin(), kids.end(), from), kids.end());
        self->syncBar();
        if (from->viewIfLoaded())
            from->viewIfLoaded()->removeFromSuperview();
        from->endAppearanceTransition();
        to->endAppearanceTransition();
        from->parent_ = nullptr;
        from->setMovingFromParent_(false);
        from->didMoveToParentViewController(nullptr);
        self->inTransition_ = false;
        if (auto d = self->delegate.lock())
            d->didShowViewController(*self, *to, true);
        self->view()->setNeedsLayout();
    };
    gfx::Rect cf = contentFrame();
    View::animate(
        remaining, 0, AnimationCurveEaseOut,
        [&]() {
            if (auto* v = from->viewIfLoaded())
                v->setFrame(cf.offsetBy(cf.width(), 0));
            if (auto* v = to->viewIfLoaded())
                v->setFrame(cf);
        },
        commit);
}

void NavigationController::cancelInteractivePop() {
    if (!interactive_)
        return;
    auto from = interactiveFrom_;
    auto to = interactiveTo_;
    auto self = std::static_pointer_cast<NavigationController>(sharedFromThis());
    double remaining = kTransitionDuration * interactiveFraction_;
    bool showing = isShowing();
    auto undo = [self, from, to, showing](bool) {
        self->interactive_ = false;
        self->interactiveFrom_.reset();
        self->interactiveTo_.reset();
        if (to->viewIfLoaded())
            to->viewIfLoaded()->removeFromSuperview();
        if (showing) {
            // The screen underneath goes away again and the top one comes back.
            to->beginAppearanceTransition(false, true);
            from->beginAppearanceTransition(true, true);
            to->endAppearanceTransition();
            from->endAppearanceTransition();
        }
        self->inTransition_ = false;
        self->view()->setNeedsLayout();
    };
    gfx::Rect cf = contentFrame();
    View::animate(
        remaining, 0, AnimationCurveEaseOut,
        [&]() {
            if (auto* v = from->viewIfLoaded())
                v->setFrame(cf);
            if (auto* v = to->viewIfLoaded())
                v->setFrame(cf.offsetBy(-0.3 * cf.width(), 0));
        },
        undo);
}

void NavigationController::handleEdgePan(PanGestureRecognizer& pan) {
    double width = std::max(1.0, view()->bounds().width());
    switch (pan.state()) {
        case GestureState::Began:
            beginInteractivePop();
            break;
        case GestureState::Changed:
            updateInteractivePop(pan.translationInView(view().get()).x / width);
            break;
        case GestureState::Ended:
            if (interactiveFraction_ > 0.5 || pan.velocityInView(view().get()).x > 300)
                finishInteractivePop();
            else
                cancelInteractivePop();
            break;
        case GestureState::Cancelled:
        case GestureState::Failed:
            cancelInteractivePop();
            break;
        default:
            break;
    }
}

}  // namespace ui
