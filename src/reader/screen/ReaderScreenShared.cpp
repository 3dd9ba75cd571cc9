/*
 * Gives the reading screen the running session (nullptr without application state) and its screen
 * bounds.
 */
#include "reader/screen/ReaderScreenShared.h"

#include "core/AppSession.h"
#include "core/Common.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Screen.h"

namespace reader_screen {

AppSession* session() {
    AppState* state = AppState::current();
    return state ? &state->session() : nullptr;
}

gfx::Rect screenFrame() {
    gfx::Rect bounds = ui::Screen::main().bounds();
    // Before system 8.0, when the device direction is set, width and height swap: 320×480 becomes
    // 480×320.
    if (ns::DeviceProfile::current().systemVersionFloat() < 8.0f && Common::getDeviceDirection()) {
        return {0, 0, bounds.height(), bounds.width()};
    }
    return bounds;
}

}  // namespace reader_screen
