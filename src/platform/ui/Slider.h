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

    float value() const { return value_; }
    // Clamped into [minimumValue, maximumValue].
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum_; }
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

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    double grabOffset_ = 0;
    bool movedWhileTracking_ = false;
    std::map<unsigned, gfx::ImagePtr> thumbImages_;
    std::map<unsigned, gfx::ImagePtr> minimumTrackImages_;
    std::map<unsigned, gfx::ImagePtr> maximumTrackImages_;
};

using SliderPtr = std::shared_ptr<Slider>;

}  // namespace ui
