/*
 * Veils the top of its bounds in proportion to the remaining progress, redrawing only when the
 * clamped value changes.
 */
#include "platform/kit/ProgressOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"

namespace kit {

ProgressOverlay::ProgressOverlay(const gfx::Rect& frame) : ui::View(frame) {
    setOpaque(false);
    setBackgroundColor(gfx::Color::clear());
    setUserInteractionEnabled(false);
}

void ProgressOverlay::setProgress(double progress) {
    // 1.7 becomes 1 and NaN becomes 0. An unchanged value asks for no redraw.
    const double clamped = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    if (clamped == m_progress) {
        return;
    }
    m_progress = clamped;
    setNeedsDisplay();
}

void ProgressOverlay::draw(gfx::Context& context, const gfx::Rect& rect) {
    const gfx::Rect b = bounds();
    // Height 200 at progress 0.25 veils the top 150; at progress 1 nothing is drawn.
    const double veiled = b.height() * (1.0 - m_progress);
    if (veiled <= 0) {
        return;
    }
    context.setFillColor(veilColor);
    context.fillRect({b.x(), b.y(), b.width(), veiled});
}

}  // namespace kit
