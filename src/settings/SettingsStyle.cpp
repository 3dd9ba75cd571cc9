#include "settings/SettingsStyle.h"

#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace settings_style {

void followThemeOnNavigationBar(const std::shared_ptr<ui::ViewController>& screen) {
    std::weak_ptr<ui::ViewController> weak = screen;
    ns::NotificationCenter::defaultCenter().addObserverForName(
        ThemeColor::kThemeChangedNotification, ns::NotificationCenter::Queue::Main,
        [weak](const ns::Notification&) {
            auto themed = weak.lock();
            if (!themed) {
                return;
            }
            if (ui::NavigationController* nav = themed->navigationController()) {
                nav->navigationBar().setBarTintColor(ThemeColor::colorNamed(std::nullopt, "Title"));
            }
            ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
        },
        screen);
}

}  // namespace settings_style
