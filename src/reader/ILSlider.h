#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/Color.h"
#include "platform/ui/Control.h"

// A small drawn slider: a thin track, its part up to the knob in the accent colour, and a round
// knob. A touch sets the ratio from its position along the track (not clamped, so a finger beyond
// an end gives a ratio below 0 or above 1); the ratio sets the value, which stays within
// [minValue, maxValue] and reports each change through the change block. The end block gets the
// value when a touch ends or is cancelled. The control handles its touches itself.
class ILSlider : public ui::Control {
public:
    using Block = std::function<void(double)>;

    // `direction` 0 is horizontal, any other value vertical.
    ILSlider(const gfx::Rect& frame, std::int32_t direction);

    double minValue = 0;
    double maxValue = 1;
    std::int32_t direction = 0;
    gfx::Color lineColor = gfx::Color::white();
    gfx::Color slidedLineColor;
    gfx::Color circleColor;
    double lineWidth = 1;
    double circleRadius = 8;
    bool isSliding = false;
    Block StateChanged;
    Block StateEnd;

    void sliderChangeBlock(Block block) { StateChanged = std::move(block); }
    void sliderTouchEndBlock(Block block) { StateEnd = std::move(block); }

    double value() const { return m_value; }
    // Nothing happens for the stored value. Outside the range the stored value becomes the bound,
    // silently; inside it is stored, the control redrawn and the change reported.
    void setValue(double value);
    double ratioNum() const { return m_ratioNum; }
    // Nothing happens for the stored ratio; otherwise it is stored and the value set for it.
    void setRatioNum(double ratio);

    // Where the knob's centre is drawn along the track, in the control's coordinates.
    double knobPosition() const;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    void updateTouchPoint(const ui::TouchSet& touches);
    void callbackTouchEnd(bool ended);

    double m_value = 0;
    double m_ratioNum = 0;
};
