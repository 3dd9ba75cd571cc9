/*
 * Applies the discovery screens' shared look: a named font with a system fallback, a themed
 * navigation bar, and a pager strip whose bar and selected title track the theme.
 */
#include "discovery/DiscoveryStyle.h"

#include "core/ThemeColor.h"
#include "platform/kit/PagerTabStripViewController.h"
#include "platform/ui/NavigationController.h"
#include "settings/SettingsStyle.h"

namespace discovery_style {

gfx::Font zhunYuan(double size) {
    // Font::named gives an optional, and the system font of the same size stands in when it is
    // empty.
    return gfx::Font::named("FZZhunYuan-M02S", size).value_or(gfx::Font::systemFont(size));
}

void themeNavigationBar(ui::ViewController& screen) {
    ui::NavigationController* nav = screen.navigationController();
    // A screen outside a navigation stack is left alone. The colours are set only once here, so
    // callers run this again on theme changes.
    if (!nav) {
        return;
    }
    nav->navigationBar().setBarTintColor(ThemeColor::at("Title"));
    ui::TextAttributes attributes;
    attributes.foregroundColor = gfx::Color::white();
    attributes.font = zhunYuan(18);
    nav->navigationBar().setTitleTextAttributes(attributes);
}

void themePagerStrip(kit::PagerTabStripViewController& pager) {
    pager.isProgressiveIndicator = true;
    if (ui::NavigationController* nav = pager.navigationController()) {
        nav->navigationBar().setTitleTextAttributes(settings_style::whiteTitle("ZhunYuan", 18));
    }
    // The lambda holds pager by reference, and the subscription is bound to pager.lifetime(), so
    // it ends with the pager.
    ThemeColor::followTheme(pager.lifetime(), [&pager] {
        const gfx::Color bar = ThemeColor::at("Title");
        if (ui::NavigationController* nav = pager.navigationController()) {
            nav->navigationBar().setBarTintColor(bar);
        }
        ui::SegmentedControl& strip = pager.segmentedControl();
        // Only the foreground colour changes; the selected state's other attributes are kept.
        ui::TextAttributes selected = strip.titleTextAttributes(ui::ControlStateSelected);
        selected.foregroundColor = bar;
        strip.setTitleTextAttributes(selected, ui::ControlStateSelected);
    });
}

}  // namespace discovery_style
