#pragma once

#include <string>

#include "platform/gfx/Font.h"
#include "platform/ui/TextAttributes.h"

namespace ui {
class ViewController;
}

// Fonts, title attributes and theme following the settings screens share.
namespace settings_style {

// The font of that name, or the platform's default font at the size when no installed font answers
// to the name (so the colours set beside it still apply).
inline gfx::Font fontNamed(const std::string& name, double size) {
    return gfx::Font::named(name, size).value_or(gfx::Font::systemFont(size));
}

// White navigation-bar titles in a font.
inline ui::TextAttributes whiteTitle(const std::string& fontName, double size) {
    ui::TextAttributes attributes;
    attributes.foregroundColor = gfx::Color::white();
    attributes.font = fontNamed(fontName, size);
    return attributes;
}

// Until `screen`'s scope ends, each theme change repaints its navigation bar in the new title colour
// and keeps the status bar light over it.
void followThemeOnNavigationBar(ui::ViewController& screen);

}  // namespace settings_style
