#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

namespace kit {

// Where a popover's arrow points from the bubble.
enum class PopoverArrow { Up, Down, Left, Right };

// A short text in a bubble pointing at a view, shown over the anchor's window for a while and then
// gone by itself. One at a time: a new one replaces the one showing. Main thread.
class PopoverLabel {
public:
    struct Shown {
        std::string title;
        std::string text;
        PopoverArrow arrow = PopoverArrow::Down;
        double duration = 0;
        // The bubble's frame in its window, the arrow's tip included.
        gfx::Rect frame;
    };

    // Shows the bubble with its arrow on the anchor (the arrow's tip at the anchor's top centre for
    // an arrow pointing down); nothing when the anchor is in no window.
    static void show(ui::View& anchor,
                     const std::string& title,
                     const std::string& text,
                     PopoverArrow arrow,
                     double duration);
    // The bubble showing now, if any.
    static std::optional<Shown> current();
    static void dismiss();
};

}  // namespace kit
