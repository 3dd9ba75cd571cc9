#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"

// What a restless user does next, chosen from a seed and the screen as it stands, as one line of
// the headless driver's script language: taps on the controls, cells and texts on screen and on
// any point, swipes (from the edge, across, up and down), long presses, typing and keys when
// something takes text, turns of the device, a trip to the background, background fetches, memory
// warnings, waits and, in runs with faulty services, "call fault …" lines that make the next
// requests fail and changes of the network. The same seed on the same screens gives the same lines.
class MonkeyActions {
public:
    MonkeyActions(std::uint64_t seed, bool faults);

    // The next line. Reads the windows' views; run it before anything else changes them.
    std::string next();

    // The fault hooks a run registers (names after "call "), each making the next requests fail.
    static const std::vector<std::string>& faultHooks();
    // The hook that sends every controller a memory warning.
    static constexpr const char* kMemoryWarning = "memory warning";

    // Something on screen a tap may land on, in screen points.
    struct Target {
        gfx::Rect rect;
        // What it shows, or its class (for the script's comment).
        std::string label;
    };
    // Texts, controls, cells and views with gesture recognisers on screen, back to front.
    static std::vector<Target> targetsOnScreen();

private:
    std::string tap();
    std::string swipe();
    std::string longPress();
    std::string typing();

    int between(int low, int high);
    double seconds(double low, double high);
    bool chance(double probability);
    template <class T>
    const T& pick(const std::vector<T>& from) {
        return from[static_cast<std::size_t>(between(0, static_cast<int>(from.size()) - 1))];
    }
    gfx::Point anywhere();
    gfx::Size screen() const;

    std::mt19937_64 m_random;
    bool m_faults;
    // Set after "background": the next lines are a wait and "foreground".
    int m_backgroundSteps = 0;
};
