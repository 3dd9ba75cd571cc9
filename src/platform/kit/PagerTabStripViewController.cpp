#include "platform/kit/PagerTabStripViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Screen.h"

namespace kit {

class PagerTabStripViewController::ScrollObserver : public ui::ScrollViewDelegate {
public:
    explicit ScrollObserver(PagerTabStripViewController* pager) : pager_(pager) {}
    void scrollViewDidScroll(ui::ScrollView&) override { pager_->scrolled(); }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { pager_->scrolled(); }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { pager_->scrolled(); }

private:
    PagerTabStripViewController* pager_;
};

PagerTabStripViewController::PagerTabStripViewController() {
    segments_ = std::make_shared<ui::SegmentedControl>();
    segments_->setFrame({0, 0, 200, 29});
    segments_->addAction(
        [this](ui::Control&) {
            int index = segments_->selectedSegmentIndex();
            if (index >= 0)
                moveToViewControllerAtIndex(static_cast<size_t>(index), true);
        },
        ui::ControlEventValueChanged);
}

ui::ScrollView& PagerTabStripViewController::containerView() {
    view();
    return *container_;
}

void PagerTabStripViewController::loadView() {
    auto v = std::make_shared<ui::View>(ui::Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    container_ = std::make_shared<ui::ScrollView>(v->bounds());
    container_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    container_->pagingEnabled = true;
    container_->bounces = false;
    container_->showsHorizontalScrollIndicator = false;
    container_->scrollsToTop = false;
    observer_ = std::make_shared<ScrollObserver>(this);
    container_->setDelegate(observer_);
    v->addSubview(container_);
    setView(v);
    navigationItem().setTitleView(segments_);
    loadPages();
}

void PagerTabStripViewController::loadPages() {
    std::shared_ptr<PagerTabStripDataSource> source = dataSource.lock();
    if (!source) {
        if (auto* self = dynamic_cast<PagerTabStripDataSource*>(this))
            source = std::shared_ptr<PagerTabStripDataSource>(sharedFromThis(), self);
    }
    bool showing = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    for (auto& page : pages_) {
        if (showing && page.get() == (current_ < pages_.size() ? pages_[current_].get() : nullptr)) {
            page->beginAppearanceTransition(false, false);
            page->endAppearanceTransition();
        }
        if (page->viewIfLoaded())
            page->viewIfLoaded()->removeFromSuperview();
        page->removeFromParentViewController();
    }
    pages_ = source ? source->childViewControllersForPagerTabStripViewController(*this)
                    : std::vector<ui::ViewControllerPtr>{};
    segments_->removeAllSegments();
    for (size_t i = 0; i < pages_.size(); ++i) {
        auto& page = pages_[i];
        addChildViewController(page);
        page->didMoveToParentViewController(this);
        std::string title = page->title();
        if (auto* item = dynamic_cast<PagerTabStripChildItem*>(page.get())) {
            title = item->titleForPagerTabStripViewController(*this);
            segments_->setTintColor(item->colorForPagerTabStripViewController(*this));
        }
        segments_->insertSegment(title, static_cast<int>(i));
    }
    gfx::Size s = segments_->sizeThatFits({0, 0});
    segments_->setFrame({0, 0, std::min(s.width, ui::Screen::main().bounds().width() - 100), 29});
    current_ = std::min(current_, pages_.empty() ? 0 : pages_.size() - 1);
    segments_->setSelectedSegmentIndex(pages_.empty() ? ui::SegmentedControl::kNoSegment
                                                      : static_cast<int>(current_));
    for (auto& page : pages_)
        container_->addSubview(page->view());
    view()->setNeedsLayout();
    layoutContainer();
    if (showing && current_ < pages_.size()) {
        pages_[current_]->beginAppearanceTransition(true, false);
        pages_[current_]->endAppearanceTransition();
    }
}

void PagerTabStripViewController::reloadPagerTabStripView() {
    if (!isViewLoaded())
        return;
    loadPages();
}

void PagerTabStripViewController::layoutContainer() {
    if (!container_)
        return;
    gfx::Rect b = view()->bounds();
    container_->setFrame(b);
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (auto* v = pages_[i]->viewIfLoaded())
            v->setFrame({b.width() * static_cast<double>(i), 0, b.width(), b.height()});
    }
    container_->setContentSize({b.width() * static_cast<double>(pages_.size()), b.height()});
    if (!container_->isDragging() && !container_->isDecelerating())
        container_->setContentOffset({b.width() * static_cast<double>(current_), 0});
}

std::vector<ui::ViewController*> PagerTabStripViewController::childrenForAppearanceForwarding() {
    std::vector<ui::ViewController*> list;
    if (current_ < pages_.size())
        list.push_back(pages_[current_].get());
    return list;
}

void PagerTabStripViewController::moveToViewControllerAtIndex(size_t index, bool animated) {
    if (index >= pages_.size() || !container_)
        return;
    double w = container_->bounds().width();
    container_->setContentOffset({w * static_cast<double>(index), 0}, animated);
    if (!animated)
        pageChanged(index);
}

void PagerTabStripViewController::scrolled() {
    double w = container_->bounds().width();
    if (w <= 0 || pages_.empty())
        return;
    double position = container_->contentOffset().x / w;
    // With the progressive indicator the selection follows the finger; without it, the resting page.
    if (!isProgressiveIndicator && (container_->isDragging() || container_->isDecelerating()))
        return;
    size_t index =
        static_cast<size_t>(std::clamp(std::lround(position), 0L, static_cast<long>(pages_.size()) - 1));
    if (index != current_)
        pageChanged(index);
}

void PagerTabStripViewController::pageChanged(size_t index) {
    if (index == current_ || index >= pages_.size())
        return;
    bool showing = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    auto from = current_ < pages_.size() ? pages_[current_] : nullptr;
    auto to = pages_[index];
    current_ = index;
    segments_->setSelectedSegmentIndex(static_cast<int>(index));
    if (showing) {
        if (from)
            from->beginAppearanceTransition(false, true);
        to->beginAppearanceTransition(true, true);
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
}

}  // namespace kit
