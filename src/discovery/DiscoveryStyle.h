#pragma once

#include <string>

#include "platform/gfx/Font.h"

namespace kit {
class PagerTabStripViewController;
}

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

// A pager tab strip in the navigation bar, as the rank and category tabs show theirs: the selection
// follows the finger; white titles on the theme's bar; the selected segment is filled with the
// strip's white, so its title takes the bar's colour (a knocked-out title) instead of the white it
// would vanish in. The bar and that title follow every change of theme while the pager lives.
void themePagerStrip(kit::PagerTabStripViewController& pager);

}  // namespace discovery_style
