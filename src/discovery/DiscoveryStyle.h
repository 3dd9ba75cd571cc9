#pragma once

#include <string>

#include "platform/gfx/Font.h"

namespace ui {
class ViewController;
}

// What the discovery screens share of their look.
namespace discovery_style {

// "FZZhunYuan-M02S" at a size, or the platform's font when no installed font answers to the name.
gfx::Font zhunYuan(double size);

// The screen's navigation bar in the theme: bar tint "Title", white titles in the screen font at
// 18 points.
void themeNavigationBar(ui::ViewController& screen);

}  // namespace discovery_style
