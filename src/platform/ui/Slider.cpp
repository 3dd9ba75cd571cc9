/*
 * Holds a float value kept within the minimum and maximum and maps it to a thumb position on a
 * track centred vertically in the bounds. Thumb and track-half images are stored per control
 * state. Drawing falls back to the normal state's image, and without images it fills the track
 * with the tint and grey and draws a round white thumb. During tracking, valueAtX turns a touch x
 * into a value using the grab offset set in beginTracking. With continuous on, moveTo sends
 * value-changed on each change; otherwise endTracking or cancelTracking sends one if the value
 * moved.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/ui/Touch.h"

namespace ui {

Slider::Slider(const gfx::Rect& frame) : Control(frame) {
    setOpaque(false);
}

void Slider::setValue(float value, bool) {
    // The upper bound max(min, max) keeps std::clamp's lower bound ≤ its upper bound. An unchanged
    // value skips the redraw. Setting the value in code never sends actions.
    float v = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    if (v == m_value) {
        return;
    }
    m_value = v;
    setNeedsDisplay();
}

void Slider::setMinimumValue(float value) {
    // Raising the minimum above the maximum drags the maximum along, and the value is then
    // re-clamped: min 0, max 1, value 0.5, then setMinimumValue(2) gives max 2 and value 2.
    m_minimum = value;
    if (m_maximum < m_minimum) {
        m_maximum = m_minimum;
    }
    setValue(m_value);
    setNeedsDisplay();
}

void Slider::setMaximumValue(float value) {
    m_maximum = value;
    if (m_minimum > m_maximum) {
        m_minimum = m_maximum;
    }
    setValue(m_value);
    setNeedsDisplay();
}

// Exact-state lookup with no fallback; the public getters use it, so they report only what was set
// for that state.
gfx::ImagePtr Slider::setFor(const std::map<unsigned, gfx::ImagePtr>& images, unsigned state) {
    auto it = images.find(state);
    return it != images.end() ? it->second : nullptr;
}

gfx::ImagePtr Slider::forState(const std::map<unsigned, gfx::ImagePtr>& images, unsigned state) {
    if (auto image = setFor(images, state)) {
        return image;
    }
    return setFor(images, ControlStateNormal);
}

void Slider::setImage(std::map<unsigned, gfx::ImagePtr>& images, gfx::ImagePtr image, unsigned state) {
    images[state] = std::move(image);
    setNeedsDisplay();
}

void Slider::setThumbImage(gfx::ImagePtr image, unsigned state) {
    setImage(m_thumbImages, std::move(image), state);
}

gfx::ImagePtr Slider::thumbImage(unsigned state) const {
    return setFor(m_thumbImages, state);
}

gfx::ImagePtr Slider::currentThumbImage() const {
    return forState(m_thumbImages, state());
}

void Slider::setMinimumTrackImage(gfx::ImagePtr image, unsigned state) {
    setImage(m_minimumTrackImages, std::move(image), state);
}

gfx::ImagePtr Slider::minimumTrackImage(unsigned state) const {
    return setFor(m_minimumTrackImages, state);
}

void Slider::setMaximumTrackImage(gfx::ImagePtr image, unsigned state) {
    setImage(m_maximumTrackImages, std::move(image), state);
}

gfx::ImagePtr Slider::maximumTrackImage(unsigned state) const {
    return setFor(m_maximumTrackImages, state);
}

gfx::Size Slider::thumbSize() const {
    if (auto image = currentThumbImage()) {
        return image->size();
    }
    return {kDefaultThumbSize, kDefaultThumbSize};
}

gfx::Rect Slider::trackRect() const {
    gfx::Rect b = bounds();
    double h = kTrackHeight;
    // Only the minimum-track image can make the track taller than kTrackHeight.
    if (auto image = forState(m_minimumTrackImages, state())) {
        h = std::max(h, image->size().height);
    }
    return {b.x(), b.y() + (b.height() - h) / 2, b.width(), h};
}

gfx::Rect Slider::thumbRect() const {
    gfx::Rect track = trackRect();
    gfx::Size t = thumbSize();
    // The thumb travels the track width minus its own width, so it stays inside the track. With
    // min 0, max 10, value 2.5, a track 200 wide and a 28-wide thumb: x = 0.25 × 172 = 43.
    double span = m_maximum > m_minimum ? (m_value - m_minimum) / (m_maximum - m_minimum) : 0;
    double x = track.x() + span * std::max(0.0, track.width() - t.width);
    return {x, bounds().y() + (bounds().height() - t.height) / 2, t.width, t.height};
}

gfx::Size Slider::sizeThatFits(gfx::Size size) const {
    // Height is at least 31.
    return {size.width > 0 ? size.width : bounds().width(), std::max(thumbSize().height, 31.0)};
}

void Slider::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect track = trackRect();
    gfx::Rect thumb = thumbRect();
    // The track splits at the thumb's centre: the minimum side is on the left, the maximum side on
    // the right.
    double split = thumb.x() + thumb.width() / 2;
    gfx::Rect left{track.x(), track.y(), std::max(0.0, split - track.x()), track.height()};
    gfx::Rect right{split, track.y(), std::max(0.0, track.maxX() - split), track.height()};
    auto minImage = forState(m_minimumTrackImages, state());
    auto maxImage = forState(m_maximumTrackImages, state());
    if (minImage) {
        context.drawImage(minImage, left);
    } else {
        context.setFillColor(tintColor());
        context.fillRect(left);
    }
    if (maxImage) {
        context.drawImage(maxImage, right);
    } else {
        context.setFillColor(gfx::Color::gray(0.72));
        context.fillRect(right);
    }
    if (auto image = currentThumbImage()) {
        context.drawImage(image, thumb);
    } else {
        context.setFillColor(gfx::Color::white());
        context.beginPath();
        context.addRoundedRect(thumb, thumb.width() / 2);
        context.fillPath();
        context.setStrokeColor(gfx::Color::gray(0.8));
        context.setLineWidth(0.5);
        context.beginPath();
        // Inset by half the line width so the stroke lies inside the thumb.
        context.addRoundedRect(thumb.insetBy(0.25, 0.25), thumb.width() / 2);
        context.strokePath();
    }
}

// The inverse of thumbRect. With the track at x 0, 172 usable, a grab offset of 14 and a touch at
// x 100: left = 86, fraction = 0.5, so min 0 / max 10 gives 5. A degenerate track or range returns
// the minimum.
float Slider::valueAtX(double x) const {
    gfx::Rect track = trackRect();
    double usable = std::max(0.0, track.width() - thumbSize().width);
    if (usable <= 0 || m_maximum <= m_minimum) {
        return m_minimum;
    }
    double left = x - m_grabOffset - track.x();
    double fraction = std::clamp(left / usable, 0.0, 1.0);
    return static_cast<float>(m_minimum + fraction * (m_maximum - m_minimum));
}

void Slider::moveTo(double x) {
    float before = m_value;
    setValue(valueAtX(x));
    // The comparison is made after clamping, so dragging past either end sends nothing more.
    if (m_value != before) {
        m_movedWhileTracking = true;
        if (continuous) {
            sendActionsForControlEvents(ControlEventValueChanged);
        }
    }
}

bool Slider::beginTracking(const Touch& touch, const Event&) {
    gfx::Point p = touch.locationInView(this);
    gfx::Rect thumb = thumbRect();
    m_movedWhileTracking = false;
    // A touch within 10 points around the thumb grabs it.
    if (thumb.insetBy(-10, -10).contains(p)) {
        // Grabbed: the thumb keeps its place under the finger.
        m_grabOffset = p.x - thumb.x();
    } else {
        // A touch on the track jumps the thumb's centre there.
        m_grabOffset = thumb.width() / 2;
        moveTo(p.x);
    }
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event&) {
    moveTo(touch.locationInView(this).x);
    return true;
}

void Slider::endTracking(const Touch* touch, const Event*) {
    // With no touch there is no final move.
    if (touch) {
        moveTo(touch->locationInView(this).x);
    }
    // Sends at most once. The track's first jump counts as movement, so a plain tap on the track
    // still reports a change.
    if (!continuous && m_movedWhileTracking) {
        sendActionsForControlEvents(ControlEventValueChanged);
    }
    m_movedWhileTracking = false;
}

void Slider::cancelTracking(const Event*) {
    // A cancelled track still reports a pending change, and the value stays where the drag left
    // it.
    if (!continuous && m_movedWhileTracking) {
        sendActionsForControlEvents(ControlEventValueChanged);
    }
    m_movedWhileTracking = false;
}

}  // namespace ui
