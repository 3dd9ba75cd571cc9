// Theme colours by stored theme and position, and the screens that follow the theme.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// TearDown removes the stored theme, so no test leaves its theme to the next one.
class ThemeColorTest : public testing::Test {
protected:
    void TearDown() override { ns::UserDefaults::standard().removeObjectForKey(ThemeColor::kThemeSaveKey); }

    // The colour for a position under whatever theme is stored at the moment of the call, as a hex
    // string.
    static std::string colorOf(const char* position) {
        return ThemeColor::colorNamed(std::nullopt, position).hexString();
    }
};

}  // namespace

TEST_F(ThemeColorTest, EveryThemeGivesItsFourPositions) {
    struct Case {
        const char* theme;
        const char* title;
        const char* highlighted;
        const char* title2;
    };
    // Expected hex for Title, TitleHighlighted and Title2. Only QIANBlue, Yellow and Black use
    // three different values.
    const Case cases[] = {
        {"ThemeName_MEDFBlue", "4bc8b6", "4bc8b6", "4bc8b6"},
        {"ThemeName_CHINARed", "ea413c", "ea413c", "ea413c"},
        {"ThemeName_GLC", "ff7d1b", "ff7d1b", "ff7d1b"},
        {"ThemeName_TFS", "ed8188", "ed8188", "ed8188"},
        {"ThemeName_QIANBlue", "13a9ef", "04aefe", "2ab2f1"},
        {"ThemeName_Purple", "8875cc", "8875cc", "8875cc"},
        {"ThemeName_Yellow", "f8b500", "ffba00", "f9c100"},
        {"ThemeName_Green", "49ce80", "49ce80", "49ce80"},
        {"ThemeName_Black", "333333", "1f1f1f", "535353"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, c.theme);
        EXPECT_EQ(colorOf("Title"), c.title);
        EXPECT_EQ(colorOf("TitleHighlighted"), c.highlighted);
        EXPECT_EQ(colorOf("Title2"), c.title2);
        // comicCellBG gives f6f6f6 under every theme.
        EXPECT_EQ(colorOf("comicCellBG"), "f6f6f6");
    }
}

TEST_F(ThemeColorTest, UnknownThemesAndPositions) {
    // No setting at all, and a value that names no theme (case differs): the reds of the last row.
    ns::UserDefaults::standard().removeObjectForKey(ThemeColor::kThemeSaveKey);
    // With no stored key, Title falls to ff3333.
    EXPECT_EQ(colorOf("Title"), "ff3333");
    // Theme names match only with exact case, so a lowercase copy of a real name is an unknown
    // theme.
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, "themename_medfblue");
    EXPECT_EQ(colorOf("Title"), "ff3333");
    EXPECT_EQ(colorOf("TitleHighlighted"), "fe0707");
    EXPECT_EQ(colorOf("Title2"), "fe5353");
    EXPECT_EQ(colorOf("comicCellBG"), "f6f6f6");

    // A position outside the four (compared with case): pure blue in the first theme only.
    EXPECT_EQ(ThemeColor::colorNamed(std::nullopt, "Other"), gfx::Color(1, 0, 0));
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, "ThemeName_MEDFBlue");
    EXPECT_EQ(ThemeColor::colorNamed(std::nullopt, "title"), gfx::Color(0, 0, 1));
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, "ThemeName_Black");
    EXPECT_EQ(ThemeColor::colorNamed(std::nullopt, "title"), gfx::Color(1, 0, 0));
}

TEST_F(ThemeColorTest, TheNineThemesInPickerOrderAndWhereTheStoredOneStands) {
    // The names in picker order, so index 6 is Yellow.
    const std::vector<std::string>& names = ThemeColor::themeNames();
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.front(), "ThemeName_MEDFBlue");
    EXPECT_EQ(names[6], "ThemeName_Yellow");
    EXPECT_EQ(names.back(), "ThemeName_Black");

    ns::UserDefaults::standard().removeObjectForKey(ThemeColor::kThemeSaveKey);
    // storedThemeIndex is nullopt both when no key is stored and when the stored string matches no
    // name exactly.
    EXPECT_EQ(ThemeColor::storedThemeIndex(), std::nullopt);
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, "ThemeName_Yellow");
    EXPECT_EQ(ThemeColor::storedThemeIndex(), std::optional<std::size_t>(6));
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, "themename_yellow");
    EXPECT_EQ(ThemeColor::storedThemeIndex(), std::nullopt);
}

TEST_F(ThemeColorTest, FollowersPaintInTheThemeWhileTheirOwnerLives) {
    // Stands in for an owner. painted records each colour it is given, in order.
    struct Bar {
        std::vector<std::string> painted;
    };
    auto paintTitle = [](Bar& bar) { bar.painted.push_back(colorOf("Title")); };
    // Stores the theme, posts the change, and drains the main run loop so queued paints run before
    // the checks.
    auto changeTheme = [](const char* theme) {
        ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, theme);
        ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
        ns::RunLoop::main().runUntilIdle();
    };
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, "ThemeName_MEDFBlue");

    // followTheme paints at once, onThemeChange only after a change; both on the main queue.
    auto following = std::make_shared<Bar>();
    auto changing = std::make_shared<Bar>();
    // Neither registration keeps its owner alive: after reset below, the weak pointer expires.
    ThemeColor::followTheme(following, paintTitle);
    ThemeColor::onThemeChange(changing, paintTitle);
    int ownerless = 0;
    // The ownerless form has no owner to end it, so the returned token is its only handle for
    // removal.
    ns::ObserverToken token = ThemeColor::followTheme([&ownerless] { ++ownerless; });
    EXPECT_EQ(following->painted, std::vector<std::string>{"4bc8b6"});
    EXPECT_TRUE(changing->painted.empty());
    EXPECT_EQ(ownerless, 1);

    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, "ThemeName_Black");
    ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
    EXPECT_EQ(following->painted.size(), 1u);  // not before the main queue runs
    ns::RunLoop::main().runUntilIdle();
    // Once the queue runs, following holds both colours and changing only the new one.
    EXPECT_EQ(following->painted, (std::vector<std::string>{"4bc8b6", "333333"}));
    EXPECT_EQ(changing->painted, std::vector<std::string>{"333333"});
    EXPECT_EQ(ownerless, 2);

    // An owner that is gone is not painted; removing an owner ends its observer too.
    std::weak_ptr<Bar> gone = following;
    following.reset();
    // Removing by owner stops changing's observer, so its list stays at one entry.
    ns::NotificationCenter::defaultCenter().removeObserver(changing);
    changeTheme("ThemeName_Green");
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(changing->painted, std::vector<std::string>{"333333"});
    // The ownerless follower ran three times: at registration, on Black and on Green.
    EXPECT_EQ(ownerless, 3);

    // The ownerless follower runs until its token is removed.
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    // After its token is removed, the GLC change leaves the count at 3.
    changeTheme("ThemeName_GLC");
    EXPECT_EQ(ownerless, 3);
}
