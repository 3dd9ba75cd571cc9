/*
 * Draws the auto-read curtain and moves its line. A repeating 0.02-second timer bound to m_ticks
 * calls animateWave, which raises the counter aHeight by one and moves the shadow image to lineY.
 * draw fills everything below the line with the last page's pattern, over the background that
 * holds the current page. A pan rewrites the counter from the finger's position, and the end of
 * the pan starts the ticks again.
 */
#include "reader/AutoReadBookView.h"

#include <algorithm>

#include "core/SettingsKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Context.h"

AutoReadBookView::AutoReadBookView(const gfx::Rect& frame) : ui::View(frame) {
    // The line is the shadow image, kLineHeight points tall and as wide as the curtain.
    m_imageView = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, frame.width(), kLineHeight});
    m_imageView->setImage(gfx::Image::named("shadow2"));
    m_imageView->setBackgroundColor(gfx::Color::clear());
    addSubview(m_imageView);
    m_pan = std::make_shared<ui::PanGestureRecognizer>();
    m_pan->minimumNumberOfTouches = 1;
    m_pan->maximumNumberOfTouches = 1;
    m_pan->addAction(
        [this](ui::GestureRecognizer& r) { handlePanGestures(static_cast<ui::PanGestureRecognizer&>(r)); });
    addGestureRecognizer(m_pan);
}

AutoReadBookView::~AutoReadBookView() = default;

void AutoReadBookView::setCurrentBGImage(const gfx::ImagePtr& image) {
    setBackgroundColor(image ? gfx::Color::withPatternImage(image) : gfx::Color::clear());
}

void AutoReadBookView::setLastBGImage(const gfx::ImagePtr& image) {
    m_currentWaterColor = image ? gfx::Color::withPatternImage(image) : gfx::Color::clear();
    setNeedsDisplay();
}

float AutoReadBookView::speedDivisor(std::int64_t stored) {
    // A higher stored speed gives a smaller divisor and so a faster line: stored 5 gives 3.0, so
    // 50 ticks a second move the line about 16.7 points a second; stored 10 gives 0.3, about 167
    // points a second.
    static constexpr float kDivisors[] = {5.0f, 4.5f, 4.0f, 3.5f, 3.0f, 1.5f, 1.2f, 0.9f, 0.6f, 0.3f};
    return stored >= 1 && stored <= 10 ? kDivisors[stored - 1] : 3.0f;
}

void AutoReadBookView::getAutoReadSpeed() {
    speed = speedDivisor(ns::UserDefaults::standard().integerForKey(settings_key::kAutoReadSpeed));
}

void AutoReadBookView::autoReadStart() {
    // A new start replaces the ticks of the last; a tick keeps the curtain while it runs.
    m_ticks.cancelAll();
    isAuto = true;
    getAutoReadSpeed();
    m_ticks.setOwner(weak_from_this());
    // The tick interval of 0.02 seconds is what makes fifty ticks a second.
    m_ticks.timer(kTickInterval, true, [this] { animateWave(); });
}

void AutoReadBookView::autoReadSuspended() {
    isAuto = false;
    m_ticks.cancelAll();
}

void AutoReadBookView::animateWave() {
    const float y = lineY();
    isHeight = true;
    if (y >= 0) {
        // Passing the bottom always resets the counter, but the run pauses and the delegate is
        // told only when a delegate exists and answers autoReadPageEnd; otherwise the ticks go on
        // from the top.
        if (y > bounds().height()) {
            aHeight = 0;
            auto d = delegate.lock();
            if (d && d->respondsTo(AutoReadProcessDelegate::Op::autoReadPageEnd)) {
                autoReadSuspended();
                d->autoReadPageEnd();
            }
        } else {
            m_imageView->setFrame({0, y, bounds().width(), kLineHeight});
            ++aHeight;
        }
    }
    setNeedsDisplay();
}

void AutoReadBookView::handlePanGestures(ui::PanGestureRecognizer& pan) {
    switch (pan.state()) {
        case ui::GestureState::Began:
            autoReadSuspended();
            break;
        case ui::GestureState::Changed: {
            ui::View* over = pan.view() ? pan.view()->superview() : nullptr;
            // A finger above the curtain's superview would leave the counter below 0, where no
            // tick moves it: the line would stall until the next pan.
            const double y = pan.locationInView(over).y * speed;
            // Example: a finger at y = 120 with speed 3 gives a counter of 360, so lineY is 120
            // and the line sits under the finger; the clamp keeps the counter within 0 to
            // INT32_MAX.
            aHeight = static_cast<std::int32_t>(std::clamp(y, 0.0, double(INT32_MAX)));
            m_imageView->setFrame({0, lineY(), bounds().width(), kLineHeight});
            setNeedsDisplay();
            break;
        }
        case ui::GestureState::Ended:
            // Lifting the finger resumes the run from the dragged counter.
            autoReadStart();
            break;
        default:
            break;
    }
}

void AutoReadBookView::draw(gfx::Context& context, const gfx::Rect& rect) {
    const double y = lineY();
    // Only the part from the line down is filled; above it the curtain's own background, the
    // current page, shows.
    context.setFillColor(m_currentWaterColor);
    context.fillRect({0, y, rect.width(), rect.height() - y});
}
