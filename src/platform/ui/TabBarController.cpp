/*
 * Manages child controllers behind a tab bar. setViewControllers replaces the children, and
 * syncItems mirrors their tab items and the selection into the bar. showSelected swaps the
 * selected child's view in just below the bar, sending appearance transitions only while this
 * controller is appearing or appeared. Taps arrive through userSelected, which consults the
 * delegate, pops a navigation child to its root when its tab is already selected, and then informs
 * the delegate. layoutContainer sizes the shown child to the full view and hides the bar while any
 * pushed screen of a navigation child asks for it.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"

namespace ui {

TabBarController::TabBarController() {
    m_tabBar = std::make_shared<TabBar>();
    // The lambda captures this; the destructor clears it and the bar's items, since both refer to
    // this controller and its children.
    m_tabBar->m_onSelect = [this](int index) { userSelected(index); };
}

TabBarController::~TabBarController() {
    m_tabBar->m_onSelect = nullptr;
    m_tabBar->setItems({});
}

void TabBarController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    gfx::Rect b = v->bounds();
    // The bar fills the bottom kHeight points, and its flexible top margin keeps it pinned there
    // as the view resizes.
    m_tabBar->setFrame({0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
    m_tabBar->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    v->addSubview(m_tabBar);
    setView(v);
    // No previous controller on first load, so nothing is removed.
    showSelected(nullptr);
}

void TabBarController::syncItems() {
    std::vector<TabBarItem*> items;
    for (auto& c : childViewControllers()) {
        items.push_back(&c->tabBarItem());
    }
    m_tabBar->setItems(std::move(items));
    // -1 when there are no children, so the bar shows no selection.
    m_tabBar->setSelectedIndex(childViewControllers().empty() ? -1 : static_cast<int>(m_selected));
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
    ViewController* previous = selectedViewController();
    // Appearance transitions go to the outgoing selected child only while this controller is on
    // screen.
    bool showing =
        isViewLoaded() && (appearance() == Appearance::Appeared || appearance() == Appearance::Appearing);
    // Works on a copy, so removing children inside the loop does not disturb the iteration.
    auto old = childViewControllers();
    for (auto& c : old) {
        if (c->viewIfLoaded() && c->viewIfLoaded()->superview() == viewIfLoaded()) {
            if (showing && c.get() == previous) {
                c->beginAppearanceTransition(false, false);
            }
            c->viewIfLoaded()->removeFromSuperview();
            if (showing && c.get() == previous) {
                c->endAppearanceTransition();
            }
        }
        c->willMoveToParentViewController(nullptr);
        c->removeFromParentViewController();
    }
    for (auto& c : controllers) {
        addChildViewController(c);
        c->didMoveToParentViewController(this);
    }
    // An out-of-range selection resets to 0; with no children, selectedViewController then returns
    // nullptr.
    if (m_selected >= controllers.size()) {
        m_selected = 0;
    }
    syncItems();
    if (isViewLoaded()) {
        showSelected(nullptr);
    }
}

ViewController* TabBarController::selectedViewController() const {
    auto& list = childViewControllers();
    if (m_selected >= list.size()) {
        return nullptr;
    }
    return list[m_selected].get();
}

void TabBarController::setSelectedIndex(size_t index) {
    auto& list = childViewControllers();
    if (index >= list.size()) {
        return;
    }
    // Reselecting a tab whose view is already shown does nothing. The same index whose view is not
    // yet shown still goes through showSelected.
    if (index == m_selected && isViewLoaded() && selectedViewController() &&
        selectedViewController()->viewIfLoaded() &&
        selectedViewController()->viewIfLoaded()->superview() == viewIfLoaded()) {
        return;
    }
    ViewController* previous = selectedViewController();
    m_selected = index;
    m_tabBar->setSelectedIndex(static_cast<int>(index));
    if (isViewLoaded()) {
        // If the selected controller object is unchanged, there is nothing to remove.
        showSelected(previous == selectedViewController() ? nullptr : previous);
    }
}

void TabBarController::setSelectedViewController(ViewController* controller) {
    auto& list = childViewControllers();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == controller) {
            setSelectedIndex(i);
            return;
        }
    }
}

void TabBarController::userSelected(int index) {
    auto& list = childViewControllers();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return;
    }
    auto vc = list[static_cast<size_t>(index)];
    if (auto d = delegate.lock()) {
        // A delegate veto stops everything: the tab stays, and didSelect is not sent.
        if (!d->shouldSelectViewController(*this, *vc)) {
            return;
        }
    }
    if (static_cast<size_t>(index) == m_selected) {
        // Tapping the current tab resets a navigation child to its root instead of reselecting it.
        if (auto* nav = dynamic_cast<NavigationController*>(vc.get())) {
            nav->popToRootViewController(true);
        }
    } else {
        setSelectedIndex(static_cast<size_t>(index));
    }
    if (auto d = delegate.lock()) {
        d->didSelectViewController(*this, *vc);
    }
}

void TabBarController::showSelected(ViewController* previous) {
    const ViewPtr& v = view();
    bool showing = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    ViewController* current = selectedViewController();
    if (previous && previous != current) {
        if (showing) {
            previous->beginAppearanceTransition(false, false);
        }
        if (previous->viewIfLoaded() && previous->viewIfLoaded()->superview() == v.get()) {
            previous->viewIfLoaded()->removeFromSuperview();
        }
        if (showing) {
            previous->endAppearanceTransition();
        }
    }
    // The bar is re-synced before the early return, so the selection shows even when no child is
    // selected.
    syncItems();
    if (!current) {
        return;
    }
    const ViewPtr& cv = current->view();
    // The child view is added only when it is not already in place, so repeated calls don't resend
    // appearance transitions. It is inserted below the bar, keeping the bar on top.
    if (cv->superview() != v.get()) {
        cv->setFrame(v->bounds());
        cv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        if (showing) {
            current->beginAppearanceTransition(true, false);
        }
        v->insertSubviewBelow(cv, m_tabBar.get());
        if (showing) {
            current->endAppearanceTransition();
        }
    }
    v->setNeedsLayout();
}

std::vector<ViewController*> TabBarController::childrenForAppearanceForwarding() {
    std::vector<ViewController*> list;
    if (ViewController* vc = selectedViewController()) {
        if (vc->viewIfLoaded() && viewIfLoaded() && vc->viewIfLoaded()->superview() == viewIfLoaded()) {
            list.push_back(vc);
        }
    }
    return list;
}

void TabBarController::layoutContainer() {
    const ViewPtr& v = view();
    gfx::Rect b = v->bounds();
    ViewController* current = selectedViewController();
    if (current && current->viewIfLoaded() && current->viewIfLoaded()->superview() == v.get()) {
        current->viewIfLoaded()->setFrame(b);
    }
    // A pushed screen that hides the bottom bar hides the tab bar while it is on the stack.
    bool hides = false;
    if (auto* nav = dynamic_cast<NavigationController*>(current)) {
        auto& stack = nav->viewControllers();
        // Starts at 1: only pushed screens can hide the bar, not the navigation root.
        for (size_t i = 1; i < stack.size(); ++i) {
            hides = hides || stack[i]->hidesBottomBarWhenPushed;
        }
    }
    // The bar's hidden state changes only when the pushed-screen state changes, so a layout does
    // not undo a bar hidden through setTabBarsHidden.
    if (hides != m_hiddenForPush) {
        m_hiddenForPush = hides;
        m_tabBar->setHidden(hides);
    }
    // The children lay out again: the room the bar leaves them may have changed.
    for (auto& c : childViewControllers()) {
        if (c->viewIfLoaded()) {
            c->viewIfLoaded()->setNeedsLayout();
        }
    }
}

void TabBarController::setTabBarsHidden(bool hidden) {
    if (!isViewLoaded()) {
        return;
    }
    for (const auto& subview : view()->subviews()) {
        // Matches every TabBar subview of the view by type, not just m_tabBar.
        if (dynamic_cast<TabBar*>(subview.get()) != nullptr) {
            subview->setHidden(hidden);
        }
    }
}

}  // namespace ui
