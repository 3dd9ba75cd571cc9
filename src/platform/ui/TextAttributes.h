#pragma once

#include <optional>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"

namespace ui {

// The text attributes a bar title or a control's title takes (NSFontAttributeName,
// NSForegroundColorAttributeName and the shadow); unset ones keep the component's default.
struct TextAttributes {
    std::optional<gfx::Font> font;
    std::optional<gfx::Color> foregroundColor;
    std::optional<gfx::Color> shadowColor;
    std::optional<gfx::Size> shadowOffset;

    bool operator==(const TextAttributes&) const = default;
};

}  // namespace ui
