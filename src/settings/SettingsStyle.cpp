#include "settings/SettingsStyle.h"

#include "core/ThemeColor.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace settings_style {

void followThemeOnNavigationBar(const std::shared_ptr<ui::ViewController>& screen) {
    ThemeColor::onThemeChange(screen, [](ui::ViewController& themed) {
        if (ui::NavigationController* nav = themed.navigationController()) {
            nav->navigationBar().setBarTintColor(ThemeColor::at("Title"));
        }
        ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    });
}

}  // namespace settings_style
