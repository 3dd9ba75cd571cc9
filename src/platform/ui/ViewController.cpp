#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
std::vector<ViewController*>& liveControllers() {
    static auto& list = *new std::vector<ViewController*>;
    return list;
}

void postCompletion(std::function<void()> completion) {
    if (completion)
        ns::RunLoop::main().post(std::move(completion));
}
}  // namespace

ViewController::ViewController() {
    liveControllers().push_back(this);
}

ViewController::~ViewController() {
    auto& list = liveControllers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (view_ && view_->viewController() == this)
        view_->setViewController_(nullptr);
    for (auto& child : children_)
        child->parent_ = nullptr;
    if (presented_)
        presented_->presenting_ = nullptr;
}

const ViewPtr& ViewController::view() {
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        if (!view_)
            ViewController::loadView();
        loadingView_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(ViewPtr view) {
    if (view_ && view_->viewController() == this)
        view_->setViewController_(nullptr);
    view_ = std::move(view);
    if (view_)
        view_->setViewController_(this);
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(v);
}

void ViewController::setTitle(std::string title) {
    title_ = std::move(title);
    navigationItem_.setTitle(title_);
    tabBarItem_.setTitle(title_);
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this || child->parent_ == this)
        return;
    if (child->parent_)
        child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = parent_;
    if (!parent)
        return;
    auto keep = sharedFromThis();
    auto& list = parent->children_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.get() == this; }),
               list.end());
    parent_ = nullptr;
    didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* tab = dynamic_cast<TabBarController*>(p))
            return tab;
    }
    return nullptr;
}

ViewController* ViewController::rootAncestor() {
    ViewController* v = this;
    while (v->parent_)
        v = v->parent_;
    return v;
}

ViewController* ViewController::presentedViewController() const {
    for (const ViewController* v = this; v; v = v->parent_) {
        if (v->presented_)
            return v->presented_.get();
    }
    return nullptr;
}

ViewController* ViewController::presentingViewController() const {
    for (const ViewController* v = this; v; v = v->parent_) {
        if (v->presenting_)
            return v->presenting_;
    }
    return nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller,
                                           bool animated,
                                           std::function<void()> completion) {
    if (!controller || controller.get() == this || controller->presenting_)
        return;
    ViewController* host = rootAncestor();
    while (host->presented_)
        host = host->presented_.get();
    host->presentNow(controller, animated, std::move(completion));
}

void ViewController::presentNow(const std::shared_ptr<ViewController>& vc,
                                bool animated,
                                std::function<void()> completion) {
    Window* window = isViewLoaded() ? view_->window() : nullptr;
    if (!window)
        window = Window::keyWindow();
    presented_ = vc;
    vc->presenting_ = this;
    if (!window) {
        // Nothing on screen: the link is made, nothing appears.
        postCompletion(std::move(completion));
        return;
    }
    vc->beingPresented_ = true;
    const ViewPtr& pv = vc->view();
    pv->setFrame(window->bounds());
    pv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    bool covers = vc->modalPresentationStyle != ModalPresentationStyle::OverFullScreen &&
                  vc->modalPresentationStyle != ModalPresentationStyle::OverCurrentContext;
    vc->beginAppearanceTransition(true, animated);
    if (covers)
        beginAppearanceTransition(false, animated);
    window->addSubview(pv);

    std::weak_ptr<ViewController> weakVc = vc;
    std::weak_ptr<ViewController> weakHost = std::static_pointer_cast<ViewController>(shared_from_this());
    auto finish = [weakVc, weakHost, covers, completion = std::move(completion)](bool) mutable {
        auto host = weakHost.lock();
        auto vc = weakVc.lock();
        if (covers && host && host->view_ && vc && host->presented_ == vc)
            host->view_->removeFromSuperview();
        if (vc) {
            vc->endAppearanceTransition();
            vc->beingPresented_ = false;
        }
        if (host && covers)
            host->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (!animated) {
        finish(true);
        return;
    }
    gfx::Rect target = window->bounds();
    if (vc->modalTransitionStyle == ModalTransitionStyle::CoverVertical) {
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
    for (ViewController* v = this; v; v = v->parent_) {
        if (v->presented_) {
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
    auto vc = presented_;
    if (!vc) {
        postCompletion(std::move(completion));
        return;
    }
    if (vc->beingDismissed_)
        return;
    // Everything presented above goes first, at once.
    if (vc->presented_)
        vc->dismissPresented(false, {});
    Window* window = vc->isViewLoaded() ? vc->view_->window() : nullptr;
    if (!window) {
        presented_.reset();
        vc->presenting_ = nullptr;
        postCompletion(std::move(completion));
        return;
    }
    vc->beingDismissed_ = true;
    bool covers = vc->modalPresentationStyle != ModalPresentationStyle::OverFullScreen &&
                  vc->modalPresentationStyle != ModalPresentationStyle::OverCurrentContext;
    vc->beginAppearanceTransition(false, animated);
    if (covers) {
        const ViewPtr& hostView = view();
        if (hostView->window() != window) {
            auto& subs = window->subviews();
            auto it = std::find(subs.begin(), subs.end(), vc->view_);
            size_t index = it == subs.end() ? 0 : static_cast<size_t>(it - subs.begin());
            hostView->setFrame(window->bounds());
            window->insertSubview(hostView, index);
        }
        beginAppearanceTransition(true, animated);
    }
    std::weak_ptr<ViewController> weakHost = std::static_pointer_cast<ViewController>(shared_from_this());
    auto finish = [vc, weakHost, covers, completion = std::move(completion)](bool) mutable {
        if (vc->view_)
            vc->view_->removeFromSuperview();
        vc->endAppearanceTransition();
        vc->beingDismissed_ = false;
        auto host = weakHost.lock();
        if (host) {
            if (host->presented_ == vc)
                host->presented_.reset();
            if (covers)
                host->endAppearanceTransition();
        }
        vc->presenting_ = nullptr;
        if (completion)
            completion();
    };
    if (!animated) {
        finish(true);
        return;
    }
    ViewPtr pv = vc->view_;
    gfx::Rect bounds = window->bounds();
    if (vc->modalTransitionStyle == ModalTransitionStyle::CoverVertical) {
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
    ViewController* front = window ? window->frontViewController() : this;
    if (!front)
        front = this;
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
    app.setStatusBarStyle(front->preferredStatusBarStyle());
    if (app.isStatusBarHidden() != front->prefersStatusBarHidden())
        app.setStatusBarHidden(front->prefersStatusBarHidden());
}

ns::Orientation ViewController::interfaceOrientation() const {
    return ns::DeviceProfile::current().statusBarOrientation;
}

std::vector<ViewController*> ViewController::childrenForAppearanceForwarding() {
    std::vector<ViewController*> list;
    if (!view_)
        return list;
    for (auto& c : children_) {
        if (c->view_ && c->view_->isDescendantOf(view_.get()))
            list.push_back(c.get());
    }
    return list;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    auto keep = weak_from_this().lock();
    appearanceAnimated_ = animated;
    if (appearing) {
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared)
            return;
        appearance_ = Appearance::Appearing;
        view();
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared)
            return;
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (auto* child : childrenForAppearanceForwarding())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    auto keep = weak_from_this().lock();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (auto* child : childrenForAppearanceForwarding())
        child->endAppearanceTransition();
}

Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview())
        return view_->superview();
    if (presenting_)
        return presenting_;
    return parent_;
}

void ViewController::sendMemoryWarning() {
    auto list = liveControllers();
    for (ViewController* vc : list) {
        // A controller destroyed by an earlier one's handler is skipped.
        auto& live = liveControllers();
        if (std::find(live.begin(), live.end(), vc) == live.end())
            continue;
        vc->didReceiveMemoryWarning();
    }
}

void ViewController::layoutRootView_() {
    layoutContainer();
}

}  // namespace ui
