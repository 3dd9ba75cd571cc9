#pragma once

#include <cstdint>
#include <vector>

namespace ui {

// System sounds (AudioServicesPlaySystemSound). Nothing is heard here: each sound asked for is
// recorded, in order, for tests and the headless driver.
class SystemSound {
public:
    // The vibration.
    static constexpr std::uint32_t kVibrate = 4095;

    static void play(std::uint32_t soundId);
    static std::vector<std::uint32_t> played();
    static void clearPlayed();
};

// A short shake of a view (a keyframe animation of its layer's translation under the key
// "shake"), horizontal or vertical, as the platform's shake category does.
class View;
void shakeView(View& view, bool vertical);

}  // namespace ui
