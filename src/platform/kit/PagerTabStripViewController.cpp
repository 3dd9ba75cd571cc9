/*
 * Lays the pages side by side in a horizontally paging scroll view, one page width each, with a
 * segmented control of their titles as the navigation item's title view. loadView builds the
 * container and calls loadPages, which gets the pages, adopts them as children and rebuilds the
 * segments. A segment tap reaches moveToViewControllerAtIndex, which scrolls the container. Scroll
 * callbacks through ScrollObserver reach scrolled, which turns the offset into a page index.
 * pageChanged is where m_current and the selected segment change and where the old and new pages
 * get their appearance calls.
 */
#include "platform/kit/PagerTabStripViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Screen.h"

namespace kit {

// Forwards the container's scroll callbacks to the pager. The pager keeps the observer in
// m_observer and hands it to the container as its delegate.
class PagerTabStripViewController::ScrollObserver : public ui::ScrollViewDelegate {
public:
    explicit ScrollObserver(PagerTabStripViewController* pager) : m_pager(pager) {}
    void scrollViewDidScroll(ui::ScrollView&) override { m_pager->scrolled(); }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { m_pager->scrolled(); }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { m_pager->scrolled(); }

private:
    PagerTabStripViewController* m_pager;
};

PagerTabStripViewController::PagerTabStripViewController() {
    // Made in the constructor, so segmentedControl() can be used before the view loads. The
    // 200-point width is replaced in loadPages once the titles are known.
    m_segments = std::make_shared<ui::SegmentedControl>();
    m_segments->setFrame({0, 0, 200, 29});
    m_segments->addAction(
        [this](ui::Control&) {
            // A negative index means no segment is selected and is ignored. With animated set,
            // this only starts the scroll, and the selection is settled later by the scroll
            // callbacks.
            int index = m_segments->selectedSegmentIndex();
            if (index >= 0) {
                moveToViewControllerAtIndex(static_cast<size_t>(index), true);
            }
        },
        ui::ControlEventValueChanged);
}

ui::ScrollView& PagerTabStripViewController::containerView() {
    // Called for its side effect: loading the view creates m_container, which is dereferenced
    // next.
    view();
    return *m_container;
}

void PagerTabStripViewController::loadView() {
    auto v = std::make_shared<ui::View>(ui::Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_container = std::make_shared<ui::ScrollView>(v->bounds());
    m_container->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Paging with no bounce keeps the offset at whole page widths inside the content.
    m_container->pagingEnabled = true;
    m_container->bounces = false;
    m_container->showsHorizontalScrollIndicator = false;
    m_container->scrollsToTop = false;
    m_observer = std::make_shared<ScrollObserver>(this);
    m_container->setDelegate(m_observer);
    v->addSubview(m_container);
    setView(v);
    navigationItem().setTitleView(m_segments);
    // Pages are first fetched here, so a reloadPagerTabStripView before the view loads does
    // nothing.
    loadPages();
}

void PagerTabStripViewController::loadPages() {
    // An explicit live dataSource wins. Otherwise a subclass that implements the interface answers
    // for itself, through an aliasing shared_ptr that shares the pager's ownership.
    std::shared_ptr<PagerTabStripDataSource> source = dataSource.lock();
    if (!source) {
        if (auto* self = dynamic_cast<PagerTabStripDataSource*>(this)) {
            source = std::shared_ptr<PagerTabStripDataSource>(sharedFromThis(), self);
        }
    }
    // While showing, the current page gets a disappear pair before removal and the new current
    // page an appear pair at the end, so the visible page's appearance calls stay balanced across
    // a reload.
    bool showing = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    for (auto& page : m_pages) {
        if (showing && page.get() == (m_current < m_pages.size() ? m_pages[m_current].get() : nullptr)) {
            page->beginAppearanceTransition(false, false);
            page->endAppearanceTransition();
        }
        if (page->viewIfLoaded()) {
            page->viewIfLoaded()->removeFromSuperview();
        }
        page->removeFromParentViewController();
    }
    // With no source the pager is left with no pages and no segments.
    m_pages = source ? source->childViewControllersForPagerTabStripViewController(*this)
                     : std::vector<ui::ViewControllerPtr>{};
    m_segments->removeAllSegments();
    for (size_t i = 0; i < m_pages.size(); ++i) {
        auto& page = m_pages[i];
        addChildViewController(page);
        page->didMoveToParentViewController(this);
        std::string title = page->title();
        if (auto* item = dynamic_cast<PagerTabStripChildItem*>(page.get())) {
            title = item->titleForPagerTabStripViewController(*this);
            // Each child item sets the tint of the whole control, so the last such page decides
            // the colour.
            m_segments->setTintColor(item->colorForPagerTabStripViewController(*this));
        }
        m_segments->insertSegment(title, static_cast<int>(i));
    }
    gfx::Size s = m_segments->sizeThatFits({0, 0});
    // Width is capped at the screen width less 100: on a 375-wide screen the control is at most
    // 275 wide.
    m_segments->setFrame({0, 0, std::min(s.width, ui::Screen::main().bounds().width() - 100), 29});
    // Keeps the old index inside the new page count: index 4 with 3 new pages becomes 2, and with
    // no pages it becomes 0 with no segment selected.
    m_current = std::min(m_current, m_pages.empty() ? 0 : m_pages.size() - 1);
    m_segments->setSelectedSegmentIndex(m_pages.empty() ? ui::SegmentedControl::kNoSegment
                                                        : static_cast<int>(m_current));
    for (auto& page : m_pages) {
        // page->view() loads every page's view at once, not only the current one.
        m_container->addSubview(page->view());
    }
    view()->setNeedsLayout();
    // Lays out at once, so frames and the offset are right before the appear calls below.
    layoutContainer();
    if (showing && m_current < m_pages.size()) {
        m_pages[m_current]->beginAppearanceTransition(true, false);
        m_pages[m_current]->endAppearanceTransition();
    }
}

void PagerTabStripViewController::reloadPagerTabStripView() {
    if (!isViewLoaded()) {
        return;
    }
    loadPages();
}

// Page i sits at x = i × width: at width 320, page 2 is at 640 and three pages make 960 of
// content. The offset snaps to the current page only when the user is not dragging or flinging, so
// a layout mid-swipe does not jump.
void PagerTabStripViewController::layoutContainer() {
    if (!m_container) {
        return;
    }
    gfx::Rect b = view()->bounds();
    m_container->setFrame(b);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (auto* v = m_pages[i]->viewIfLoaded()) {
            v->setFrame({b.width() * static_cast<double>(i), 0, b.width(), b.height()});
        }
    }
    m_container->setContentSize({b.width() * static_cast<double>(m_pages.size()), b.height()});
    if (!m_container->isDragging() && !m_container->isDecelerating()) {
        m_container->setContentOffset({b.width() * static_cast<double>(m_current), 0});
    }
}

// Only the current page receives the appearance calls forwarded from the pager's own.
std::vector<ui::ViewController*> PagerTabStripViewController::childrenForAppearanceForwarding() {
    std::vector<ui::ViewController*> list;
    if (m_current < m_pages.size()) {
        list.push_back(m_pages[m_current].get());
    }
    return list;
}

void PagerTabStripViewController::moveToViewControllerAtIndex(size_t index, bool animated) {
    // Indexes out of range, and calls before the view has loaded, are ignored.
    if (index >= m_pages.size() || !m_container) {
        return;
    }
    double w = m_container->bounds().width();
    m_container->setContentOffset({w * static_cast<double>(index), 0}, animated);
    // Without animation, pageChanged is called here directly instead of waiting for the scroll
    // callbacks.
    if (!animated) {
        pageChanged(index);
    }
}

void PagerTabStripViewController::scrolled() {
    double w = m_container->bounds().width();
    if (w <= 0 || m_pages.empty()) {
        return;
    }
    // The offset is measured in pages: offset 480 at width 320 is 1.5, which lround rounds to page
    // 2, then clamped to the last page.
    double position = m_container->contentOffset().x / w;
    // With the progressive indicator the selection follows the finger; without it, the resting page.
    if (!isProgressiveIndicator && (m_container->isDragging() || m_container->isDecelerating())) {
        return;
    }
    size_t index =
        static_cast<size_t>(std::clamp(std::lround(position), 0L, static_cast<long>(m_pages.size()) - 1));
    if (index != m_current) {
        pageChanged(index);
    }
}

void PagerTabStripViewController::pageChanged(size_t index) {
    // The same index again, or one out of range, changes nothing.
    if (index == m_current || index >= m_pages.size()) {
        return;
    }
    bool showing = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    auto from = m_current < m_pages.size() ? m_pages[m_current] : nullptr;
    auto to = m_pages[index];
    m_current = index;
    m_segments->setSelectedSegmentIndex(static_cast<int>(index));
    // Both begin calls come before both end calls, with the disappearing page first. Each is
    // animated, and none is made while the pager is off screen.
    if (showing) {
        if (from) {
            from->beginAppearanceTransition(false, true);
        }
        to->beginAppearanceTransition(true, true);
        if (from) {
            from->endAppearanceTransition();
        }
        to->endAppearanceTransition();
    }
}

}  // namespace kit
