#pragma once

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

namespace shell {

// What the phone's system does around the application, done by the shell: a local notification
// that fires while the application is not in front shows a banner at the top of the key window,
// and a tap on it brings the application to the front and hands the notification to the delegate
// (in front, the application object gives it to the delegate at once, as the phone does); and the
// background fetch runs by itself at the interval the application asked for.
class SystemEvents {
public:
    // How long a banner stays when nobody taps it.
    static constexpr double kBannerSeconds = 4.0;
    // How often the fetch timer looks whether a fetch is due, and the shortest interval it honours
    // (the phone's own minimum is of the same order).
    static constexpr double kFetchCheckSeconds = 60.0;
    static constexpr double kMinimumFetchSeconds = 600.0;

    SystemEvents();
    ~SystemEvents();
    SystemEvents(const SystemEvents&) = delete;
    SystemEvents& operator=(const SystemEvents&) = delete;

    // The banner on screen, if any.
    std::shared_ptr<ui::View> banner() const { return m_banner; }

private:
    void showBanner(const ui::LocalNotification& notification);
    void hideBanner();
    void checkFetch();

    std::shared_ptr<ui::View> m_banner;
    std::shared_ptr<ns::Timer> m_bannerTimer;
    std::shared_ptr<ns::Timer> m_fetchTimer;
    double m_lastFetch = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace shell
