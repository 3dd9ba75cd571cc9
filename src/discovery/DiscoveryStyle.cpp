#include "discovery/DiscoveryStyle.h"

#include "core/ThemeColor.h"
#include "platform/ui/NavigationController.h"

namespace discovery_style {

gfx::Font zhunYuan(double size) {
    return gfx::Font::named("FZZhunYuan-M02S", size).value_or(gfx::Font::systemFont(size));
}

void themeNavigationBar(ui::ViewController& screen) {
    ui::NavigationController* nav = screen.navigationController();
    if (!nav) {
        return;
    }
    nav->navigationBar().setBarTintColor(ThemeColor::colorNamed(std::nullopt, "Title"));
    ui::TextAttributes attributes;
    attributes.foregroundColor = gfx::Color::white();
    attributes.font = zhunYuan(18);
    nav->navigationBar().setTitleTextAttributes(attributes);
}

}  // namespace discovery_style
