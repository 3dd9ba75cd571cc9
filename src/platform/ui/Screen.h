#pragma once

#include "platform/gfx/Geometry.h"

namespace ui {

// UIScreen: the main screen as the device profile describes it.
class Screen {
public:
    static Screen& main();

    // The bounds in points for the current interface orientation (portrait before 8.0).
    gfx::Rect bounds() const;
    double scale() const;
    // The bounds without the status bar strip.
    gfx::Rect applicationFrame() const;
    double brightness() const { return m_brightness; }
    void setBrightness(double value);

    static constexpr double kStatusBarHeight = 20;

private:
    Screen() = default;
    double m_brightness = 0.5;
};

}  // namespace ui
