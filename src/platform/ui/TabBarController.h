#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TabBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TabBarController;

// UITabBarControllerDelegate.
class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController& tabs, ViewController& vc) { return true; }
    virtual void didSelectViewController(TabBarController& tabs, ViewController& vc) {}
};

// UITabBarController: one child shown at a time over the whole view, with the tab bar along the
// bottom as a direct subview of the controller's view. Tapping the selected tab again takes a
// navigation stack back to its first screen.
class TabBarController : public ViewController {
public:
    TabBarController();
    ~TabBarController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
        return childViewControllers();
    }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    size_t selectedIndex() const { return m_selected; }
    void setSelectedIndex(size_t index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(ViewController* controller);

    TabBar& tabBar() { return *m_tabBar; }
    // Hides (or shows) every tab bar among the direct subviews of the view, as screens that want the
    // whole height do (they may have moved the bar or added one). Nothing before the view loads.
    void setTabBarsHidden(bool hidden);
    std::weak_ptr<TabBarControllerDelegate> delegate;

    void loadView() override;

protected:
    std::vector<ViewController*> childrenForAppearanceForwarding() override;
    void layoutContainer() override;

private:
    void userSelected(int index);
    void showSelected(ViewController* previous);
    void syncItems();

    TabBarPtr m_tabBar;
    size_t m_selected = 0;
    // Whether the tab bar is hidden because a pushed screen asked for it.
    bool m_hiddenForPush = false;
};

using TabBarControllerPtr = std::shared_ptr<TabBarController>;

}  // namespace ui
