/*
 * Gives one shared device object whose getters read the current device profile on every call, so
 * they reflect any profile set since. Rotation changes the profile's status-bar orientation and
 * brings windows and notification observers along in a fixed order.
 */
#include "platform/ui/Device.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace ui {

Device& Device::current() {
    // Created on the first call and shared by every later caller.
    static Device device;
    return device;
}

ns::Idiom Device::userInterfaceIdiom() const {
    return ns::DeviceProfile::current().idiom;
}

std::string Device::systemVersion() const {
    return ns::DeviceProfile::current().systemVersion;
}

std::string Device::systemName() const {
    return ns::DeviceProfile::current().systemName;
}

std::string Device::name() const {
    return ns::DeviceProfile::current().deviceName;
}

std::string Device::model() const {
    return ns::DeviceProfile::current().model;
}

ns::Orientation Device::orientation() const {
    return ns::DeviceProfile::current().statusBarOrientation;
}

void Device::rotate(ns::Orientation orientation) {
    // A copy: the new orientation takes effect only once it is stored with setCurrent.
    auto profile = ns::DeviceProfile::current();
    ns::Orientation old = profile.statusBarOrientation;
    // Turning to the current orientation posts nothing and leaves the windows alone.
    if (old == orientation) {
        return;
    }
    auto& center = ns::NotificationCenter::defaultCenter();
    ns::Value info = ns::Value::dictionary();
    // The will notification carries the new orientation; the did notification below carries the
    // old one.
    info.set("UIApplicationStatusBarOrientationUserInfoKey", static_cast<int>(orientation));
    center.post(ApplicationWillChangeStatusBarOrientationNotification, {}, info);
    profile.statusBarOrientation = orientation;
    ns::DeviceProfile::setCurrent(profile);
    // Windows adapt after the profile is stored, so adaptToScreen sees the new orientation.
    for (Window* w : Window::windows()) {
        w->adaptToScreen();
    }
    ns::Value oldInfo = ns::Value::dictionary();
    oldInfo.set("UIApplicationStatusBarOrientationUserInfoKey", static_cast<int>(old));
    center.post(ApplicationDidChangeStatusBarOrientationNotification, {}, oldInfo);
    // Posted only while begin calls outnumber end calls.
    if (isGeneratingDeviceOrientationNotifications()) {
        center.post(DeviceOrientationDidChangeNotification);
    }
}

}  // namespace ui
