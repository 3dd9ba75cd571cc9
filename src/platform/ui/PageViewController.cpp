#include "platform/ui/PageViewController.h"

#include "platform/ui/Screen.h"

namespace ui {

PageViewController::PageViewController(PageViewControllerTransitionStyle style,
                                       PageViewControllerNavigationOrientation orientation,
                                       PageViewControllerSpineLocation spine)
    : style_(style), orientation_(orientation), spine_(spine) {}

void PageViewController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(v);
    show(nullptr);
}

void PageViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                            PageViewControllerNavigationDirection direction,
                                            bool,
                                            std::function<void(bool)> completion) {
    direction_ = direction;
    std::shared_ptr<ViewController> previous = pages_.empty() ? nullptr : pages_.front();
    pages_.clear();
    if (!controllers.empty() && controllers.front())
        pages_.push_back(controllers.front());
    std::shared_ptr<ViewController> current = pages_.empty() ? nullptr : pages_.front();
    if (previous != current) {
        if (current) {
            if (current->parentViewController() != this) {
                addChildViewController(current);
                current->didMoveToParentViewController(this);
            }
        }
        if (isViewLoaded())
            show(previous.get());
        if (previous) {
            previous->willMoveToParentViewController(nullptr);
            previous->removeFromParentViewController();
        }
    }
    if (completion)
        completion(true);
}

void PageViewController::show(ViewController* previous) {
    View* v = viewIfLoaded();
    if (!v)
        return;
    bool showing = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    if (previous) {
        if (previous->viewIfLoaded() && previous->viewIfLoaded()->superview() == v) {
            if (showing)
                previous->beginAppearanceTransition(false, false);
            previous->viewIfLoaded()->removeFromSuperview();
            if (showing)
                previous->endAppearanceTransition();
        }
    }
    if (pages_.empty())
        return;
    ViewController* current = pages_.front().get();
    const ViewPtr& cv = current->view();
    if (cv->superview() == v)
        return;
    cv->setFrame(v->bounds());
    cv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    if (showing)
        current->beginAppearanceTransition(true, false);
    v->addSubview(cv);
    if (showing)
        current->endAppearanceTransition();
}

std::vector<ViewController*> PageViewController::childrenForAppearanceForwarding() {
    std::vector<ViewController*> list;
    if (!pages_.empty() && pages_.front()->viewIfLoaded() && viewIfLoaded() &&
        pages_.front()->viewIfLoaded()->superview() == viewIfLoaded())
        list.push_back(pages_.front().get());
    return list;
}

}  // namespace ui
