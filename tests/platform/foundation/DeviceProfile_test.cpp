/*
 * Checks the simulated device description: the defaults after reset and the built-in named
 * profiles. It also covers the option string, which starts from a name and overrides single fields
 * by key, and how orientation and system version change the reported bounds.
 */
#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"

namespace {

using ns::DeviceProfile;
using ns::Idiom;
using ns::Orientation;
using ns::ReachabilityKind;

TEST(DeviceProfileTest, DefaultsToAPortraitPhoneOnWiFi) {
    // reset() undoes any change an earlier test made to the shared current profile, so the
    // defaults can be compared exactly.
    DeviceProfile::reset();
    const auto p = DeviceProfile::current();
    EXPECT_EQ(p.idiom, Idiom::Phone);
    EXPECT_EQ(p.systemVersion, "9.3");
    EXPECT_FLOAT_EQ(p.systemVersionFloat(), 9.3f);
    EXPECT_EQ(p.boundsWidth(), 375);
    EXPECT_EQ(p.boundsHeight(), 667);
    EXPECT_EQ(p.scale, 2);
    EXPECT_EQ(p.statusBarOrientation, Orientation::Portrait);
    EXPECT_EQ(p.reachability, ReachabilityKind::WiFi);
}

TEST(DeviceProfileTest, NamedProfiles) {
    struct Case {
        const char* name;
        Idiom idiom;
        double width, height;
        const char* system;
    };
    const Case cases[] = {
        {"phone", Idiom::Phone, 375, 667, "9.3"},    {"phone-plus", Idiom::Phone, 414, 736, "9.3"},
        {"phone-se", Idiom::Phone, 320, 568, "9.3"}, {"phone-4", Idiom::Phone, 320, 480, "9.3"},
        {"pad", Idiom::Pad, 768, 1024, "9.3"},       {"pad-7", Idiom::Pad, 768, 1024, "7.1"},
    };
    for (const auto& c : cases) {
        auto p = DeviceProfile::named(c.name);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->idiom, c.idiom) << c.name;
        EXPECT_EQ(p->screenWidth, c.width) << c.name;
        EXPECT_EQ(p->screenHeight, c.height) << c.name;
        EXPECT_EQ(p->systemVersion, c.system) << c.name;
    }
    EXPECT_FALSE(DeviceProfile::named("watch"));
}

TEST(DeviceProfileTest, LandscapeBoundsSwapFromSystemEightOn) {
    // From system 8 on, landscape swaps width and height in the bounds. pad-7 runs 7.1, so its
    // bounds stay portrait even in landscape-right.
    auto pad = *DeviceProfile::parse("pad,orientation=landscape-left");
    EXPECT_EQ(pad.boundsWidth(), 1024);
    EXPECT_EQ(pad.boundsHeight(), 768);
    auto oldPad = *DeviceProfile::parse("pad-7,orientation=landscape-right");
    EXPECT_EQ(oldPad.boundsWidth(), 768);
    EXPECT_EQ(oldPad.boundsHeight(), 1024);
}

TEST(DeviceProfileTest, ParsesTheDeviceOption) {
    // Options after the name replace its fields one by one. Here phone's 9.3, WiFi, scale 2 and
    // Phone idiom all give way.
    auto p = DeviceProfile::parse("phone,system=8.0,network=wwan,size=414x736,scale=3,idiom=unspecified");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->systemVersion, "8.0");
    EXPECT_EQ(p->reachability, ReachabilityKind::WWAN);
    EXPECT_EQ(p->screenHeight, 736);
    EXPECT_EQ(p->scale, 3);
    EXPECT_EQ(p->idiom, Idiom::Unspecified);
    EXPECT_EQ(DeviceProfile::parse("phone,network=none")->reachability, ReachabilityKind::None);
    // Each of these fails to parse: an empty or unknown name, a trailing comma, a zero or
    // non-numeric size, an unknown key, and unknown values for orientation or system.
    for (const char* bad : {"", "tablet", "phone,", "phone,size=0x10", "phone,size=abc", "phone,colour=red",
                            "phone,orientation=sideways", "phone,system=x"}) {
        EXPECT_FALSE(DeviceProfile::parse(bad)) << bad;
    }
}

}  // namespace
