// The application's own settings inside the reused interface components: the swipe-back rule, the
// toast banner's defaults, the status-bar message's success style and the web page screen's look.
// The feedback form's subject and composer colours are set where the settings menu makes the form.
#include "core/AppSession.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/FullscreenPopGesture.h"
#include "platform/kit/StatusBarMessage.h"
#include "platform/kit/Toast.h"
#include "platform/kit/WebViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "settings/SettingsScenes.h"
#include "settings/SettingsStyle.h"

namespace {

// The success style's theme observer, which lives as long as the process.
ns::ObserverToken successStyleObserver;

// The toast banner's defaults, fixed at its first use: the background is the window's tint then, or
// the theme's "Title" colour when there is no window yet; later theme changes do not reach it.
kit::ToastOptions toastDefaults() {
    kit::ToastOptions options;
    options.font = settings_style::fontNamed("ZhunYuan", 12);
    options.subtitleFont = settings_style::fontNamed("ZhunYuan", 12);
    options.textColor = gfx::Color::white();
    options.subtitleColor = gfx::Color::white();
    options.textShadowOffset = gfx::Size{0, 0};
    options.subtitleShadowOffset = gfx::Size{0, 0};
    AppState* app = AppState::current();
    if (const std::shared_ptr<ui::Window> window = app ? app->session().window() : nullptr) {
        options.backgroundColor = window->tintColor();
    } else {
        options.backgroundColor = ThemeColor::at("Title");
    }
    options.animationInDuration = 0.4;
    options.timeInterval = 2.0;
    options.animationOutDuration = 0.4;
    options.springDamping = 0.6;
    options.springInitialVelocity = 1.0;
    options.gravityMagnitude = 1.0;
    return options;
}

// The success style (finished downloads and updates) in the theme's secondary colour.
void styleSuccessMessages() {
    kit::StatusBarMessage::updateStyle(kit::StatusBarMessage::kStyleSuccess, [](kit::StatusBarStyle& style) {
        style.barColor = ThemeColor::at("Title2");
        style.textColor = gfx::Color::white();
        style.progressBarColor = ThemeColor::at("Title2");
        style.progressBarHeight = 1 + 1 / ui::Screen::main().scale();
    });
}

// The reading screen is in front: its pages take horizontal pans themselves.
bool readerInFront() {
    AppState* state = AppState::current();
    return state && state->session().currentviewType() == ViewType::Reader;
}

}  // namespace

void adjustInterfaceComponents() {
    kit::FullscreenPopGesture::shouldBeginRule() = [](ui::NavigationController&) { return !readerInFront(); };
    ui::NavigationController::viewLoadedHook() = [](ui::NavigationController& nav) {
        kit::FullscreenPopGesture::install(nav);
    };

    kit::Toast::setDefaultOptionsOnFirstUse(toastDefaults);

    if (successStyleObserver) {
        ns::NotificationCenter::defaultCenter().removeObserver(successStyleObserver);
    }
    successStyleObserver = ThemeColor::followTheme(styleSuccessMessages);

    kit::WebViewController::defaultTitleTextAttributes() = settings_style::whiteTitle("ZhunYuan", 18);
    kit::WebViewController::defaultCloseButtonTitle() = "关闭";
}
