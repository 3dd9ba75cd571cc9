#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewController.h"

namespace kit {

class PagerTabStripViewController;

// Supplies the pages (called when the pager loads and on every reload; the pages may be made anew
// each time).
class PagerTabStripDataSource {
public:
    virtual ~PagerTabStripDataSource() = default;
    virtual std::vector<ui::ViewControllerPtr> childViewControllersForPagerTabStripViewController(
        PagerTabStripViewController& pager) = 0;
};

// What a page tells the strip about itself: its title and its colour in the strip.
class PagerTabStripChildItem {
public:
    virtual ~PagerTabStripChildItem() = default;
    virtual std::string titleForPagerTabStripViewController(PagerTabStripViewController& pager) = 0;
    virtual gfx::Color colorForPagerTabStripViewController(PagerTabStripViewController&) {
        return gfx::Color::white();
    }
};

// A segmented pager tab strip: the pages side by side in a horizontally paging scroll view, and a
// segmented control with their titles in the navigation bar's title view. Swiping moves between
// pages and the selected segment follows (continuously with the progressive indicator: it changes
// as soon as the next page is more than half on screen); tapping a segment scrolls to its page.
// Only the page on screen gets the appear and disappear calls.
//
// The data source is the object set as `dataSource`, else the pager itself when it answers for
// its pages (a subclass that also derives from PagerTabStripDataSource).
class PagerTabStripViewController : public ui::ViewController {
public:
    PagerTabStripViewController();

    std::weak_ptr<PagerTabStripDataSource> dataSource;
    bool isProgressiveIndicator = false;
    bool isElasticIndicatorLimit = false;

    size_t currentIndex() const { return m_current; }
    const std::vector<ui::ViewControllerPtr>& pagerChildren() const { return m_pages; }
    void moveToViewControllerAtIndex(size_t index, bool animated = true);
    // Asks the data source for the pages again.
    void reloadPagerTabStripView();

    ui::SegmentedControl& segmentedControl() { return *m_segments; }
    ui::ScrollView& containerView();

    void loadView() override;

protected:
    std::vector<ui::ViewController*> childrenForAppearanceForwarding() override;
    void layoutContainer() override;

private:
    class ScrollObserver;
    void pageChanged(size_t index);
    void scrolled();
    void loadPages();

    std::shared_ptr<ui::SegmentedControl> m_segments;
    std::shared_ptr<ui::ScrollView> m_container;
    std::shared_ptr<ScrollObserver> m_observer;
    std::vector<ui::ViewControllerPtr> m_pages;
    size_t m_current = 0;
};

}  // namespace kit
