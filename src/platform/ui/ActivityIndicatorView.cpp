/*
 * Shows a busy indicator of twelve spokes whose opacity rises around the circle. startAnimating
 * reveals the view and rotates its layer by adding a repeating animation keyed "spin".
 * stopAnimating removes that animation and hides the view when hidesWhenStopped is set. Both calls
 * do nothing when m_animating already matches.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>

#include "platform/gfx/Context.h"

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : m_style(style) {
    // 37 points for WhiteLarge and 20 otherwise, matching sizeThatFits.
    double d = style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
    setFrame({0, 0, d, d});
    setOpaque(false);
    setUserInteractionEnabled(false);
    // Hidden until startAnimating.
    setHidden(true);
}

void ActivityIndicatorView::setColor(std::optional<gfx::Color> color) {
    m_color = std::move(color);
    setNeedsDisplay();
}

gfx::Color ActivityIndicatorView::color() const {
    if (m_color) {
        return *m_color;
    }
    // With no color set, the style picks gray or white; setColor(nullopt) returns to this default.
    return m_style == ActivityIndicatorStyle::Gray ? gfx::Color::gray(0.5) : gfx::Color::white();
}

gfx::Size ActivityIndicatorView::sizeThatFits(gfx::Size) const {
    double d = m_style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
    return {d, d};
}

void ActivityIndicatorView::startAnimating() {
    if (m_animating) {
        return;
    }
    m_animating = true;
    setHidden(false);
    auto spin = BasicAnimation::make("transform.rotation");
    spin->fromValue = 0.0;
    spin->toValue = 2 * M_PI;
    spin->duration = 1;
    // One turn per second, repeated 1e7 times, so the spin runs until stopped.
    spin->repeatCount = 1e7;
    layer().addAnimation(spin, "spin");
}

void ActivityIndicatorView::stopAnimating() {
    if (!m_animating) {
        return;
    }
    m_animating = false;
    layer().removeAnimationForKey("spin");
    if (hidesWhenStopped) {
        setHidden(true);
    }
}

void ActivityIndicatorView::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    gfx::Point c = b.center();
    gfx::Color base = color();
    context.setLineCap(gfx::LineCap::Round);
    context.setLineWidth(r * 0.2);
    for (int i = 0; i < 12; ++i) {
        double angle = i * M_PI / 6;
        // Spoke 0 is drawn at 25% of the base alpha, rising to full at spoke 11. For example,
        // spoke 5 gets 0.25 + 0.75·5/11 ≈ 0.59.
        double fade = 0.25 + 0.75 * (i / 11.0);
        context.setStrokeColor(base.withAlpha(base.alpha * fade));
        context.beginPath();
        // Each spoke runs from half to 0.9 of the radius. In a 20-point view, r = 10, the line is
        // 2 wide and spans 5 to 9 from the center.
        context.moveTo({c.x + std::cos(angle) * r * 0.5, c.y + std::sin(angle) * r * 0.5});
        context.lineTo({c.x + std::cos(angle) * r * 0.9, c.y + std::sin(angle) * r * 0.9});
        context.strokePath();
    }
}

}  // namespace ui
