#pragma once

#include <map>
#include <memory>

#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"

namespace ui {

// UISlider: a value between a minimum and a maximum, shown as a thumb on a track. The track left of
// the thumb draws the minimum-track image, the rest the maximum-track image, each stretched across
// its part with the image's cap insets kept; without images the track is a thin line in the tint
// colour (left) and light grey (right). Dragging the thumb or touching the track moves the value and
// sends value-changed (on every move when continuous, else when the touch lifts); setting the value
// in code sends nothing. Touches are taken in the slider's own coordinates, so a transformed
// slider (one rotated upright) tracks along its own axis.
class Slider : public Control {
public:
    explicit Slider(const gfx::Rect& frame = {});

    float value() const { return m_value; }
    // Clamped into [minimumValue, maximumValue].
    void setValue(float value, bool animated = false);
    float minimumValue() const { return m_minimum; }
    void setMinimumValue(float value);
    float maximumValue() const { return m_maximum; }
    void setMaximumValue(float value);
    bool continuous = true;

    // Images per control state; a state without its own image takes the normal one.
    void setThumbImage(gfx::ImagePtr image, unsigned state);
    gfx::ImagePtr thumbImage(unsigned state) const;
    gfx::ImagePtr currentThumbImage() const;
    void setMinimumTrackImage(gfx::ImagePtr image, unsigned state);
    gfx::ImagePtr minimumTrackImage(unsigned state) const;
    void setMaximumTrackImage(gfx::ImagePtr image, unsigned state);
    gfx::ImagePtr maximumTrackImage(unsigned state) const;

    // Geometry in bounds coordinates (trackRectForBounds:, thumbRectForBounds:trackRect:value:).
    gfx::Rect trackRect() const;
    gfx::Rect thumbRect() const;
    gfx::Size thumbSize() const;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void endTracking(const Touch* touch, const Event* event) override;
    void cancelTracking(const Event* event) override;

    static constexpr double kTrackHeight = 2;
    static constexpr double kDefaultThumbSize = 28;

private:
    // The image set for exactly that state, and the one drawn in it (the normal one by default).
    static gfx::ImagePtr setFor(const std::map<unsigned, gfx::ImagePtr>& images, unsigned state);
    static gfx::ImagePtr forState(const std::map<unsigned, gfx::ImagePtr>& images, unsigned state);
    void setImage(std::map<unsigned, gfx::ImagePtr>& images, gfx::ImagePtr image, unsigned state);
    // The value under an x in bounds coordinates, keeping the grab offset of the thumb.
    float valueAtX(double x) const;
    void moveTo(double x);

    float m_value = 0;
    float m_minimum = 0;
    float m_maximum = 1;
    double m_grabOffset = 0;
    bool m_movedWhileTracking = false;
    std::map<unsigned, gfx::ImagePtr> m_thumbImages;
    std::map<unsigned, gfx::ImagePtr> m_minimumTrackImages;
    std::map<unsigned, gfx::ImagePtr> m_maximumTrackImages;
};

using SliderPtr = std::shared_ptr<Slider>;

}  // namespace ui
