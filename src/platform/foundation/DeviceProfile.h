#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ns {

// The user-interface idiom, as UIUserInterfaceIdiom (Unspecified: the device cannot say; the
// application treats it as a phone).
enum class Idiom { Unspecified = -1, Phone = 0, Pad = 1 };

// Status-bar / interface orientation, with UIKit's values.
enum class Orientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// How the device reaches the network (AFNetworkReachabilityStatus values).
enum class ReachabilityKind { Unknown = -1, None = 0, WWAN = 1, WiFi = 2 };

// The simulated device: what an iOS program asks of UIDevice, UIScreen and the status bar.
// Tests switch it with setCurrent(); the application picks it with `--device`.
struct DeviceProfile {
    std::string name = "phone";
    Idiom idiom = Idiom::Phone;
    std::string systemVersion = "9.3";
    // Portrait screen size in points and its scale.
    double screenWidth = 375;
    double screenHeight = 667;
    double scale = 2;
    Orientation statusBarOrientation = Orientation::Portrait;
    ReachabilityKind reachability = ReachabilityKind::WiFi;
    std::string deviceName = "iPhone";
    std::string model = "iPhone";
    std::string systemName = "iPhone OS";

    // The system version read as a float ("9.3" -> 9.3f, "7.1.2" -> 7.1f), as -[NSString floatValue].
    float systemVersionFloat() const;
    bool isPad() const { return idiom == Idiom::Pad; }
    bool isLandscape() const {
        return statusBarOrientation == Orientation::LandscapeLeft ||
               statusBarOrientation == Orientation::LandscapeRight;
    }
    // The main screen's bounds as the system reports them: from 8.0 on they follow the interface
    // orientation (width and height swap in landscape); before 8.0 they stay portrait.
    double boundsWidth() const;
    double boundsHeight() const;

    // The profile in use; safe from any thread (returns a copy).
    static DeviceProfile current();
    static void setCurrent(const DeviceProfile& profile);
    // Back to the default phone.
    static void reset();

    // Named profiles: "phone" (375x667), "phone-plus" (414x736, scale 3), "phone-se" (320x568),
    // "phone-4" (320x480), "pad" (768x1024, 9.3), "pad-7" (768x1024, 7.1).
    static std::optional<DeviceProfile> named(std::string_view name);
    // The `--device` option: a profile name optionally followed by comma-separated settings,
    // e.g. "pad-7,orientation=landscape-left,network=wwan,system=8.0,size=414x736,scale=3".
    // Unknown names or settings give nullopt.
    static std::optional<DeviceProfile> parse(std::string_view option);
};

}  // namespace ns
