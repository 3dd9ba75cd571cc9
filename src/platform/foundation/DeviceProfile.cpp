/*
 * Holds the process-wide simulated device profile behind a mutex, and builds profiles from names
 * and from the `--device` option text. parse() splits the option on commas, starts from named()
 * for the first part, then applies each key=value setting in order, so a later setting overrides
 * an earlier one or the named default. Any unknown name, key or malformed value makes the whole
 * option fail instead of being skipped. current() returns a copy taken under the lock, and
 * setCurrent() replaces the stored profile under the same lock.
 */
#include "platform/foundation/DeviceProfile.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace ns {

namespace {

std::mutex g_mutex;

// Function-local static, default-constructed as the plain phone on first use; read and written
// only with g_mutex held.
DeviceProfile& storedProfile() {
    static DeviceProfile profile;
    return profile;
}

// Always yields at least one part: an empty text gives one empty part, "a,,b" gives "a", "" and
// "b", and a trailing separator leaves a trailing empty part.
std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// strtod needs a terminated string, so the view is copied. The whole text must be consumed and the
// value must be above zero, so "3x", "0", "-1" and "nan" all give nullopt.
std::optional<double> positiveNumber(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !(value > 0)) {
        return std::nullopt;
    }
    return value;
}

// Accepts aliases: "landscape" means LandscapeRight and "upside-down" means PortraitUpsideDown.
std::optional<Orientation> orientationNamed(std::string_view name) {
    if (name == "portrait") {
        return Orientation::Portrait;
    }
    if (name == "upside-down" || name == "portrait-upside-down") {
        return Orientation::PortraitUpsideDown;
    }
    if (name == "landscape-left") {
        return Orientation::LandscapeLeft;
    }
    if (name == "landscape-right" || name == "landscape") {
        return Orientation::LandscapeRight;
    }
    if (name == "unknown") {
        return Orientation::Unknown;
    }
    return std::nullopt;
}

std::optional<ReachabilityKind> reachabilityNamed(std::string_view name) {
    if (name == "wifi") {
        return ReachabilityKind::WiFi;
    }
    if (name == "wwan" || name == "cellular") {
        return ReachabilityKind::WWAN;
    }
    if (name == "none") {
        return ReachabilityKind::None;
    }
    if (name == "unknown") {
        return ReachabilityKind::Unknown;
    }
    return std::nullopt;
}

// Pad profiles differ from the default phone only in the fields set here; orientation, network and
// system name keep the struct defaults.
DeviceProfile pad(std::string name, std::string systemVersion) {
    DeviceProfile p;
    p.name = std::move(name);
    p.idiom = Idiom::Pad;
    p.systemVersion = std::move(systemVersion);
    p.screenWidth = 768;
    p.screenHeight = 1024;
    p.scale = 2;
    p.deviceName = "iPad";
    p.model = "iPad";
    return p;
}

// Phone variants keep the default idiom, system version, device name and model.
DeviceProfile phone(std::string name, double width, double height, double scale) {
    DeviceProfile p;
    p.name = std::move(name);
    p.screenWidth = width;
    p.screenHeight = height;
    p.scale = scale;
    return p;
}

}  // namespace

float DeviceProfile::systemVersionFloat() const {
    // Leading number, as -[NSString floatValue] reads it ("7.1.2" -> 7.1).
    return std::strtof(systemVersion.c_str(), nullptr);
}

double DeviceProfile::boundsWidth() const {
    // Only landscape on 8.0 or later swaps. For example, pad-7 in landscape-left reports 768 wide,
    // while the same profile with system=8.0 reports 1024.
    const bool swapped = isLandscape() && systemVersionFloat() >= 8.0f;
    return swapped ? screenHeight : screenWidth;
}

double DeviceProfile::boundsHeight() const {
    const bool swapped = isLandscape() && systemVersionFloat() >= 8.0f;
    return swapped ? screenWidth : screenHeight;
}

DeviceProfile DeviceProfile::current() {
    std::lock_guard lock(g_mutex);
    return storedProfile();
}

void DeviceProfile::setCurrent(const DeviceProfile& profile) {
    std::lock_guard lock(g_mutex);
    storedProfile() = profile;
}

void DeviceProfile::reset() {
    setCurrent(DeviceProfile{});
}

std::optional<DeviceProfile> DeviceProfile::named(std::string_view name) {
    if (name == "phone") {
        // The default-constructed profile is the plain phone, whose name is already "phone".
        return DeviceProfile{};
    }
    if (name == "phone-plus") {
        return phone("phone-plus", 414, 736, 3);
    }
    if (name == "phone-se") {
        return phone("phone-se", 320, 568, 2);
    }
    if (name == "phone-4") {
        return phone("phone-4", 320, 480, 2);
    }
    if (name == "pad") {
        return pad("pad", "9.3");
    }
    if (name == "pad-7") {
        return pad("pad-7", "7.1");
    }
    return std::nullopt;
}

std::optional<DeviceProfile> DeviceProfile::parse(std::string_view option) {
    const auto parts = splitOn(option, ',');
    // splitOn always returns at least one part, so front() exists; an empty option looks up the
    // empty name and gives nullopt.
    auto profile = named(parts.front());
    if (!profile) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto eq = parts[i].find('=');
        if (eq == std::string_view::npos) {
            return std::nullopt;
        }
        const auto key = parts[i].substr(0, eq);
        const auto value = parts[i].substr(eq + 1);
        if (key == "system") {
            // Only the part before the first dot must be a positive number; the rest is stored
            // unchecked. So "system=8.x" is kept whole, and systemVersionFloat() reads it as 8.
            if (!positiveNumber(splitOn(value, '.').front())) {
                return std::nullopt;
            }
            profile->systemVersion = std::string(value);
        } else if (key == "orientation") {
            auto orientation = orientationNamed(value);
            if (!orientation) {
                return std::nullopt;
            }
            profile->statusBarOrientation = *orientation;
        } else if (key == "network") {
            auto kind = reachabilityNamed(value);
            if (!kind) {
                return std::nullopt;
            }
            profile->reachability = *kind;
        } else if (key == "size") {
            // Needs exactly two positive numbers around a lowercase x: "414x736" sets 414 by 736,
            // while "414x" (empty height) and "1x2x3" fail.
            const auto dims = splitOn(value, 'x');
            if (dims.size() != 2) {
                return std::nullopt;
            }
            auto width = positiveNumber(dims[0]);
            auto height = positiveNumber(dims[1]);
            if (!width || !height) {
                return std::nullopt;
            }
            profile->screenWidth = *width;
            profile->screenHeight = *height;
        } else if (key == "scale") {
            auto scale = positiveNumber(value);
            if (!scale) {
                return std::nullopt;
            }
            profile->scale = *scale;
        } else if (key == "idiom") {
            if (value == "phone") {
                profile->idiom = Idiom::Phone;
            } else if (value == "pad") {
                profile->idiom = Idiom::Pad;
            } else if (value == "unspecified") {
                profile->idiom = Idiom::Unspecified;
            } else {
                return std::nullopt;
            }
        } else {
            // Unknown keys reject the whole option. parse() builds its own copy and never touches
            // the stored profile, so a failure leaves nothing half-applied.
            return std::nullopt;
        }
    }
    return profile;
}

}  // namespace ns
