/*
 * Shows one page controller inside the container's view. setViewControllers keeps only the first
 * controller given, makes it a child, swaps its view in through show(), then detaches the page
 * that was there, and always calls the completion synchronously with true. show() wraps each view
 * removal and insertion in appearance transitions only while the container itself is appearing or
 * has appeared. childrenForAppearanceForwarding passes the container's own appearance calls only
 * to a page whose view actually sits inside the container's view.
 */
#include "platform/ui/PageViewController.h"

#include "platform/ui/Screen.h"

namespace ui {

PageViewController::PageViewController(PageViewControllerTransitionStyle style,
                                       PageViewControllerNavigationOrientation orientation,
                                       PageViewControllerSpineLocation spine)
    : m_style(style), m_orientation(orientation), m_spine(spine) {}

void PageViewController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(v);
    // Puts in a page set before the view existed, since setViewControllers skips show() until the
    // view is loaded.
    show(nullptr);
}

void PageViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                            PageViewControllerNavigationDirection direction,
                                            bool,
                                            std::function<void(bool)> completion) {
    m_direction = direction;
    // The page shown before the change, compared by pointer with the new one: passing the same
    // controller again skips every step below except the completion.
    std::shared_ptr<ViewController> previous = m_pages.empty() ? nullptr : m_pages.front();
    m_pages.clear();
    // Only the first controller counts, and a null first entry leaves no page: {A, B} keeps A,
    // while {} or {nullptr, A} empties the container.
    if (!controllers.empty() && controllers.front()) {
        m_pages.push_back(controllers.front());
    }
    std::shared_ptr<ViewController> current = m_pages.empty() ? nullptr : m_pages.front();
    if (previous != current) {
        if (current) {
            // A controller already parented here is not added a second time.
            if (current->parentViewController() != this) {
                addChildViewController(current);
                current->didMoveToParentViewController(this);
            }
        }
        // Before the view is loaded there is nothing to swap, and loadView() shows the page later.
        if (isViewLoaded()) {
            show(previous.get());
        }
        // The old page is detached only after show() has taken its view out and ended its
        // disappearance.
        if (previous) {
            previous->willMoveToParentViewController(nullptr);
            previous->removeFromParentViewController();
        }
    }
    if (completion) {
        completion(true);
    }
}

void PageViewController::show(ViewController* previous) {
    View* v = viewIfLoaded();
    if (!v) {
        return;
    }
    // Appearance calls reach pages only while the container is on screen or coming on; otherwise
    // views are just moved.
    bool showing = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    if (previous) {
        // Only a view that is actually inside the container is taken out, so an unloaded or
        // elsewhere-placed previous page is left alone.
        if (previous->viewIfLoaded() && previous->viewIfLoaded()->superview() == v) {
            if (showing) {
                previous->beginAppearanceTransition(false, false);
            }
            previous->viewIfLoaded()->removeFromSuperview();
            if (showing) {
                previous->endAppearanceTransition();
            }
        }
    }
    if (m_pages.empty()) {
        return;
    }
    ViewController* current = m_pages.front().get();
    const ViewPtr& cv = current->view();
    // A page already inside keeps its frame, so a page that lays itself out is not reset to the
    // bounds.
    if (cv->superview() == v) {
        return;
    }
    cv->setFrame(v->bounds());
    cv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    if (showing) {
        current->beginAppearanceTransition(true, false);
    }
    v->addSubview(cv);
    if (showing) {
        current->endAppearanceTransition();
    }
}

std::vector<ViewController*> PageViewController::childrenForAppearanceForwarding() {
    std::vector<ViewController*> list;
    if (!m_pages.empty() && m_pages.front()->viewIfLoaded() && viewIfLoaded() &&
        m_pages.front()->viewIfLoaded()->superview() == viewIfLoaded()) {
        list.push_back(m_pages.front().get());
    }
    return list;
}

}  // namespace ui
