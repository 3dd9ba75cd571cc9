#pragma once

// What a screen shows, checked as it is laid out and drawn: every window's visible view tree is
// walked and the texts the views draw, the controls and the rendered frame are held against five
// rules. A finding names the rule, the view and what is wrong; an allowance exempts one view from
// one rule where the screen means it (a long user text truncated by design).
#include <functional>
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
inline constexpr const char* kHit = "hit";            // a tap in an enabled control's middle reaches another
inline constexpr const char* kContrast = "contrast";  // text against the pixels behind it below 1.5 : 1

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

// Walks the windows on screen now; `frame` is the screen rendered at scale 1 for the same state.
std::vector<Finding> check(const gfx::ImagePtr& frame, const std::vector<Allowance>& allowances);

// WCAG's contrast ratio of two opaque colours' relative luminances.
double contrastRatio(double luminanceA, double luminanceB);

// A line describing a view for a finding: its class, its text, the controller owning it, its frame.
std::string describe(const ui::View& view, const std::string& text = {});

// A fingerprint of what the windows show (texts, frames, visibility), to tell when a screen has
// come to rest.
std::string fingerprint();

}  // namespace layout_check
