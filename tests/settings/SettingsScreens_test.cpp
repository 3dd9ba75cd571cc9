// The settings menu, the automatic-update settings and the disclaimer, driven through the running
// interface.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/ThemeColor.h"
#include "discovery/HuangTableViewController.h"
#include "platform/foundation/Plist.h"
#include "platform/kit/FeedbackViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Renderer.h"
#include "settings/ABoutViewController.h"
#include "settings/MoreSettingTableViewController.h"
#include "settings/ThemeSettingTableViewController.h"
#include "settings/UpdateBackTableViewController.h"
#include "shelf/DLShowSettingTableViewController.h"
#include "support/FoundationPostCounter.h"
#include "support/ScreensApp.h"

namespace {

// Position of the settings stack among the tabs; app.tab and app.top index by it, so it has to
// match the tab that the title 设置 selects.
constexpr size_t kSettingsTab = 4;

// Selects the settings tab and returns whatever is on top of its stack, cast to the menu. The
// EXPECT_NE only records a failure, so callers rely on the menu being the root and not yet covered
// when the tab is first shown.
MoreSettingTableViewController& openMenu(ScreensApp& app) {
    app.selectTab("设置");
    auto* menu = dynamic_cast<MoreSettingTableViewController*>(app.top(kSettingsTab));
    EXPECT_NE(menu, nullptr);
    return *menu;
}

// The automatic-update screen is reached only through its menu row. tapAndSettle lets the push
// finish before the new top is read.
UpdateBackTableViewController& openAutoUpdate(ScreensApp& app) {
    openMenu(app);
    app.tapAndSettle("自动追更设置");
    auto* screen = dynamic_cast<UpdateBackTableViewController*>(app.top(kSettingsTab));
    EXPECT_NE(screen, nullptr);
    return *screen;
}

// What the settings file on disk holds (what a flush wrote).
ns::Value settingsOnDisk() {
    // Reads the plist at the standard defaults' own path, so a value found here shows it was
    // written to disk and not just held in memory. A missing or unreadable file gives a default
    // Value.
    std::optional<ns::Value> file = ns::readPlistFile(ns::UserDefaults::standard().path());
    return file ? *file : ns::Value();
}

// A screen registered in place of one a later part of the program provides.
class StandInScreen : public ui::ViewController {};

}  // namespace

// Registers a factory under the scene name that the history row pushes, so that row yields a
// StandInScreen the case table can recognise by type.
TEST(SettingsMenu, RowsOpenTheirScreensOnTheMenusOwnStack) {
    ScreensApp::Options options;
    options.scenes.push_back(
        {"bookBrowseTableViewController", [] { return std::make_shared<StandInScreen>(); }});
    ScreensApp app(options);
    MoreSettingTableViewController& menu = openMenu(app);
    EXPECT_EQ(menu.title(), "设置");
    // Before any tap, the settings bar shows the default theme's Title colour, 4bc8b6.
    EXPECT_EQ(app.tab(kSettingsTab).navigationBar().effectiveBarColor(), Common::getColor("4bc8b6"));

    // Each case names a row by its visible text and gives a check on the controller left on top. A
    // null check means the row must leave the menu on top.
    struct Case {
        const char* row;
        // Whether a screen is pushed, and its kind.
        std::function<bool(ui::ViewController*)> isExpected;
    };
    // Turns a null pointer of the wanted type into a type test. Only decltype(kind) is used, never
    // its value. For example, is(static_cast<ABoutViewController*>(nullptr)) yields a lambda that
    // dynamic_casts the top controller to ABoutViewController*.
    auto is = [](auto* kind) {
        return [](ui::ViewController* top) {
            return dynamic_cast<std::remove_pointer_t<decltype(kind)>*>(top) != nullptr;
        };
    };
    // The cases run in order against one menu. Each pushed screen is popped before the next tap,
    // so every row is tapped from the menu.
    const Case cases[] = {
        {"主题切换", is(static_cast<ThemeSettingTableViewController*>(nullptr))},
        {"自动追更设置", is(static_cast<UpdateBackTableViewController*>(nullptr))},
        {"免责声明", is(static_cast<ABoutViewController*>(nullptr))},
        {"意见反馈", is(static_cast<kit::FeedbackViewController*>(nullptr))},
        {"浏览历史", is(static_cast<StandInScreen*>(nullptr))},
        {"书架排序", is(static_cast<DLShowSettingTableViewController*>(nullptr))},
        {"书荒诊所", is(static_cast<HuangTableViewController*>(nullptr))},
        // The switch's row opens nothing.
        {"后台自动追更", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        app.tapAndSettle(c.row);
        // The tapped row's selection is cleared in every case, whether or not a screen was pushed.
        EXPECT_EQ(menu.tableView().indexPathForSelectedRow(), std::nullopt);
        if (!c.isExpected) {
            EXPECT_EQ(app.top(kSettingsTab), &menu);
            continue;
        }
        EXPECT_TRUE(c.isExpected(app.top(kSettingsTab)));
        // Exactly two controllers, the menu and one pushed screen, so no row pushes twice.
        EXPECT_EQ(app.tab(kSettingsTab).viewControllers().size(), 2u);
        // Pops without animation and settles, so the menu is on top again for the next case.
        app.tab(kSettingsTab).popViewController(false);
        app.settle();
    }

    // The rating row opens the store page, whatever the update check found.
    app.tapAndSettle("给我们评分");
    // openedURLs records each URL the application was asked to open. One entry means the row
    // opened one page. rfind at position 0 tests that the URL begins with the store scheme.
    ASSERT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(ui::Application::shared().openedURLs()[0].rfind("itms-apps://", 0), 0u);
    EXPECT_EQ(app.top(kSettingsTab), &menu);
}

TEST(SettingsMenu, TheSwitchShowsAndStoresTheBackgroundCheck) {
    // Only the check flag is seeded. The interval and sound keys are not, yet the test expects 2
    // and true for them after the tap.
    ScreensApp app(ScreensApp::withSettings({{"Search_Update_Open", ns::Value(true)}}));
    MoreSettingTableViewController& menu = openMenu(app);
    EXPECT_TRUE(menu.backFectSwitch->isOn());
    // The switch's on tint is the default theme's Title colour.
    EXPECT_EQ(menu.backFectSwitch->effectiveOnTintColor(), Common::getColor("4bc8b6"));

    // tapView returns whether the tap reached the view, so the ASSERT stops the test if the switch
    // could not be hit.
    ASSERT_TRUE(app.ui().tapView(*menu.backFectSwitch));
    EXPECT_FALSE(menu.backFectSwitch->isOn());
    EXPECT_FALSE(ns::UserDefaults::standard().boolForKey("Search_Update_Open"));
    // Turning the check off leaves the interval and the sound as they were.
    EXPECT_EQ(ns::UserDefaults::standard().integerForKey("FetchIntervalTime"), 2);
    EXPECT_TRUE(ns::UserDefaults::standard().boolForKey("UpBookPushSound"));
    // A second tap stores true again, so the switch writes both ways.
    app.ui().tapView(*menu.backFectSwitch);
    EXPECT_TRUE(ns::UserDefaults::standard().boolForKey("Search_Update_Open"));
}

TEST(AutoUpdateSettings, WithTheCheckOffBothControlsAreDisabledAndTheSwitchOff) {
    // With the check off and the stored sound flag on, the screen must still show the sound switch
    // off.
    ScreensApp app(ScreensApp::withSettings(
        {{"Search_Update_Open", ns::Value(false)}, {"UpBookPushSound", ns::Value(true)}}));
    UpdateBackTableViewController& screen = openAutoUpdate(app);
    EXPECT_EQ(screen.title(), "自动追更设置");
    EXPECT_FALSE(screen.updateTime->isEnabled());
    EXPECT_FALSE(screen.backgroundUpsoundSwitch->isEnabled());
    EXPECT_FALSE(screen.backgroundUpsoundSwitch->isOn());
    // The off state shown by the switch is not written back to the stored sound value.
    EXPECT_TRUE(ns::UserDefaults::standard().boolForKey("UpBookPushSound"));

    // Disabled controls take no taps.
    PostCounter changes("FetchIntervalTimeChange");
    // A tap on a disabled segment's text gives no post, and the stored interval stays at 2.
    app.ui().tapText("12小时");
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(ns::UserDefaults::standard().integerForKey("FetchIntervalTime"), 2);
}

TEST(AutoUpdateSettings, SegmentsAndSwitchStoreFlushAndAnnounce) {
    // Interval 1 shows as segment 1: the stored value and the selected segment index are the same
    // number.
    ScreensApp app(ScreensApp::withSettings({{"Search_Update_Open", ns::Value(true)},
                                             {"FetchIntervalTime", ns::Value(1)},
                                             {"UpBookPushSound", ns::Value(false)}}));
    UpdateBackTableViewController& screen = openAutoUpdate(app);
    EXPECT_TRUE(screen.updateTime->isEnabled());
    EXPECT_EQ(screen.updateTime->selectedSegmentIndex(), 1);
    EXPECT_TRUE(screen.backgroundUpsoundSwitch->isEnabled());
    EXPECT_FALSE(screen.backgroundUpsoundSwitch->isOn());
    // The segments use the theme's Title2 colour, and their normal-state font is 12 points.
    EXPECT_EQ(screen.updateTime->tintColor(), ThemeColor::colorNamed(std::nullopt, "Title2"));
    EXPECT_EQ(screen.updateTime->titleTextAttributes(ui::ControlStateNormal).font->pointSize, 12);

    PostCounter changes("FetchIntervalTimeChange");
    // The 12-hour segment is index 3. So the tap stores 3, the value is already on disk when read
    // right after, and one change is posted.
    ASSERT_TRUE(app.ui().tapText("12小时"));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(ns::UserDefaults::standard().integerForKey("FetchIntervalTime"), 3);
    EXPECT_EQ(settingsOnDisk()["FetchIntervalTime"].integerValue(), 3);
    // The launch's observer sets the new fetch interval.
    EXPECT_EQ(ui::Application::shared().minimumBackgroundFetchInterval(), 43200);

    // The first segment stores 0 and gives the second post.
    ASSERT_TRUE(app.ui().tapText("尽快"));
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(settingsOnDisk()["FetchIntervalTime"].integerValue(), 0);

    // Turning the sound on writes true to disk at once.
    ASSERT_TRUE(app.ui().tapView(*screen.backgroundUpsoundSwitch));
    EXPECT_TRUE(settingsOnDisk()["UpBookPushSound"].boolValue());

    // A theme change reaches the segments and the switch.
    app.changeTheme("ThemeName_QIANBlue");
    // Under QIANBlue the segments take Title2 (2ab2f1), while the switch and the bar take Title
    // (13a9ef). Each control reads its own position.
    EXPECT_EQ(screen.updateTime->tintColor(), Common::getColor("2ab2f1"));
    EXPECT_EQ(screen.backgroundUpsoundSwitch->effectiveOnTintColor(), Common::getColor("13a9ef"));
    EXPECT_EQ(app.tab(kSettingsTab).navigationBar().effectiveBarColor(), Common::getColor("13a9ef"));
}

TEST(AboutScreen, TheDisclaimerCarriesTheDisplayNameFourTimesAndIsDrawn) {
    ScreensApp app;
    openMenu(app);
    app.tapAndSettle("免责声明");
    auto* about = dynamic_cast<ABoutViewController*>(app.top(kSettingsTab));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->title(), "免责声明");

    // The display name this test app gives the disclaimer builder.
    const std::string name = "墨页";
    const std::string text = about->textView->text();
    // The shown text is exactly what the static builder produces for that name.
    EXPECT_EQ(text, ABoutViewController::disclaimer(name));
    size_t count = 0;
    // Counts matches that do not overlap, since each search restarts just past the previous match.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + name.size())) {
        ++count;
    }
    EXPECT_EQ(count, 4u);
    // rfind at position 0 checks a prefix: the text opens with a newline and the greeting before
    // the indented first paragraph.
    EXPECT_EQ(text.rfind("\n感谢您使用墨页 \n\n    在使用墨页之前", 0), 0u);

    // The title is drawn inside its label, white on the bar; below the bar the screen is white.
    ui::NavigationBar& bar = app.tab(kSettingsTab).navigationBar();
    // One screenshot of the settled screen. Rects are converted with a null view into the
    // coordinates used to index it.
    gfx::ImagePtr screen = app.ui().screenshot();
    const gfx::Rect title = bar.titleLabel()->convertRectToView(bar.titleLabel()->bounds(), nullptr);
    const gfx::Color barColor = Common::getColor("4bc8b6");
    // More than 50 pixels inside the title label differ from the bar colour, so the title text was
    // drawn within the label.
    EXPECT_GT(UiDriver::inkPixels(screen, title, barColor), 50);
    // Eight points left of the label, the pixel still matches the bar colour.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(screen, {title.minX() - 8, title.midY()}), barColor));
    // The disclaimer is drawn on the page, inside the text view's margins.
    const gfx::Rect page = about->textView->convertRectToView(about->textView->bounds(), nullptr);
    // A band 120 points high, inset 10 points on each side, must hold more than 500 non-white
    // pixels of text.
    EXPECT_GT(UiDriver::inkPixels(screen, {page.minX() + 10, page.minY(), page.width() - 20, 120},
                                  gfx::Color::white()),
              500);
    // The leftmost 12 points over 200 rows stay white, so the text starts inside the view's
    // margin.
    EXPECT_EQ(UiDriver::inkPixels(screen, {page.minX(), page.minY(), 12, 200}, gfx::Color::white()), 0);
}

TEST(FeedbackForm, SubjectAndComposerFollowTheApplication) {
    struct Case {
        const char* profile;
        const char* subject;
        bool darkBar;
    };
    // The default phone profile reports system 9.3. The 7.1 profile changes both the version in
    // the subject and which way the composer bar's colours run.
    const Case cases[] = {
        {"phone", "用户反馈：墨页1.0.0@iOS9.3：问题", true},
        {"phone,system=7.1", "用户反馈：墨页1.0.0@iOS7.1：问题", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // A fresh app for each case, since the profile is fixed when the app is built.
        ScreensApp::Options options;
        options.profile = c.profile;
        ScreensApp app(options);
        // Mail availability and the sent list are static, so they are reset for each case.
        kit::MailComposeViewController::setCanSendMail(true);
        kit::MailComposeViewController::clearSentMails();
        // The form comes from the menu's factory and is pushed by hand onto the settings stack.
        auto form = MoreSettingTableViewController::makeFeedbackForm();
        EXPECT_EQ(form->toRecipients,
                  std::vector<std::string>{MoreSettingTableViewController::kSupportMailAddress});
        app.tab(kSettingsTab).pushViewController(form, false);
        app.selectTab("设置");

        // Empty feedback: the form's alert, nothing composed.
        form->sendFeedback();
        // Empty text creates no composer.
        EXPECT_EQ(form->lastComposer(), nullptr);
        app.ui().pump();
        // Dismisses every visible alert with button 0, so none covers the next send.
        for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) {
            alert->dismissWithClickedButtonIndex(0, false);
        }

        form->textView().setText("翻页太慢");
        form->sendFeedback();
        ASSERT_NE(form->lastComposer(), nullptr);
        EXPECT_EQ(form->lastComposer()->mail().subject, c.subject);
        ui::NavigationBar& bar = form->lastComposer()->navigationBar();
        const gfx::Color title = Common::getColor("4bc8b6");
        // With darkBar, the bar is filled with the Title colour and the items are white. Otherwise
        // the bar is white and the items are Title-coloured.
        EXPECT_EQ(bar.barTintColor(), c.darkBar ? title : gfx::Color::white());
        EXPECT_EQ(bar.tintColor(), c.darkBar ? gfx::Color::white() : title);
        app.settle();
    }
}

TEST(AutoUpdateSettings, DropsItsViewOnLowMemoryOffScreenAndShowsTheSameStateAgain) {
    ScreensApp app(ScreensApp::withSettings(
        {{"Search_Update_Open", ns::Value(true)}, {"FetchIntervalTime", ns::Value(2)}}));
    UpdateBackTableViewController& shown = openAutoUpdate(app);
    // A shared owner keeps the controller alive after it is popped.
    std::shared_ptr<ui::ViewController> screen = shown.sharedFromThis();
    // On screen, the view stays.
    ui::ViewController::sendMemoryWarning();
    // A memory warning while the screen is on top does not unload its view.
    EXPECT_TRUE(screen->isViewLoaded());

    app.tab(kSettingsTab).popViewController(false);
    app.settle();
    ui::ViewController::sendMemoryWarning();
    // Once the screen is off the stack, the same warning unloads the view.
    EXPECT_FALSE(screen->isViewLoaded());

    // Pushing the same controller again reloads its view. The segments are rebuilt from the stored
    // 2.
    app.tab(kSettingsTab).pushViewController(screen, false);
    app.settle();
    auto& again = static_cast<UpdateBackTableViewController&>(*screen);
    EXPECT_EQ(again.updateTime->selectedSegmentIndex(), 2);
    PostCounter changes("FetchIntervalTimeChange");
    // The 3-hour segment stores 1. The reloaded controls still write the store and post the
    // change.
    ASSERT_TRUE(app.ui().tapText("3小时"));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(ns::UserDefaults::standard().integerForKey("FetchIntervalTime"), 1);
}
