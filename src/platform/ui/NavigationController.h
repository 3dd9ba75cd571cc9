#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

class NavigationController;
class PanGestureRecognizer;
class GestureRecognizerDelegate;

// UINavigationControllerDelegate.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController& nav, ViewController& vc, bool animated) {}
    virtual void didShowViewController(NavigationController& nav, ViewController& vc, bool animated) {}
};

// UINavigationController: a stack of controllers under a navigation bar. The top controller's view
// fills the area below the bar (the whole view when the bar is hidden) and above the tab bar of a
// tab bar controller around it (unless a controller on the stack hides it). Pushes and pops slide
// over kTransitionDuration; the life-cycle calls come in UIKit's order: the new view loads, the old
// controller's viewWillDisappear, the new one's viewWillAppear, then, when the slide ends, the old
// one's viewDidDisappear and the new one's viewDidAppear.
//
// The stack changes at once (viewControllers() answers the new stack immediately); a popped
// controller keeps its navigationController() until it has disappeared.
class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    ~NavigationController() override;

    static constexpr double kTransitionDuration = 0.35;
    static constexpr double kBarAnimationDuration = 0.2;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
        return childViewControllers();
    }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    ViewController* topViewController() const;
    // The top controller, or what it presents.
    ViewController* visibleViewController() const;

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(ViewController* controller,
                                                                     bool animated);

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    View& toolbar();
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden, bool animated = false);

    // Whether a push or pop is under way (animated or driven by a gesture).
    bool isInTransition() const { return m_inTransition; }

    // The system's edge-swipe pop (a pan from the left edge).
    PanGestureRecognizer* interactivePopGestureRecognizer() const { return m_edgePan.get(); }

    // An interactive pop driven by a gesture: begin (false when no pop is possible now), follow the
    // finger with a fraction 0...1, then finish (the pop happens) or cancel (the stack stays).
    bool beginInteractivePop();
    void updateInteractivePop(double fraction);
    void finishInteractivePop();
    void cancelInteractivePop();
    bool isInteractivelyPopping() const { return m_interactive; }

    std::weak_ptr<NavigationControllerDelegate> delegate;

    // The frame the top controller's view gets.
    gfx::Rect contentFrame();

    // Runs for every navigation controller right after its view is made: what an application adds
    // to all its navigation stacks (a gesture, say) goes here.
    static std::function<void(NavigationController&)>& viewLoadedHook();

    void loadView() override;
    // The top controller's view goes back into the stack when the stack appears: a controller
    // covered by a presented one may have let its view go on a memory warning.
    void viewWillAppear(bool animated) override;

protected:
    std::vector<ViewController*> childrenForAppearanceForwarding() override;
    void layoutContainer() override;

private:
    void syncBar();
    bool isShowing() const;
    void completeTransition(const std::shared_ptr<ViewController>& from,
                            const std::shared_ptr<ViewController>& to,
                            bool popping,
                            bool animated);
    void transition(const std::shared_ptr<ViewController>& from,
                    const std::shared_ptr<ViewController>& to,
                    bool popping,
                    bool animated,
                    std::vector<std::shared_ptr<ViewController>> removed);
    void handleEdgePan(PanGestureRecognizer& pan);

    NavigationBarPtr m_bar;
    ViewPtr m_container;
    ViewPtr m_toolbar;
    bool m_barHidden = false;
    bool m_toolbarHidden = true;
    bool m_inTransition = false;
    bool m_interactive = false;
    double m_interactiveFraction = 0;
    std::shared_ptr<ViewController> m_interactiveFrom;
    std::shared_ptr<ViewController> m_interactiveTo;
    std::shared_ptr<PanGestureRecognizer> m_edgePan;
    std::shared_ptr<GestureRecognizerDelegate> m_edgeDelegate;
    bool m_barAnimating = false;
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

}  // namespace ui
