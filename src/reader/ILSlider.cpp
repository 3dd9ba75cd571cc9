/*
 * Draws and drives a touch slider. Each touch position becomes a ratio along the track,
 * setRatioNum turns the ratio into a value, and setValue stores it, redraws and calls StateChanged
 * when it lies inside the range. Ending or cancelling a touch calls StateEnd with the stored
 * value; draw and knobPosition both place the knob from the stored ratio.
 */
#include "reader/ILSlider.h"

#include <algorithm>
#include <cmath>

#include "core/Common.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Touch.h"

ILSlider::ILSlider(const gfx::Rect& frame, std::int32_t direction)
    : ui::Control(frame),
      direction(direction),
      slidedLineColor(Common::getColor("2baa97")),
      circleColor(Common::getColor("2baa97")) {
    setBackgroundColor(gfx::Color::clear());
}

void ILSlider::setValue(double value) {
    if (value == m_value) {
        return;
    }
    // Out-of-range values are clamped without a redraw or StateChanged: with range 0 to 1, a value
    // of 1.3 stores 1 silently while the ratio keeps 1.3.
    if (value < minValue) {
        m_value = minValue;
        return;
    }
    if (value > maxValue) {
        m_value = maxValue;
        return;
    }
    m_value = value;
    setNeedsDisplay();
    if (StateChanged) {
        StateChanged(value);
    }
}

void ILSlider::setRatioNum(double ratio) {
    if (ratio == m_ratioNum) {
        return;
    }
    m_ratioNum = ratio;
    // Linear mapping: range 0 to 20 with ratio 0.25 sets 5.
    setValue(minValue + (maxValue - minValue) * ratio);
}

void ILSlider::updateTouchPoint(const ui::TouchSet& touches) {
    if (touches.empty()) {
        return;
    }
    gfx::Point p = touches.front()->locationInView(this);
    gfx::Rect f = frame();
    // Only the first touch counts; on a 200-point-wide horizontal slider a touch at x 50 gives
    // ratio 0.25.
    setRatioNum(direction == 0 ? p.x / f.width() : p.y / f.height());
}

void ILSlider::callbackTouchEnd(bool ended) {
    // isSliding stays true through began and moved and turns false when the touch ends or is
    // cancelled.
    isSliding = !ended;
    if (ended && StateEnd) {
        StateEnd(m_value);
    }
}

void ILSlider::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
    updateTouchPoint(touches);
    callbackTouchEnd(false);
}

void ILSlider::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
    updateTouchPoint(touches);
    callbackTouchEnd(false);
}

void ILSlider::touchesEnded(const ui::TouchSet& touches, const ui::Event&) {
    updateTouchPoint(touches);
    callbackTouchEnd(true);
}

void ILSlider::touchesCancelled(const ui::TouchSet& touches, const ui::Event&) {
    updateTouchPoint(touches);
    callbackTouchEnd(true);
}

double ILSlider::knobPosition() const {
    const double length = direction == 0 ? frame().width() : frame().height();
    // The filled track stops r before the ratio's point but never before r, and the knob sits one
    // point short of that, at least r + 1: length 200, r 8, ratio 0.5 gives 92 and a knob at 91;
    // ratio 0 gives a knob at 9.
    const double slidEnd = std::max(circleRadius, m_ratioNum * length - circleRadius);
    return std::max(circleRadius + 1, slidEnd - 1);
}

void ILSlider::draw(gfx::Context& context, const gfx::Rect&) {
    const double w = frame().width(), h = frame().height();
    const double r = circleRadius, lw = lineWidth;
    const bool horizontal = direction == 0;
    // Offset that centres a line of width lw across the control's thickness.
    const double across = horizontal ? (h - lw) / 2 : (w - lw) / 2;
    auto at = [&](double along) {
        return horizontal ? gfx::Point{along, across} : gfx::Point{across, along};
    };
    auto segment = [&](double from, double to, const gfx::Color& color) {
        context.setStrokeColor(color);
        context.setLineWidth(lw);
        context.beginPath();
        context.moveTo(at(from));
        context.lineTo(at(to));
        context.closePath();
        context.strokePath();
    };

    const double length = horizontal ? w : h;
    segment(r, length - r, lineColor);
    const double slidEnd = std::max(r, m_ratioNum * length - r);
    segment(r, slidEnd, slidedLineColor);

    // The ring with its soft shadow is drawn on a small layer of its own, so that the shadow's blur
    // covers the knob and not the whole control.
    const gfx::Point centre = at(knobPosition());
    // Three spare points on each side leave room for the ring's stroke and its shadow's offset and
    // blur.
    const double side = 2 * r + 6;
    auto ring = gfx::Context::bitmap({side, side}, context.scale());
    ring->setStrokeColor(circleColor);
    ring->setLineWidth(1);
    ring->setShadow({1, 1}, 1);
    ring->beginPath();
    ring->addArc({side / 2, side / 2}, r, 0, 2 * M_PI, true);
    ring->strokePath();
    context.drawImage(ring->makeImage(), {centre.x - side / 2, centre.y - side / 2, side, side});

    context.setFillColor(circleColor);
    context.beginPath();
    // Filled inner dot at half the ring's radius.
    context.addArc(centre, r / 2, 0, 2 * M_PI, true);
    context.fillPath();
}
