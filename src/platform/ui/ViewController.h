#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Lifetime.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationController;
class TabBarController;
class Storyboard;

enum class ModalPresentationStyle {
    FullScreen,
    PageSheet,
    FormSheet,
    CurrentContext,
    OverFullScreen,
    OverCurrentContext
};
enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve };

enum RectEdge : unsigned {
    RectEdgeNone = 0,
    RectEdgeTop = 1 << 0,
    RectEdgeLeft = 1 << 1,
    RectEdgeBottom = 1 << 2,
    RectEdgeRight = 1 << 3,
    RectEdgeAll = 15,
};

// UIViewController with UIKit's life cycle:
// - the view is made on first use of view() (loadView, then viewDidLoad), never before;
// - viewWillAppear/viewDidAppear and viewWillDisappear/viewDidDisappear come in pairs as the view
//   enters and leaves a visible window (as a window's root, on a navigation stack, as a selected
//   tab, presented); containers pass them on to the child they show;
// - didReceiveMemoryWarning on a memory warning (dropping the view is the subclass's choice).
//
// Controllers are made with std::make_shared. A container owns its children; a presenting
// controller owns the one it presents.
class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;

    template <class T = ViewController, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }
    std::shared_ptr<ViewController> sharedFromThis() {
        return std::static_pointer_cast<ViewController>(shared_from_this());
    }

    // The screen's lifetime scope: timers, delayed steps, tasks, observers and callbacks bound to it
    // stop when the screen ends it (on leaving) or is destroyed; a bound callback keeps the screen
    // alive while it runs.
    Lifetime& lifetime();
    const Lifetime& lifetime() const { return m_lifetime; }

    // The view, loaded on first use.
    const ViewPtr& view();
    View* viewIfLoaded() const { return m_view.get(); }
    bool isViewLoaded() const { return m_view != nullptr; }
    // Replaces the view (nullptr drops it; the next view() loads it again).
    void setView(ViewPtr view);
    void loadViewIfNeeded() { view(); }

    // Makes the view: a plain white view the size of the screen. Subclasses build their own.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    // The title also becomes the navigation item's and tab bar item's title.
    const std::string& title() const { return m_title; }
    virtual void setTitle(std::string title);
    NavigationItem& navigationItem() { return m_navigationItem; }
    TabBarItem& tabBarItem() { return m_tabBarItem; }

    // Containment.
    ViewController* parentViewController() const { return m_parent; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) {}
    virtual void didMoveToParentViewController(ViewController* parent) {}
    // The nearest navigation / tab bar controller above this one.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation. The presented controller covers the window; the presenting one is the
    // front-most controller of the window (the root, or what it presents).
    void presentViewController(const std::shared_ptr<ViewController>& controller,
                               bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller (or its container) presented, or, when it presents nothing,
    // this controller itself.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const;
    ViewController* presentingViewController() const;
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    bool isMovingToParentViewController() const { return m_movingToParent; }
    bool isMovingFromParentViewController() const { return m_movingFromParent; }
    ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::CoverVertical;
    static constexpr double kPresentationDuration = 0.35;

    // Status bar wishes, applied by setNeedsStatusBarAppearanceUpdate.
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    // Applies the front controller's wishes to the status bar.
    void setNeedsStatusBarAppearanceUpdate();

    // Layout wishes the containers honour.
    bool automaticallyAdjustsScrollViewInsets = true;
    unsigned edgesForExtendedLayout = RectEdgeAll;
    bool hidesBottomBarWhenPushed = false;

    // For the full-screen swipe-back gesture: the pop may not begin on this screen, or only from
    // within this distance of the left edge (0: anywhere).
    bool interactivePopDisabled = false;
    double interactivePopMaxAllowedInitialDistanceToLeftEdge = 0;

    // The storyboard and scene this controller was made from.
    Storyboard* storyboard() const { return m_storyboard; }
    const std::string& storyboardIdentifier() const { return m_storyboardIdentifier; }
    void setStoryboard_(Storyboard* storyboard, std::string identifier) {
        m_storyboard = storyboard;
        m_storyboardIdentifier = std::move(identifier);
    }

    ns::Orientation interfaceOrientation() const;
    virtual bool shouldAutorotate() const { return true; }

    // Appearance transitions (containers call these on their children).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return m_appearance; }
    bool isVisible_() const {
        return m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared;
    }

    Responder* nextResponder() const override;

    // Tells every live controller about low memory.
    static void sendMemoryWarning();

    // Called by the root view's layout pass: containers place their children here, before the
    // view's own layoutSubviews.
    void layoutRootView_();

protected:
    // The children that appear and disappear with this controller (containers: the shown child).
    virtual std::vector<ViewController*> childrenForAppearanceForwarding();
    // Containers lay out their children here (the root view's bounds are final).
    virtual void layoutContainer() {}
    void setMovingToParent_(bool moving) { m_movingToParent = moving; }
    void setMovingFromParent_(bool moving) { m_movingFromParent = moving; }

private:
    friend class NavigationController;
    friend class TabBarController;
    void presentNow(const std::shared_ptr<ViewController>& controller,
                    bool animated,
                    std::function<void()> completion);
    void dismissPresented(bool animated, std::function<void()> completion);
    ViewController* rootAncestor();
    // Ends the scope of this screen and of every screen it holds, as a container that leaves.
    void endScopes();

    ViewPtr m_view;
    bool m_loadingView = false;
    std::string m_title;
    NavigationItem m_navigationItem;
    TabBarItem m_tabBarItem;
    ViewController* m_parent = nullptr;
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::shared_ptr<ViewController> m_presented;
    ViewController* m_presenting = nullptr;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    bool m_movingToParent = false;
    bool m_movingFromParent = false;
    bool m_appearanceAnimated = false;
    Appearance m_appearance = Appearance::Disappeared;
    Storyboard* m_storyboard = nullptr;
    Lifetime m_lifetime;
    bool m_lifetimeOwned = false;
    std::string m_storyboardIdentifier;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace ui
