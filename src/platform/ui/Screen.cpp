/*
 * Reads bounds and scale from the current device profile on every call, so no geometry is cached;
 * only brightness is stored, clamped to 0..1.
 */
#include "platform/ui/Screen.h"

#include <algorithm>

#include "platform/foundation/DeviceProfile.h"

namespace ui {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

gfx::Rect Screen::bounds() const {
    auto p = ns::DeviceProfile::current();
    return {0, 0, p.boundsWidth(), p.boundsHeight()};
}

double Screen::scale() const {
    return ns::DeviceProfile::current().scale;
}

gfx::Rect Screen::applicationFrame() const {
    gfx::Rect b = bounds();
    return {0, kStatusBarHeight, b.width(), b.height() - kStatusBarHeight};
}

void Screen::setBrightness(double value) {
    m_brightness = std::clamp(value, 0.0, 1.0);
}

}  // namespace ui
