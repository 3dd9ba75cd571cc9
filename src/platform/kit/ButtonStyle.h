#pragma once

#include "platform/gfx/Color.h"

namespace ui {
class Button;
}

namespace kit {

// The button-styling methods of the application's button extension. All three clip the button to
// its corner radius, stop the image darkening on highlight, set the normal title colour, the
// background colour and the border colour, and give the highlighted state a background image of
// the button's current size in `highlightedBackground`. The title keeps its point size.

// Border 1, corner radius 4, title font "FZZhunYuan-M02S".
void customStyle(ui::Button& button,
                 const gfx::Color& background,
                 const gfx::Color& border,
                 const gfx::Color& highlightedBackground,
                 const gfx::Color& title);
// Border 0.5, corner radius 2 unless `keepCornerRadius` (then unchanged), title font "FZZhunYuan-M02S".
void customStyleCornerRadius(ui::Button& button,
                             const gfx::Color& background,
                             const gfx::Color& border,
                             const gfx::Color& highlightedBackground,
                             const gfx::Color& title,
                             bool keepCornerRadius);
// Border 3, corner radius `cornerRadius`, the system font.
void customStyleBorderCorder(ui::Button& button,
                             const gfx::Color& background,
                             const gfx::Color& border,
                             const gfx::Color& highlightedBackground,
                             const gfx::Color& title,
                             double cornerRadius);

}  // namespace kit
