/*
 * Connects the shared application to a notification banner and a periodic fetch check. The
 * constructor installs a local-notification hook that shows a banner only while the application is
 * not active, and a repeating timer that calls checkFetch every kFetchCheckSeconds. Every callback
 * holds a weak copy of m_alive and does nothing once it has expired with the object. showBanner
 * hides any earlier banner first. The tap action, the banner timer and the destructor all go
 * through hideBanner, which cancels the timer before removing the view.
 */
#include "platform/shell/SystemEvents.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace shell {

SystemEvents::SystemEvents() {
    ui::Application& app = ui::Application::shared();
    std::weak_ptr<bool> alive = m_alive;
    app.setLocalNotificationHook([this, alive](const ui::LocalNotification& notification) {
        // In front the application object has handed it to the delegate already.
        if (alive.expired() || ui::Application::shared().applicationState() == ui::ApplicationState::Active) {
            return;
        }
        showBanner(notification);
    });
    // Starting the fetch clock here means the first fetch comes no sooner than one full interval
    // after construction.
    m_lastFetch = ns::Clock::monotonic();
    m_fetchTimer = ns::Timer::scheduled(kFetchCheckSeconds, true, [this, alive] {
        if (!alive.expired()) {
            checkFetch();
        }
    });
}

SystemEvents::~SystemEvents() {
    // The hook is cleared first, so no new banner can appear while the timers and the banner are
    // torn down.
    ui::Application::shared().setLocalNotificationHook({});
    if (m_fetchTimer) {
        m_fetchTimer->invalidate();
    }
    hideBanner();
}

void SystemEvents::showBanner(const ui::LocalNotification& notification) {
    ui::Window* window = ui::Window::keyWindow();
    if (window == nullptr) {
        return;
    }
    hideBanner();
    const gfx::Rect bounds = window->bounds();
    // The banner is the window's width less an 8-point margin on each side, never below 0. A
    // 320-point window gives a 304-point banner.
    auto banner = std::make_shared<ui::View>(gfx::Rect(8, 24, std::max(0.0, bounds.width() - 16), 64));
    banner->setBackgroundColor(gfx::Color(0.12, 0.12, 0.12, 0.92));
    banner->layer().setCornerRadius(10);
    banner->setClipsToBounds(true);

    auto title = std::make_shared<ui::Label>(gfx::Rect(12, 8, banner->bounds().width() - 24, 18));
    title->setFont(gfx::Font::boldSystemFont(13));
    title->setTextColor(gfx::Color::white());
    title->setText("墨页");
    banner->addSubview(title);

    auto body = std::make_shared<ui::Label>(gfx::Rect(12, 28, banner->bounds().width() - 24, 30));
    body->setFont(gfx::Font::systemFont(14));
    body->setTextColor(gfx::Color::white());
    body->setText(notification.alertBody);
    banner->addSubview(body);

    std::weak_ptr<bool> alive = m_alive;
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The notification is captured by value, so the action still has it after the hook's argument
    // is gone.
    tap->addAction([this, alive, notification](ui::GestureRecognizer&) {
        if (alive.expired()) {
            return;
        }
        hideBanner();
        ui::Application& app = ui::Application::shared();
        app.enterForeground();
        if (auto delegate = app.delegate()) {
            delegate->didReceiveLocalNotification(app, notification);
        }
    });
    banner->addGestureRecognizer(tap);
    window->addSubview(banner);
    m_banner = banner;
    // This timer fires once. hideBanner invalidates it early when the banner is removed some other
    // way.
    m_bannerTimer = ns::Timer::scheduled(kBannerSeconds, false, [this, alive] {
        if (!alive.expired()) {
            hideBanner();
        }
    });
}

void SystemEvents::hideBanner() {
    if (m_bannerTimer) {
        m_bannerTimer->invalidate();
        m_bannerTimer.reset();
    }
    if (m_banner) {
        m_banner->removeFromSuperview();
        m_banner.reset();
    }
}

void SystemEvents::checkFetch() {
    ui::Application& app = ui::Application::shared();
    const double interval = app.minimumBackgroundFetchInterval();
    // Fetching is off at this interval, and m_lastFetch is left unchanged.
    if (interval == ui::BackgroundFetchIntervalNever) {
        return;
    }
    const double now = ns::Clock::monotonic();
    // The interval is raised to at least kMinimumFetchSeconds. Asking for 60 seconds still waits
    // 600 since the last fetch, and the check happens only at each 60-second tick.
    if (now - m_lastFetch < std::max(interval, kMinimumFetchSeconds)) {
        return;
    }
    m_lastFetch = now;
    app.performBackgroundFetch();
}

}  // namespace shell
