/*
 * Checks what one launch leaves behind, through the launch(), relaunch(), freshHome() and
 * delegate() helpers of AppLaunchFixture. The cases read the standard user defaults, the template
 * database through DataController, the shared ui::Application's notification and status-bar state,
 * the AppDelegate's fields and the HUD history. Cases that depend on the device loop over profiles
 * and call freshHome() before setCurrent() and launch(), so each iteration starts from an empty
 * home and the launch sees the chosen profile. Defaults written before launch() act as values left
 * by an earlier run, which the launch must either repair or keep.
 */
#include "app/AppLaunchFixture.h"

#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Application.h"
#include "sources/NetWork.h"
#include "support/RunLoopWait.h"

#include <gtest/gtest.h>

namespace {

using ns::Value;

class AppLaunchTest : public AppLaunchFixture {};

// Returns the stored object or an empty optional, so one comparison with a Value checks both that
// the key is present and what it holds.
std::optional<Value> stored(const std::string& key) {
    return ns::UserDefaults::standard().objectForKey(key);
}

TEST_F(AppLaunchTest, FirstLaunchWritesEveryDefaultWithItsType) {
    launch();
    // Each literal fixes the expected type as well as the value. Corvanthe_Font_Size is the string
    // "18", while Corvanthe_Font_Spacing is the integer 12 and passcodeTimerDuration is the double
    // 0.0. The table has 28 entries, and the count check below relies on that number.
    const std::pair<const char*, Value> expected[] = {
        {"ZhuiShuUserAgent",
         "ZhuiShuShenQi/3.58 (Android 6.0; Xiaomi Gemini / Xiaomi MI 5; "
         ")[preload=false;locale=zh_CN;clientidbase=]"},
        {"SouGouUserAgent",
         "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_1) AppleWebKit/600.2.5 (KHTML, like Gecko) "
         "Version/8.0.2 "
         "Safari/600.2.5"},
        {"ThemeSaveKey", "ThemeName_MEDFBlue"},
        {"subSort", 1},
        {"Corvanthe_Read_Animation", 0},
        {"Corvanthe_Font_Size", "18"},
        {"Corvanthe_Font_Style", "4"},
        {"Corvanthe_Font_Spacing", 12},
        {"Corvanthe_readmodeal", 1},
        {"1", 0},
        {"Corvanthe_Transoarency", 0.0},
        {"Corvanthe_TS", 0},
        {"Corvanthe_Wave_Switch", false},
        {"Search_Day_Night", false},
        {"NightModelKey", "ThemeName_Normal"},
        {"Search_Book_Cover", 0},
        {"Search_Update_Open", false},
        {"Search_BackUp_NetWorkType", 0},
        {"NoticeType", 0},
        {"UpBookPushSound", true},
        {"FetchIntervalTime", 2},
        {"passcodeTimerDuration", 0.0},
        {"Password_Is_Load", false},
        {"AutoReadSpeed", 5},
        {"YuyinReadSpeed", 3},
        {"NewVersionAlert", false},
        {"DLBOOK_TYPE", 0},
        {"DLBook_SORT", 0},
    };
    for (const auto& [key, value] : expected) {
        // Streaming the key names the entry that failed; the loop alone would not show which of
        // the 28 keys differs.
        EXPECT_EQ(stored(key), value) << key;
    }
    // Nothing else is stored, apart from the store-version check's own time stamp.
    ns::Value others = ns::UserDefaults::standard().dictionaryRepresentation();
    // The store-version check writes its own time stamp during launch, so that key is removed
    // before counting. Any other extra key makes the count exceed std::size(expected), which is
    // 28.
    others.remove("PIGEON_LAST_CHECKED_TIME_INTERVAL");
    EXPECT_EQ(others.count(), std::size(expected));

    // The template database is in place with both extra tables and the source-id columns.
    EXPECT_TRUE(ns::FileManager::defaultManager().exists(ns::libraryDirectory() + "/BooksDB.sqlite"));
    EXPECT_TRUE(DataController::isTableOK("SortBook"));
    EXPECT_TRUE(DataController::isTableOK("BrowseBook"));
    // A false result means the column already exists, so neither source-id field has to be added
    // to the template database.
    EXPECT_FALSE(DataController::isNeddAddField("SouGouBookID"));
    EXPECT_FALSE(DataController::isNeddAddField("SouGouBookMD"));
}

TEST_F(AppLaunchTest, FontSizeDefaultFollowsTheDevice) {
    struct Case {
        const char* profile;
        const char* size;
    };
    // Only phone-plus gets "21" and the two pad profiles get "25". Every other profile here gets
    // "18", including phone-plus held in landscape.
    const Case cases[] = {
        {"phone", "18"},
        {"phone-se", "18"},
        {"phone-4", "18"},
        {"phone-plus", "21"},
        {"pad", "25"},
        {"pad-7", "25"},
        // The 736-point phone held sideways reports 414 points high from 8.0 on.
        {"phone-plus,orientation=landscape-left", "18"},
    };
    for (const Case& c : cases) {
        freshHome();
        // The result of parse is dereferenced without a check, so every profile string in the
        // table must parse.
        ns::DeviceProfile::setCurrent(*ns::DeviceProfile::parse(c.profile));
        launch();
        EXPECT_EQ(stored("Corvanthe_Font_Size"), Value(c.size)) << c.profile;
    }
}

TEST_F(AppLaunchTest, RepairsUnusableReadingSettings) {
    struct Case {
        Value fontSize;
        Value expectedFontSize;
        Value spacing;
        Value expectedSpacing;
    };
    // Worked cases: the strings "8" and "abc" and the double 8.5 all become the string "18", while
    // "9" and the integer 22 stay as stored. A spacing of 1, given either as an integer or as the
    // string "1", becomes 6, while 0, 2 and 12 stay.
    const Case cases[] = {
        {"8", "18", 1, 6}, {"abc", "18", 0, 0}, {"9", "9", 2, 2}, {8.5, "18", "1", 6}, {22, 22, 12, 12},
    };
    for (const Case& c : cases) {
        freshHome();
        // Both values are written before launch(), so the launch meets them as settings from an
        // earlier run.
        ns::UserDefaults::standard().setObject("Corvanthe_Font_Size", c.fontSize);
        ns::UserDefaults::standard().setObject("Corvanthe_Font_Spacing", c.spacing);
        launch();
        EXPECT_EQ(stored("Corvanthe_Font_Size"), c.expectedFontSize) << c.fontSize.description();
        EXPECT_EQ(stored("Corvanthe_Font_Spacing"), c.expectedSpacing) << c.spacing.description();
    }
}

TEST_F(AppLaunchTest, SecondLaunchKeepsTheUsersValues) {
    launch();
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    defaults.setString("ZhuiShuUserAgent", "online-zhuishu");
    defaults.setString("SouGouUserAgent", "online-sougou");
    defaults.setInteger("FetchIntervalTime", 0);
    defaults.setString("ThemeSaveKey", "ThemeName_Night");
    defaults.setBool("Search_Update_Open", true);
    defaults.setBool("Password_Is_Load", true);
    defaults.setObject("DownLoadAndUpdateArry", Value::array({"x"}));
    defaults.setObject("DownLoadAndUpdateDic", Value::dictionary({{"k", "v"}}));
    // synchronize() must succeed so the values are on disk before relaunch() reads the settings
    // again.
    ASSERT_TRUE(defaults.synchronize());

    relaunch();
    EXPECT_EQ(stored("ZhuiShuUserAgent"), Value("online-zhuishu"));
    EXPECT_EQ(stored("FetchIntervalTime"), Value(0));
    EXPECT_EQ(stored("ThemeSaveKey"), Value("ThemeName_Night"));
    EXPECT_EQ(stored("Search_Update_Open"), Value(true));
    // The relaunch resets Password_Is_Load to false even though it was set to true, while the
    // other values the user set survive.
    EXPECT_EQ(stored("Password_Is_Load"), Value(false));
    // The relaunch removes both download bookkeeping keys instead of restoring them.
    EXPECT_FALSE(stored("DownLoadAndUpdateArry"));
    EXPECT_FALSE(stored("DownLoadAndUpdateDic"));
    // The user's agents reach the delegate as well as Common's accessors, so neither reader falls
    // back to the built-in strings.
    EXPECT_EQ(delegate().zhuiShuUserAgent(), "online-zhuishu");
    EXPECT_EQ(delegate().souGouUserAgent(), "online-sougou");
    EXPECT_EQ(Common::getZhuiShuUserAgemt(), "online-zhuishu");
    EXPECT_EQ(Common::getSougouUserAgemt(), "online-sougou");

    // The database of the first launch is kept as it is.
    EXPECT_TRUE(DataController::isTableOK("SortBook"));
}

TEST_F(AppLaunchTest, StatusBarAndNotificationPermissions) {
    struct Case {
        const char* profile;
        unsigned userNotificationTypes;
        unsigned remoteNotificationTypes;
    };
    // From 8.0 the user-notification settings are registered before the remote notifications;
    // earlier systems know only the remote types.
    const Case cases[] = {
        {"phone", 7, 0},
        {"phone,system=8.0", 7, 0},
        {"pad-7", 0, 7},
        {"phone,system=7.1", 0, 7},
    };
    for (const Case& c : cases) {
        freshHome();
        ns::DeviceProfile::setCurrent(*ns::DeviceProfile::parse(c.profile));
        // Hiding the status bar first makes the launch's reveal observable: afterwards the bar
        // must be shown again, with a fade and the light-content style.
        ui::Application::shared().setStatusBarHidden(true);
        launch();
        const ui::Application& application = ui::Application::shared();
        EXPECT_EQ(application.registeredUserNotificationTypes(), c.userNotificationTypes) << c.profile;
        EXPECT_TRUE(application.registeredUserNotificationCategories().empty());
        EXPECT_EQ(application.registeredRemoteNotificationTypes(), c.remoteNotificationTypes) << c.profile;
        EXPECT_TRUE(application.isRegisteredForRemoteNotifications()) << c.profile;
        EXPECT_FALSE(application.isStatusBarHidden());
        EXPECT_EQ(application.lastStatusBarAnimation(), ui::StatusBarAnimation::Fade);
        EXPECT_EQ(application.statusBarStyle(), ui::StatusBarStyle::LightContent);
    }
}

TEST_F(AppLaunchTest, StateRightAfterLaunch) {
    launch();
    AppDelegate& app = delegate();
    // Right after launch the app is in the list view with auto reading off, and the download, task
    // and filter collections are empty. The two source collections are also checked for their
    // kind, so an empty array and an empty dictionary are required, not merely something empty.
    EXPECT_EQ(app.currentviewType(), ViewType::List);
    EXPECT_FALSE(app.isAutoRead());
    EXPECT_TRUE(app.downloadList().empty());
    EXPECT_TRUE(app.downloadTaskList().empty());
    EXPECT_TRUE(app.filterArry().empty());
    EXPECT_TRUE(app.alreadyChooeseSourceArry().isArray());
    EXPECT_TRUE(app.alreadyChooeseSourceArry().empty());
    EXPECT_TRUE(app.alreadyChangeSourceDic().isDictionary());
    EXPECT_TRUE(app.alreadyChangeSourceDic().empty());
    // Right after launch no shelf list is loaded and no background-fetch completion handler is
    // held.
    EXPECT_EQ(app.booksList(), nullptr);
    EXPECT_FALSE(app.completionHandler());
    // Both global accessors must point at the instance the fixture exposes, so code that reaches
    // the app through either one sees the same state.
    EXPECT_EQ(AppDelegate::shared(), &app);
    EXPECT_EQ(AppState::current(), &app.appState());
}

TEST_F(AppLaunchTest, TheEnginesFailuresReachTheHud) {
    launch();
    // Clearing the history keeps HUD messages from the launch itself out of the search below.
    kit::HUD::clearHistory();
    // A task whose folder lies outside the downloads folder cannot start; the engine says so.
    auto task = std::make_shared<BookModel>();
    task->bookName = "无处可放";
    task->BookAuthor = "某人";
    task->bookSource = 4;
    // This relative path climbs out of the downloads folder, so the engine refuses to start the
    // task and reports an error.
    task->bookDownloadLocalPath = "../Documents/elsewhere";
    // Enqueueing itself succeeds; the failure shows up only later and asynchronously, which is why
    // the checks below wait on the run loop.
    ASSERT_TRUE(NetWork::enqueueTask(task, DownloadQueue::KeyRule::AddWhenAbsent));
    // Scans the whole history because other records may come before or after the error; only an
    // Error record with exactly this text counts.
    const auto shown = [] {
        for (const kit::HUDRecord& record : kit::HUD::history()) {
            if (record.kind == kit::HUDKind::Error &&
                record.text == "下载图书失败，建议您删除本书再重新下载!") {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(testsupport::runUntil(shown, 60));
    // After the failure the task must also leave the delegate's task list.
    EXPECT_TRUE(testsupport::runUntil([&] { return delegate().downloadTaskList().empty(); }, 60));
}

}  // namespace
