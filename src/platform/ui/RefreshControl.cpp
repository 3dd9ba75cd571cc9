/*
 * Implements a pull-to-refresh header and a load-more footer as strips inside a scroll view's
 * content. The control observes the scroll view and moves between Idle, Pulling, Refreshing and
 * NoMoreData as the user drags and lets go. While refreshing, it widens the content inset by
 * kHeight so the strip stays in view. attach() enables vertical bouncing, adds the control as
 * subview and observer, and places it. beginRefreshing() runs the handler synchronously, and
 * endRefreshing(), or for the footer endRefreshingWithNoMoreData(), gives the room back. The label
 * and spinner become subviews only on the first setState().
 */
#include "platform/ui/RefreshControl.h"

#include <algorithm>

#include "platform/gfx/Font.h"

namespace ui {

RefreshControl::RefreshControl(Handler handler, bool header)
    : m_handler(std::move(handler)), m_header(header) {
    setBackgroundColor(gfx::Color::clear());
    m_statusLabel = std::make_shared<Label>();
    m_statusLabel->setFont(gfx::Font::boldSystemFont(14));
    m_statusLabel->setTextColor(gfx::Color::gray(0.35));
    m_statusLabel->setTextAlignment(TextAlignment::Center);
    // Neither view is added yet; setState() adds them the first time it runs.
    m_spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
}

void RefreshControl::setTitle(const std::string& text, RefreshState state) {
    m_titles[state] = text;
    // A title for another state is only stored, and setState() shows it when that state comes.
    if (state == m_state) {
        m_statusLabel->setText(text);
    }
}

ScrollView* RefreshControl::scrollView() const {
    // Null when the control is not directly inside a scroll view; place() and reserveRoom() then
    // do nothing.
    return dynamic_cast<ScrollView*>(superview());
}

void RefreshControl::setState(RefreshState state) {
    if (m_statusLabel->superview() == nullptr) {
        addSubview(m_statusLabel);
        addSubview(m_spinner);
    }
    m_state = state;
    auto title = m_titles.find(state);
    // A title set with setTitle() wins over the control's own text for that state.
    m_statusLabel->setText(title != m_titles.end() ? title->second : textFor(state));
    if (state == RefreshState::Refreshing) {
        m_spinner->startAnimating();
    } else {
        m_spinner->stopAnimating();
    }
    // The text's width moves the spinner, so layout runs again.
    setNeedsLayout();
}

void RefreshControl::place() {
    ScrollView* scroll = scrollView();
    if (!scroll) {
        return;
    }
    if (m_statusLabel->superview() == nullptr) {
        // Adds the label and spinner and shows the current state's text if no setState() has run
        // yet.
        setState(m_state);
    }
    double width = scroll->bounds().width();
    // The header sits just above the content at -54, and the footer just below it: with content
    // 800 points tall the footer spans y 800 to 854.
    double y = m_header ? -kHeight : scroll->contentSize().height;
    setFrame({0, y, width, kHeight});
    // Below an empty list there is nothing to load more of: the footer shows only under content.
    if (!m_header) {
        setHidden(scroll->contentSize().height <= 0);
    }
}

void RefreshControl::layoutSubviews() {
    gfx::Rect b = bounds();
    m_statusLabel->setFrame({0, 0, b.width(), b.height()});
    gfx::Size text = m_statusLabel->sizeThatFits({0, 0});
    // The spinner sits 30 points left of where centred text starts. With width 320 and text 120
    // wide, left is (320 - 120) / 2 - 30 = 70, and text wider than the strip puts it at 0.
    double left = std::max(0.0, (b.width() - text.width) / 2 - 30);
    m_spinner->setFrame({left, (b.height() - 20) / 2, 20, 20});
}

void RefreshControl::reserveRoom(bool reserve) {
    ScrollView* scroll = scrollView();
    // The flag keeps the inset from growing or shrinking twice by kHeight when calls repeat.
    if (!scroll || reserve == m_roomReserved) {
        return;
    }
    m_roomReserved = reserve;
    gfx::EdgeInsets inset = scroll->contentInset();
    double delta = reserve ? kHeight : -kHeight;
    if (m_header) {
        // Taken before the inset changes, since the minimum offset moves with it.
        bool atTop = scroll->contentOffset().y <= scroll->minimumContentOffset().y;
        inset.top += delta;
        scroll->setContentInset(inset);
        // Reserving scrolls to the new top only when the content was already at rest at the top,
        // so the strip comes into view. A list the user has scrolled down keeps its place.
        if (atTop || !reserve) {
            gfx::Point offset = scroll->contentOffset();
            // On giving the room back, the offset is raised to the new minimum so no empty band is
            // left above the content.
            offset.y = std::max(offset.y, scroll->minimumContentOffset().y);
            if (reserve) {
                offset.y = scroll->minimumContentOffset().y;
            }
            scroll->setContentOffset(offset);
        }
    } else {
        inset.bottom += delta;
        scroll->setContentInset(inset);
        if (!reserve) {
            gfx::Point offset = scroll->contentOffset();
            // Once the bottom room is gone, an offset past the new end is pulled back to it.
            offset.y = std::min(offset.y, scroll->maximumContentOffset().y);
            scroll->setContentOffset(offset);
        }
    }
}

void RefreshControl::beginRefreshing() {
    if (m_state == RefreshState::Refreshing) {
        return;
    }
    // The order matters: placed and in the Refreshing state with its room reserved before the
    // handler runs, so a handler that ends refreshing at once finds everything to undo.
    place();
    setState(RefreshState::Refreshing);
    reserveRoom(true);
    // A copy: the handler may end refreshing or even drop this control.
    Handler handler = m_handler;
    // Holds this control for the length of the call.
    auto keep = sharedFromThis();
    if (handler) {
        handler();
    }
}

void RefreshControl::endRefreshing() {
    // Only a refreshing control goes back to rest, so a NoMoreData footer stays as it is.
    if (m_state != RefreshState::Refreshing) {
        return;
    }
    setState(RefreshState::Idle);
    reserveRoom(false);
}

// Header.

std::shared_ptr<RefreshHeader> RefreshHeader::attach(ScrollView& scrollView, Handler handler) {
    // Even a short or empty list can be pulled.
    scrollView.alwaysBounceVertical = true;
    // The constructor is protected, so attach() is the way to make a header; install() adds it to
    // the scroll view and places it.
    return install(scrollView, std::shared_ptr<RefreshHeader>(new RefreshHeader(std::move(handler))));
}

std::string RefreshHeader::textFor(RefreshState state) const {
    switch (state) {
        case RefreshState::Pulling:
            return kPullingText;
        case RefreshState::Refreshing:
            return kRefreshingText;
        case RefreshState::Idle:
        // The header has no NoMoreData text of its own and shows the idle text.
        case RefreshState::NoMoreData:
            break;
    }
    return kIdleText;
}

double RefreshHeader::pulled(const ScrollView& scrollView) const {
    // Positive when the content is pulled below its top. With minimum -64 and offset -130, 66
    // points are pulled, past kHeight (54), so the state becomes Pulling.
    return scrollView.minimumContentOffset().y - scrollView.contentOffset().y;
}

void RefreshHeader::observedScrollViewDidScroll(ScrollView& scrollView) {
    // Only the user's own drag changes the state, not a bounce back after letting go.
    if (isRefreshing() || !scrollView.isDragging()) {
        return;
    }
    RefreshState wanted = pulled(scrollView) >= kHeight ? RefreshState::Pulling : RefreshState::Idle;
    if (wanted != state()) {
        setState(wanted);
    }
}

void RefreshHeader::observedScrollViewDidEndDragging(ScrollView& scrollView) {
    if (isRefreshing()) {
        return;
    }
    // Letting go 54 or more points past the top refreshes; a shorter pull returns a Pulling header
    // to Idle.
    if (pulled(scrollView) >= kHeight) {
        beginRefreshing();
    } else if (state() != RefreshState::Idle) {
        setState(RefreshState::Idle);
    }
}

// Footer.

std::shared_ptr<RefreshFooter> RefreshFooter::attach(ScrollView& scrollView, Handler handler) {
    scrollView.alwaysBounceVertical = true;
    // The constructor is protected, so attach() is the way to make a footer.
    return install(scrollView, std::shared_ptr<RefreshFooter>(new RefreshFooter(std::move(handler))));
}

std::string RefreshFooter::textFor(RefreshState state) const {
    switch (state) {
        case RefreshState::Pulling:
            return kPullingText;
        case RefreshState::Refreshing:
            return kRefreshingText;
        case RefreshState::NoMoreData:
            return kNoMoreDataText;
        case RefreshState::Idle:
            break;
    }
    return kIdleText;
}

void RefreshFooter::endRefreshingWithNoMoreData() {
    bool wasRefreshing = isRefreshing();
    // Allowed from any state. Room is given back only when it was refreshing, since only
    // beginRefreshing() reserves it.
    setState(RefreshState::NoMoreData);
    if (wasRefreshing) {
        reserveRoom(false);
    }
}

void RefreshFooter::resetNoMoreData() {
    // Only a footer in NoMoreData is reset; other states are left alone.
    if (state() == RefreshState::NoMoreData) {
        setState(RefreshState::Idle);
    }
}

double RefreshFooter::pushed(const ScrollView& scrollView) const {
    // Positive when the content is dragged up beyond its end.
    return scrollView.contentOffset().y - scrollView.maximumContentOffset().y;
}

void RefreshFooter::observedScrollViewDidScroll(ScrollView& scrollView) {
    // NoMoreData ignores drags as Refreshing does, until resetNoMoreData().
    if (state() == RefreshState::Refreshing || state() == RefreshState::NoMoreData ||
        !scrollView.isDragging()) {
        return;
    }
    RefreshState wanted = pushed(scrollView) >= kHeight ? RefreshState::Pulling : RefreshState::Idle;
    if (wanted != state()) {
        setState(wanted);
    }
}

void RefreshFooter::observedScrollViewDidEndDragging(ScrollView& scrollView) {
    if (state() == RefreshState::Refreshing || state() == RefreshState::NoMoreData) {
        return;
    }
    // An empty list has nothing to load more of.
    if (scrollView.contentSize().height > 0 && pushed(scrollView) >= kHeight) {
        beginRefreshing();
    } else if (state() != RefreshState::Idle) {
        setState(RefreshState::Idle);
    }
}

void RefreshFooter::observedScrollViewContentSizeDidChange(ScrollView&) {
    // Keeps the footer under the content as the content grows or shrinks, and hides it again when
    // the content becomes empty.
    place();
}

}  // namespace ui
