#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace ui {

// UISwitch: an on/off switch of the system's size (51 x 31 points, whatever the frame asks). A
// tap flips it and sends value-changed; setting it in code sends nothing.
class Switch : public Control {
public:
    explicit Switch(const gfx::Rect& frame = {});

    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    const std::optional<gfx::Color>& onTintColor() const { return m_onTintColor; }
    void setOnTintColor(std::optional<gfx::Color> color);
    const std::optional<gfx::Color>& thumbTintColor() const { return m_thumbTintColor; }
    void setThumbTintColor(std::optional<gfx::Color> color);

    // The track colour when on (green unless set).
    gfx::Color effectiveOnTintColor() const;

    void setFrame(const gfx::Rect& frame) override;
    gfx::Size sizeThatFits(gfx::Size) const override { return {kWidth, kHeight}; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    void layoutSubviews() override;
    void endTracking(const Touch* touch, const Event* event) override;

private:
    void placeKnob();

    bool m_on = false;
    std::optional<gfx::Color> m_onTintColor;
    std::optional<gfx::Color> m_thumbTintColor;
    ViewPtr m_knob;
};

using SwitchPtr = std::shared_ptr<Switch>;

}  // namespace ui
