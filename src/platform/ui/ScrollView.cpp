/*
 * The content offset is the view's bounds origin, and every change of it goes through applyOffset,
 * which calls didScroll, then the delegate, then the observers. A one-touch pan recognizer drives
 * handlePan: Began records the start offset and falls through to Changed, which maps the
 * translation to an offset. Ended or Cancelled picks a target from the velocity, or a page, and
 * hands it to animateTo, whose repeating timer eases the offset there. stopAnimation cancels that
 * timer and runs before any new scroll.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/gfx/Context.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace ui {

// The pan action lambda holds a raw this pointer.
ScrollView::ScrollView(const gfx::Rect& frame) : View(frame) {
    setClipsToBounds(true);
    m_pan = std::make_shared<PanGestureRecognizer>();
    m_pan->maximumNumberOfTouches = 1;
    m_pan->addAction([this](GestureRecognizer& r) { handlePan(static_cast<PanGestureRecognizer&>(r)); });
    addGestureRecognizer(m_pan);
}

ScrollView::~ScrollView() {
    stopAnimation();
}

void ScrollView::setScrollEnabled(bool enabled) {
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

// An equal size returns early, so observers hear only real changes; the offset is not reclamped
// here.
void ScrollView::setContentSize(gfx::Size size) {
    if (m_contentSize == size) {
        return;
    }
    m_contentSize = size;
    setNeedsLayout();
    setNeedsDisplay();
    notifyObservers([this](ScrollViewObserver& o) { o.observedScrollViewContentSizeDidChange(*this); });
}

void ScrollView::setContentInset(gfx::EdgeInsets insets) {
    m_contentInset = insets;
    // While dragging or animating the offset is left alone. Otherwise it is pulled into the new
    // range at once: with a top inset of 64 and content that fits, both limits are −64, so offset
    // 0 moves to −64.
    if (!m_dragging && !m_animation) {
        applyOffset(clamp(contentOffset()));
    }
}

gfx::Point ScrollView::minimumContentOffset() const {
    return {-m_contentInset.left, -m_contentInset.top};
}

// The maximum never falls below the minimum, so content smaller than the bounds rests only at the
// minimum. Example with no insets: content height 1000 and bounds height 400 give max y 600;
// content height 100 gives max(0, −300) = 0.
gfx::Point ScrollView::maximumContentOffset() const {
    gfx::Point mn = minimumContentOffset();
    gfx::Rect b = bounds();
    return {std::max(mn.x, m_contentSize.width + m_contentInset.right - b.width()),
            std::max(mn.y, m_contentSize.height + m_contentInset.bottom - b.height())};
}

gfx::Point ScrollView::clamp(gfx::Point p) const {
    gfx::Point mn = minimumContentOffset(), mx = maximumContentOffset();
    return {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y)};
}

// alwaysBounce makes an axis draggable even when content fits; clamp then pins it to the minimum
// and only the rubber band moves it.
bool ScrollView::canScrollHorizontally() const {
    return alwaysBounceHorizontal ||
           m_contentSize.width + m_contentInset.left + m_contentInset.right > bounds().width();
}

bool ScrollView::canScrollVertically() const {
    return alwaysBounceVertical ||
           m_contentSize.height + m_contentInset.top + m_contentInset.bottom > bounds().height();
}

void ScrollView::applyOffset(gfx::Point offset) {
    gfx::Rect b = bounds();
    if (b.origin == offset) {
        return;
    }
    setBounds({offset.x, offset.y, b.width(), b.height()});
    didScroll();
    // Holds the view alive while the delegate and observers run; keep is null when no shared_ptr
    // owns the view.
    auto keep = weak_from_this().lock();
    if (auto d = delegate()) {
        d->scrollViewDidScroll(*this);
    }
    notifyObservers([this](ScrollViewObserver& o) { o.observedScrollViewDidScroll(*this); });
}

void ScrollView::addObserver(std::weak_ptr<ScrollViewObserver> observer) {
    m_observers.push_back(std::move(observer));
}

void ScrollView::notifyObservers(const std::function<void(ScrollViewObserver&)>& call) {
    std::erase_if(m_observers, [](const auto& o) { return o.expired(); });
    // A copy: an observer may add another while it is told.
    auto observers = m_observers;
    for (const auto& weak : observers) {
        if (auto o = weak.lock()) {
            call(*o);
        }
    }
}

// Not clamped here; scrollRectToVisible and handlePan clamp before calling.
void ScrollView::setContentOffset(gfx::Point offset, bool animated) {
    stopAnimation();
    if (!animated) {
        applyOffset(offset);
        return;
    }
    animateTo(offset, kScrollAnimationDuration, false);
}

void ScrollView::stopAnimation() {
    if (m_animation) {
        m_animation->invalidate();
    }
    m_animation.reset();
    m_decelerating = false;
}

// Already at the target, the matching end callback is still sent at once, and no timer starts.
void ScrollView::animateTo(gfx::Point target, double duration, bool decelerating) {
    stopAnimation();
    gfx::Point start = contentOffset();
    if (start == target) {
        if (decelerating) {
            if (auto d = delegate()) {
                d->scrollViewDidEndDecelerating(*this);
            }
        } else if (auto d = delegate()) {
            d->scrollViewDidEndScrollingAnimation(*this);
        }
        return;
    }
    m_decelerating = decelerating;
    double begin = ns::Clock::monotonic();
    std::weak_ptr<Responder> weak = weak_from_this();
    // Steps at the display's rate; each step moves the model offset, as UIKit's scrolling does.
    m_animation =
        ns::Timer::scheduled(1.0 / 60, true, [this, weak, start, target, begin, duration, decelerating]() {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // t is the elapsed fraction of the duration; a non-positive duration finishes on the
            // first tick. The ease-out gives eased 0.75 at t 0.5, so a 0→600 scroll is at 450
            // halfway.
            double t = duration > 0 ? std::clamp((ns::Clock::monotonic() - begin) / duration, 0.0, 1.0) : 1.0;
            double eased = 1 - (1 - t) * (1 - t);
            applyOffset({start.x + (target.x - start.x) * eased, start.y + (target.y - start.y) * eased});
            if (t < 1) {
                return;
            }
            // State is cleared before the delegate is told, so an animation the delegate starts
            // from its callback is not reset here.
            if (m_animation) {
                m_animation->invalidate();
            }
            m_animation.reset();
            m_decelerating = false;
            m_showIndicators = false;
            setNeedsDisplay();
            if (auto d = delegate()) {
                if (decelerating) {
                    d->scrollViewDidEndDecelerating(*this);
                } else {
                    d->scrollViewDidEndScrollingAnimation(*this);
                }
            }
        });
}

// Each axis moves only as far as needed. Bounds y 0..400 and rect y 500..550 give o.y 150. For a
// rect taller than the bounds the second test wins and its top edge shows.
void ScrollView::scrollRectToVisible(const gfx::Rect& rect, bool animated) {
    gfx::Rect b = bounds();
    gfx::Point o = b.origin;
    if (rect.maxY() > b.maxY()) {
        o.y = rect.maxY() - b.height();
    }
    if (rect.minY() < o.y) {
        o.y = rect.minY();
    }
    if (rect.maxX() > b.maxX()) {
        o.x = rect.maxX() - b.width();
    }
    if (rect.minX() < o.x) {
        o.x = rect.minX();
    }
    setContentOffset(clamp(o), animated);
}

// For an animated scroll, didScrollToTop is sent before the animation ends.
void ScrollView::scrollToTop(bool animated) {
    if (!scrollsToTop) {
        return;
    }
    if (auto d = delegate()) {
        if (!d->scrollViewShouldScrollToTop(*this)) {
            return;
        }
    }
    setContentOffset({contentOffset().x, minimumContentOffset().y}, animated);
    if (auto d = delegate()) {
        d->scrollViewDidScrollToTop(*this);
    }
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer != m_pan.get()) {
        return View::gestureRecognizerShouldBegin(recognizer);
    }
    if (!m_scrollEnabled) {
        return false;
    }
    // Begin only for a movement along an axis this view can scroll, so that a horizontal pager
    // and the vertical lists inside it each get their own drags.
    gfx::Point t = m_pan->translationInView(this);
    if (std::abs(t.x) > std::abs(t.y)) {
        return canScrollHorizontally();
    }
    return canScrollVertically();
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    auto keep = weak_from_this().lock();
    switch (pan.state()) {
        case GestureState::Began: {
            stopAnimation();
            m_dragging = true;
            m_showIndicators = true;
            m_dragStart = contentOffset();
            gfx::Point t = pan.translationInView(this);
            m_lockedAxis = 0;
            if (directionalLockEnabled) {
                m_lockedAxis = std::abs(t.x) > std::abs(t.y) ? 1 : 2;
            }
            if (keyboardDismissMode != KeyboardDismissMode::None) {
                endEditing(true);
            }
            if (auto d = delegate()) {
                d->scrollViewWillBeginDragging(*this);
            }
            [[fallthrough]];
        }
        case GestureState::Changed: {
            gfx::Point t = pan.translationInView(this);
            // A zeroed axis stays at its drag-start offset.
            if (!canScrollHorizontally() || m_lockedAxis == 2) {
                t.x = 0;
            }
            if (!canScrollVertically() || m_lockedAxis == 1) {
                t.y = 0;
            }
            gfx::Point wanted{m_dragStart.x - t.x, m_dragStart.y - t.y};
            gfx::Point inside = clamp(wanted);
            // Past an end the content follows the finger at half speed when it bounces.
            gfx::Point shown = bounces ? gfx::Point{inside.x + (wanted.x - inside.x) / 2,
                                                    inside.y + (wanted.y - inside.y) / 2}
                                       : inside;
            applyOffset(shown);
            break;
        }
        case GestureState::Ended:
        case GestureState::Cancelled: {
            m_dragging = false;
            gfx::Point v = pan.velocityInView(this);
            if (!canScrollHorizontally()) {
                v.x = 0;
            }
            if (!canScrollVertically()) {
                v.y = 0;
            }
            gfx::Point o = contentOffset();
            gfx::Point target;
            if (pagingEnabled) {
                gfx::Rect b = bounds();
                // Pages are bounds-sized; the velocity shifts rounding by 0.15 s of travel, and
                // the result stays within one page of the drag's start. Width 320, start 0, offset
                // 100, velocity −800: round(220/320) = 1, page 320. Zero size keeps the offset.
                auto page = [](double offset, double start, double size, double velocity) {
                    if (size <= 0) {
                        return offset;
                    }
                    double startPage = std::round(start / size);
                    double p = std::round((offset - velocity * 0.15) / size);
                    p = std::clamp(p, startPage - 1, startPage + 1);
                    return p * size;
                };
                target = clamp(
                    {page(o.x, m_dragStart.x, b.width(), v.x), page(o.y, m_dragStart.y, b.height(), v.y)});
            } else {
                // A release past an end is pulled back by the clamp.
                target = clamp({o.x - v.x * 0.3, o.y - v.y * 0.3});
            }
            // True also for a snap back from the rubber band; with no move the indicators hide at
            // once.
            bool decelerate = target != o;
            if (auto d = delegate()) {
                d->scrollViewDidEndDragging(*this, decelerate);
            }
            notifyObservers([this](ScrollViewObserver& o) { o.observedScrollViewDidEndDragging(*this); });
            if (decelerate) {
                if (auto d = delegate()) {
                    d->scrollViewWillBeginDecelerating(*this);
                }
                animateTo(target, pagingEnabled ? kScrollAnimationDuration : kDecelerationDuration, true);
            } else {
                m_showIndicators = false;
                setNeedsDisplay();
            }
            break;
        }
        default:
            break;
    }
}

void ScrollView::draw(gfx::Context& context, const gfx::Rect&) {
    if (!m_showIndicators || !showsVerticalScrollIndicator) {
        return;
    }
    gfx::Rect b = bounds();
    double total = m_contentSize.height + m_contentInset.top + m_contentInset.bottom;
    if (total <= b.height() || b.height() <= 0) {
        return;
    }
    // The indicator lies in content coordinates, at the right edge of what is visible.
    double h = std::max(36.0, b.height() * b.height() / total);
    double range = std::max(1.0, total - b.height());
    double pos = std::clamp((b.y() + m_contentInset.top) / range, 0.0, 1.0);
    gfx::Rect bar{b.maxX() - 5, b.y() + 2 + (b.height() - h - 4) * pos, 2.5, h};
    context.setFillColor(gfx::Color(0, 0, 0, 0.35));
    context.beginPath();
    context.addRoundedRect(bar, 1.25);
    context.fillPath();
}

}  // namespace ui
