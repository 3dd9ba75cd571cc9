#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

class PageViewController;

enum class PageViewControllerTransitionStyle { PageCurl, Scroll };
enum class PageViewControllerNavigationOrientation { Horizontal, Vertical };
enum class PageViewControllerNavigationDirection { Forward, Reverse };
enum class PageViewControllerSpineLocation { None, Min, Mid, Max };

// UIPageViewControllerDataSource (held weakly): the neighbours of a page. The pages the reader
// shows turn by its own gestures, so its source answers nothing both ways and the container never
// turns a page by itself.
class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    virtual std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController&) {
        return nullptr;
    }
    virtual std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController&) {
        return nullptr;
    }
};

// UIPageViewControllerDelegate (held weakly); nothing is asked of it yet.
class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
};

// UIPageViewController showing one page at a time. setViewControllers replaces the page on show
// with the first controller given: the old page leaves (its view removed, its appearance ended,
// removed from the children), the new one becomes the only child and its view is given the
// container's bounds once, resizing with it afterwards; a page that lays itself out keeps its frame.
// Setting pages is never animated here; the direction is kept for the caller.
class PageViewController : public ViewController {
public:
    explicit PageViewController(
        PageViewControllerTransitionStyle style = PageViewControllerTransitionStyle::PageCurl,
        PageViewControllerNavigationOrientation orientation =
            PageViewControllerNavigationOrientation::Horizontal,
        PageViewControllerSpineLocation spine = PageViewControllerSpineLocation::Min);

    PageViewControllerTransitionStyle transitionStyle() const { return m_style; }
    PageViewControllerNavigationOrientation navigationOrientation() const { return m_orientation; }
    PageViewControllerSpineLocation spineLocation() const { return m_spine; }

    std::weak_ptr<PageViewControllerDataSource> dataSource;
    std::weak_ptr<PageViewControllerDelegate> delegate;

    // The pages shown (one at most).
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_pages; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                            PageViewControllerNavigationDirection direction,
                            bool animated,
                            std::function<void(bool finished)> completion = {});
    PageViewControllerNavigationDirection lastDirection() const { return m_direction; }

    void loadView() override;

protected:
    std::vector<ViewController*> childrenForAppearanceForwarding() override;

private:
    void show(ViewController* previous);

    PageViewControllerTransitionStyle m_style;
    PageViewControllerNavigationOrientation m_orientation;
    PageViewControllerSpineLocation m_spine;
    PageViewControllerNavigationDirection m_direction = PageViewControllerNavigationDirection::Forward;
    std::vector<std::shared_ptr<ViewController>> m_pages;
};

using PageViewControllerPtr = std::shared_ptr<PageViewController>;

}  // namespace ui
