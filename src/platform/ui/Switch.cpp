/*
 * Presents an on/off control of fixed size. draw paints the track, while the knob is a separate
 * shadowed, non-interactive subview that placeKnob moves between the two ends. setOn changes the
 * state and moves the knob, animated if asked, without sending actions. A completed tap inside
 * goes through endTracking, which flips the state and then sends value-changed.
 */
#include "platform/ui/Switch.h"

#include "platform/gfx/Context.h"

namespace ui {

// Only the frame's origin is used; the size is always 51 × 31.
Switch::Switch(const gfx::Rect& frame) : Control({frame.x(), frame.y(), kWidth, kHeight}) {
    setOpaque(false);
    m_knob = std::make_shared<View>(gfx::Rect{2, 2, kHeight - 4, kHeight - 4});
    m_knob->setBackgroundColor(gfx::Color::white());
    m_knob->layer().setCornerRadius((kHeight - 4) / 2);
    m_knob->layer().setShadowOpacity(0.25);
    m_knob->layer().setShadowOffset({0, 2});
    m_knob->layer().setShadowRadius(2);
    m_knob->setUserInteractionEnabled(false);
    addSubview(m_knob);
    placeKnob();
}

void Switch::setFrame(const gfx::Rect& frame) {
    // The switch keeps its own size.
    Control::setFrame({frame.x(), frame.y(), kWidth, kHeight});
}

gfx::Color Switch::effectiveOnTintColor() const {
    return m_onTintColor.value_or(gfx::Color(0.30, 0.85, 0.39));
}

void Switch::placeKnob() {
    double d = kHeight - 4;
    // The knob is 27 points with 2-point margins: it sits at x = 2 when off and at 51 − 2 − 27 =
    // 22 when on.
    m_knob->setFrame({m_on ? kWidth - 2 - d : 2, 2, d, d});
}

void Switch::setOn(bool on, bool animated) {
    // Setting the current value returns early, so nothing redraws or animates.
    if (m_on == on) {
        return;
    }
    m_on = on;
    if (animated) {
        View::animate(0.25, [this] { placeKnob(); });
    } else {
        placeKnob();
    }
    setNeedsDisplay();
}

void Switch::setOnTintColor(std::optional<gfx::Color> color) {
    m_onTintColor = std::move(color);
    setNeedsDisplay();
}

void Switch::setThumbTintColor(std::optional<gfx::Color> color) {
    m_thumbTintColor = std::move(color);
    // An empty optional puts the knob back to white.
    m_knob->setBackgroundColor(m_thumbTintColor.value_or(gfx::Color::white()));
}

void Switch::layoutSubviews() {
    placeKnob();
}

void Switch::endTracking(const Touch* touch, const Event*) {
    // Cancelled tracking (null touch) or a lift outside the switch leaves the state unchanged.
    if (!touch || !isTouchInside()) {
        return;
    }
    setOn(!m_on, true);
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect track{0, 0, kWidth, kHeight};
    context.beginPath();
    // Inset by half of the 1.5-point stroke so the outline stays inside the bounds; the radius
    // shrinks by the same 0.75.
    context.addRoundedRect(track.insetBy(0.75, 0.75), kHeight / 2 - 0.75);
    if (m_on) {
        context.setFillColor(effectiveOnTintColor());
        context.fillPath();
    } else {
        context.setFillColor(gfx::Color::white());
        context.fillPath();
        context.beginPath();
        context.addRoundedRect(track.insetBy(0.75, 0.75), kHeight / 2 - 0.75);
        context.setStrokeColor(gfx::Color::gray(0.9));
        context.setLineWidth(1.5);
        context.strokePath();
    }
    // When disabled, a half-transparent white is laid over the whole track.
    if (!isEnabled()) {
        context.beginPath();
        context.addRoundedRect(track, kHeight / 2);
        context.setFillColor(gfx::Color(1, 1, 1, 0.5));
        context.fillPath();
    }
}

}  // namespace ui
