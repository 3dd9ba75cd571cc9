// The theme picker inside the running interface: what it shows, what choosing a theme stores and
// announces, and how every themed bar follows.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Switch.h"
#include "settings/MoreSettingTableViewController.h"
#include "settings/ThemeSettingTableViewController.h"
#include "settings/ThemeTableViewCell.h"
#include "settings/UpdateBackTableViewController.h"
#include "support/FoundationPostCounter.h"
#include "support/ScreensApp.h"

namespace {

// Tab positions used to read each stack's bar. The rank tab's bar is checked along with the
// settings bar.
constexpr size_t kSettingsTab = 4;
constexpr size_t kRankTab = 2;

// Opens the theme picker from the settings menu.
ThemeSettingTableViewController& openPicker(ScreensApp& app) {
    app.selectTab("设置");
    app.tapAndSettle("主题切换");
    auto* picker = dynamic_cast<ThemeSettingTableViewController*>(app.top(kSettingsTab));
    EXPECT_NE(picker, nullptr);
    return *picker;
}

// cellForRow returns null for rows not on screen. The EXPECT records that failure with the row
// number.
ThemeTableViewCell& rowCell(ThemeSettingTableViewController& picker, int row) {
    auto* cell =
        dynamic_cast<ThemeTableViewCell*>(picker.tableView().cellForRow(ui::IndexPath::forRow(row, 0)));
    EXPECT_NE(cell, nullptr) << row;
    return *cell;
}

// The bar's effective colour, the one it is drawn with.
gfx::Color navBarColor(ScreensApp& app, size_t tab) {
    return app.tab(tab).navigationBar().effectiveBarColor();
}

}  // namespace

TEST(ThemePicker, FreshInstallShowsTheFirstThemeChosenWithItsSwatches) {
    ScreensApp app;
    ThemeSettingTableViewController& picker = openPicker(app);
    EXPECT_EQ(picker.title(), "主题切换");
    // On a fresh install nothing is stored, and the picker marks row 0.
    EXPECT_EQ(picker.themeSelectIndex, 0);
    ASSERT_EQ(picker.tableView().numberOfRowsInSection(0), 9);
    const char* titles[] = {"马尔代夫蓝", "中国红", "果粒橙", "桃红色", "浅蓝色",
                            "紫色",       "黄色",   "绿色",   "黑色"};
    const char* swatches[] = {"4bc8b6", "ea413c", "ff7d1b", "f397a2", "13a9ef",
                              "b969fe", "f8b500", "2aa924", "333333"};
    // Rendered once before the loop, so every swatch is checked against the same frame.
    gfx::ImagePtr screen = ui::Renderer::renderScreen();
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        ui::TableViewCell* visible = picker.tableView().cellForRow(ui::IndexPath::forRow(row, 0));
        // Rows below the fold have no cell and are skipped, so only visible rows are checked.
        if (!visible) {
            continue;  // below the screen's fold
        }
        ThemeTableViewCell& cell = rowCell(picker, row);
        EXPECT_EQ(cell.themeNameLabel->text(), titles[row]);
        // Only the chosen row's button carries the chosen title. Every other row shows the title
        // that invites a tap.
        EXPECT_EQ(cell.themeChooseButton->currentTitle(), row == 0 ? "已选用" : "点击使用");
        EXPECT_EQ(cell.themeNameShowLabel->layer().cornerRadius(), 5);
        // The swatch as drawn on screen (rows 3, 5 and 7 differ from their theme's colour).
        gfx::Rect swatch =
            cell.themeNameShowLabel->convertRectToView(cell.themeNameShowLabel->bounds(), nullptr);
        // On a mismatch, the drawn pixel's hex is printed. For example, row 3 is drawn f397a2
        // while its theme's Title is ed8188.
        EXPECT_TRUE(
            UiDriver::near(UiDriver::pixelAt(screen, swatch.center()), Common::getColor(swatches[row])))
            << UiDriver::pixelAt(screen, swatch.center()).hexString();
    }
    // The chrome in the first theme: the settings bar, drawn, and the tab bar's tint.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(screen, {300, 40}), Common::getColor("4bc8b6")));
    // The tab bar tint follows the theme's Title colour as well.
    EXPECT_EQ(app.tabs().tabBar().tintColor(), Common::getColor("4bc8b6"));
}

TEST(ThemePicker, ChoosingAThemeStoresItPostsOnceAndEveryThemedBarFollows) {
    ScreensApp app;
    // The rank pager has loaded, so its bar observes too.
    app.selectTab("排行");
    // Opening the rank tab first loads its pager, so its bar has registered for theme changes.
    ThemeSettingTableViewController& picker = openPicker(app);
    auto* menu =
        dynamic_cast<MoreSettingTableViewController*>(app.tab(kSettingsTab).viewControllers().front().get());
    ASSERT_NE(menu, nullptr);
    // Counting starts after the picker opens, so only the tap's posts are counted.
    PostCounter posts(ThemeColor::kThemeChangedNotification);

    app.ui().tapText("黑色");
    app.ui().pump();
    EXPECT_EQ(posts.count, 1);
    EXPECT_EQ(ns::UserDefaults::standard().stringForKey(ThemeColor::kThemeSaveKey), "ThemeName_Black");
    // Black is row 8, the last of the nine names.
    EXPECT_EQ(picker.themeSelectIndex, 8);
    // Row 0 loses its chosen title once another row is chosen.
    EXPECT_EQ(rowCell(picker, 0).themeChooseButton->currentTitle(), "点击使用");
    EXPECT_EQ(picker.tableView().indexPathForSelectedRow(), std::nullopt);

    const gfx::Color black = Common::getColor("333333");
    EXPECT_EQ(navBarColor(app, kSettingsTab), black);
    EXPECT_EQ(navBarColor(app, kRankTab), black);
    EXPECT_EQ(app.tabs().tabBar().tintColor(), black);
    EXPECT_EQ(menu->backFectSwitch->effectiveOnTintColor(), black);
    EXPECT_EQ(ThemeColor::colorNamed(std::nullopt, "TitleHighlighted"), Common::getColor("1f1f1f"));
    EXPECT_EQ(ThemeColor::colorNamed(std::nullopt, "Title2"), Common::getColor("535353"));
    // Under the black theme the status bar switches to light content.
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
    // What the screen shows: the bar behind the status bar and the title.
    gfx::ImagePtr screen = app.ui().screenshot();
    // The point (300, 40) lies in the bar behind the status bar.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(screen, {300, 40}), black));

    // The chosen row again: nothing is posted.
    app.ui().tapText("黑色");
    app.ui().pump();
    // The count stays at 1: a second tap on the chosen row posts nothing.
    EXPECT_EQ(posts.count, 1);
}

TEST(ThemePicker, AStoredValueThatIsNoThemeShowsRowZeroChosenOverRedChrome) {
    // The stored string names no theme.
    ScreensApp app(ScreensApp::withSettings({{ThemeColor::kThemeSaveKey, "ThemeName_Sepia"}}));
    // The chrome uses the fallback red ff3333, while the picker marks row 0 as chosen.
    EXPECT_EQ(app.tabs().tabBar().tintColor(), Common::getColor("ff3333"));
    ThemeSettingTableViewController& picker = openPicker(app);
    EXPECT_EQ(picker.themeSelectIndex, 0);
    EXPECT_EQ(rowCell(picker, 0).themeChooseButton->currentTitle(), "已选用");
    EXPECT_EQ(navBarColor(app, kSettingsTab), Common::getColor("ff3333"));

    // Row 0 counts as chosen: a tap on it stores nothing.
    PostCounter posts(ThemeColor::kThemeChangedNotification);
    // Tapping row 0 stores nothing and posts nothing, so the unknown name stays.
    app.ui().tapText("马尔代夫蓝");
    app.ui().pump();
    EXPECT_EQ(posts.count, 0);
    EXPECT_EQ(ns::UserDefaults::standard().stringForKey(ThemeColor::kThemeSaveKey), "ThemeName_Sepia");

    // A different row replaces the unknown name and repaints the bar in ea413c.
    app.ui().tapText("中国红");
    app.ui().pump();
    EXPECT_EQ(posts.count, 1);
    EXPECT_EQ(ns::UserDefaults::standard().stringForKey(ThemeColor::kThemeSaveKey), "ThemeName_CHINARed");
    EXPECT_EQ(navBarColor(app, kSettingsTab), Common::getColor("ea413c"));
}

TEST(ThemePicker, AScreenFollowsTheThemeWhileOnItsStackCoveredOrNotAndNoLongerOncePopped) {
    ScreensApp app;
    app.selectTab("设置");
    app.tapAndSettle("自动追更设置");
    // Held past its pop, as a pending callback might hold it.
    std::shared_ptr<ui::ViewController> top = app.tab(kSettingsTab).viewControllers().back();
    auto* autoUpdate = dynamic_cast<UpdateBackTableViewController*>(top.get());
    ASSERT_NE(autoUpdate, nullptr);
    auto* menu =
        dynamic_cast<MoreSettingTableViewController*>(app.tab(kSettingsTab).viewControllers().front().get());
    ASSERT_NE(menu, nullptr);
    auto switchTint = [&] { return autoUpdate->backgroundUpsoundSwitch->effectiveOnTintColor(); };

    // Covers the auto-update screen with a plain controller. It still follows the theme while
    // covered.
    app.tab(kSettingsTab).pushViewController(ui::ViewController::make(), false);
    app.settle();
    app.changeTheme("ThemeName_Black");
    EXPECT_EQ(switchTint(), Common::getColor("333333"));

    // Two pops remove the plain controller and then the auto-update screen.
    app.tab(kSettingsTab).popViewController(false);
    app.settle();
    app.tab(kSettingsTab).popViewController(false);
    app.settle();
    app.changeTheme("ThemeName_Green");
    // Once popped, the screen keeps the old black tint, while the menu still on the stack takes
    // green (49ce80).
    EXPECT_EQ(switchTint(), Common::getColor("333333"));
    EXPECT_EQ(menu->backFectSwitch->effectiveOnTintColor(), Common::getColor("49ce80"));
}
