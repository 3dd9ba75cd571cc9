#pragma once

// What a screen shows, checked as it is laid out and drawn: every window's visible view tree is
// walked as it is shown at this moment (animations part-way included) and the texts the views and
// the status bar draw, the icons in bars and buttons, the controls and the rendered frame are held
// against six rules. A finding names the rule, the view and what is wrong; an allowance exempts one
// view from one rule where the screen means it (a long user text truncated by design).
//
// A frame part-way through a layer transition (a page turn) shows an old image of the screen: the
// texts it carries are those of the frame the check looked at before the transition began, found
// in the old image by their pixels. Checks of a sequence of frames share one Memory for that.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"

namespace ui {
class View;
}

namespace layout_check {

// The rules' names, as findings and allowances spell them.
inline constexpr const char* kCut = "cut";            // a label or title elided or cut off
inline constexpr const char* kOutside = "outside";    // text inked outside its view, cell or scroll view
inline constexpr const char* kOverlap = "overlap";    // visible text over (or running into) other text
// a tap in an enabled control's middle misses it, or a navigation bar's button answers taps over
// less than 44 × 44 points
inline constexpr const char* kHit = "hit";
inline constexpr const char* kContrast = "contrast";  // text or icon against its pixels below 1.5 : 1
inline constexpr const char* kTwice = "twice";        // a text drawn again by an old image of itself

inline constexpr double kMinimumContrast = 1.5;

struct Finding {
    std::string rule;
    std::string view;
    std::string detail;
    // The text the finding is about (for lists of expected findings).
    std::string text;
};

struct Allowance {
    const char* rule;
    // Why the view may do what the rule forbids.
    const char* why;
    std::function<bool(const ui::View& view, const std::string& text)> matches;
};

// What the check saw of the frames it looked at: the last frame's texts, and the texts each
// running transition's old image was taken with.
class Memory {
public:
    Memory();
    ~Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    struct State;
    std::unique_ptr<State> m_state;
};

// Walks the windows on screen now; `frame` is the screen rendered at scale 1 for the same state.
// With a memory, the texts of a transition's old image are checked too (and this frame is
// remembered for the transitions that begin after it). A frame `moving` (part-way through an
// animation) is not held to the hit rule: a tap goes by where the views will be, not where they
// are drawn.
std::vector<Finding> check(const gfx::ImagePtr& frame,
                           const std::vector<Allowance>& allowances,
                           Memory* memory = nullptr,
                           bool moving = false);

// WCAG's contrast ratio of two opaque colours' relative luminances.
double contrastRatio(double luminanceA, double luminanceB);

// A line describing a view for a finding: its class, its text, the controller owning it, its frame.
std::string describe(const ui::View& view, const std::string& text = {});

// A fingerprint of what the windows show (texts, frames, visibility), to tell when a screen has
// come to rest.
std::string fingerprint();

}  // namespace layout_check
