/*
 * Shared theme following for settings screens.
 */
#include "settings/SettingsStyle.h"

#include "core/ThemeColor.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace settings_style {

void followThemeOnNavigationBar(ui::ViewController& screen) {
    // The navigation controller is looked up at each change, so a screen not on a stack is simply
    // skipped.
    ThemeColor::onThemeChange(screen.lifetime(), [&screen] {
        if (ui::NavigationController* nav = screen.navigationController()) {
            nav->navigationBar().setBarTintColor(ThemeColor::at("Title"));
        }
        ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    });
}

}  // namespace settings_style
