#pragma once

#include <string>

#include "platform/foundation/DeviceProfile.h"

namespace ui {

inline constexpr const char* DeviceOrientationDidChangeNotification =
    "UIDeviceOrientationDidChangeNotification";
inline constexpr const char* ApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";
inline constexpr const char* ApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";

// UIDevice: what the device profile says, plus the rotation the shell (or a test) performs.
class Device {
public:
    static Device& current();

    ns::Idiom userInterfaceIdiom() const;
    std::string systemVersion() const;
    std::string systemName() const;
    std::string name() const;
    std::string model() const;
    ns::Orientation orientation() const;

    void beginGeneratingDeviceOrientationNotifications() { ++m_generating; }
    void endGeneratingDeviceOrientationNotifications() {
        if (m_generating > 0) {
            --m_generating;
        }
    }
    bool isGeneratingDeviceOrientationNotifications() const { return m_generating > 0; }

    // Turns the device: the profile's orientation changes, the status bar follows (with the will
    // and did notifications, the old orientation as user info
    // "UIApplicationStatusBarOrientationUserInfoKey"), the windows take the new screen bounds, and the device
    // notification is posted.
    void rotate(ns::Orientation orientation);

private:
    Device() = default;
    int m_generating = 0;
};

}  // namespace ui
