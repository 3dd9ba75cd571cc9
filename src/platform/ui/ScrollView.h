#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ns {
class Timer;
}

namespace ui {

class ScrollView;
class PanGestureRecognizer;

// UIScrollViewDelegate (held weakly).
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

// Watches a scroll view beside its delegate (held weakly): controls that live inside the content,
// such as the pull-to-refresh header, follow the offset, the end of a drag and the content size.
class ScrollViewObserver {
public:
    virtual ~ScrollViewObserver() = default;
    virtual void observedScrollViewDidScroll(ScrollView&) {}
    virtual void observedScrollViewDidEndDragging(ScrollView&) {}
    virtual void observedScrollViewContentSizeDidChange(ScrollView&) {}
};

enum class KeyboardDismissMode { None, OnDrag, Interactive };

// UIScrollView: shows part of a larger content; the content offset is the bounds' origin. A pan
// scrolls it (with a rubber band past the ends when it bounces); on release it glides on, or to
// the nearest page when paging, on the run loop's clock, telling its delegate as it goes.
class ScrollView : public View {
public:
    explicit ScrollView(const gfx::Rect& frame = {});
    ~ScrollView() override;

    gfx::Point contentOffset() const { return bounds().origin; }
    void setContentOffset(gfx::Point offset, bool animated = false);
    gfx::Size contentSize() const { return m_contentSize; }
    void setContentSize(gfx::Size size);
    gfx::EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(gfx::EdgeInsets insets);
    gfx::EdgeInsets scrollIndicatorInsets;

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool pagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    bool directionalLockEnabled = false;
    bool scrollsToTop = true;
    KeyboardDismissMode keyboardDismissMode = KeyboardDismissMode::None;

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isTracking() const { return m_dragging; }

    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }

    PanGestureRecognizer& panGestureRecognizer() { return *m_pan; }

    void addObserver(std::weak_ptr<ScrollViewObserver> observer);

    // The offsets the content may rest at.
    gfx::Point minimumContentOffset() const;
    gfx::Point maximumContentOffset() const;
    // Scrolls the least needed to show the rectangle (content coordinates).
    void scrollRectToVisible(const gfx::Rect& rect, bool animated);
    // Scrolls to the top (the status-bar tap).
    void scrollToTop(bool animated = true);

    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kDecelerationDuration = 0.5;

protected:
    // Called after every change of the content offset.
    virtual void didScroll() {}

private:
    void handlePan(PanGestureRecognizer& pan);
    void applyOffset(gfx::Point offset);
    void animateTo(gfx::Point target, double duration, bool decelerating);
    void stopAnimation();
    void notifyObservers(const std::function<void(ScrollViewObserver&)>& call);
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    gfx::Point clamp(gfx::Point p) const;

    gfx::Size m_contentSize;
    gfx::EdgeInsets m_contentInset;
    bool m_scrollEnabled = true;
    bool m_dragging = false;
    bool m_decelerating = false;
    gfx::Point m_dragStart;
    int m_lockedAxis = 0;  // 0 none, 1 horizontal, 2 vertical
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::weak_ptr<ScrollViewDelegate> m_delegate;
    std::vector<std::weak_ptr<ScrollViewObserver>> m_observers;
    std::shared_ptr<ns::Timer> m_animation;
    bool m_showIndicators = false;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace ui
