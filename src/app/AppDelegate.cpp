#include "app/AppDelegate.h"

#include "core/Common.h"
#include "core/DataController.h"
#include "core/Pigeon.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/HUD.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TabBar.h"
#include "sources/NetWork.h"
#include "sources/download/BookRemoval.h"

namespace {

// The application's entry in the application store.
constexpr const char* kAppStoreId = "1108827513";
// The key the sharing and analytics services issued for this application.
constexpr const char* kSdkAppKey = "a1b2c3d4e5f60718293a4b5c";
// The messaging service's identifier and secret for this application.
constexpr const char* kMessagingAppId = "wx0f1e2d3c4b5a6978";
constexpr const char* kMessagingAppSecret = "7b41c9e05fa2d836b1e47c20a9f35d68";

}  // namespace

AppDelegate* AppDelegate::shared() {
    return dynamic_cast<AppDelegate*>(ui::Application::shared().delegate().get());
}

bool AppDelegate::didFinishLaunching(ui::Application& application, const ns::Value& /*launchOptions*/) {
    // The order matters: the settings are in place before anything reads them, the lists exist
    // before any screen or engine reaches them. No step's result stops the launch.
    installEngineHud();
    copyTemplateDatabase();
    createMissingTables();
    upgradeBookTable();
    finishBookRemovals();
    initializeConfiguration();
    createChangeSourceRecords();
    showStatusBar(application);
    startUpdateCheck();
    configureSharing();
    observeOnlineConfiguration();
    startAnalytics();
    registerForNotifications(application);
    setUpBackgroundFetch();
    tintBars();
    createDownloadLists();
    useLightStatusBarStyle(application);
    indexSpotlightKeywords();
    return true;
}

void AppDelegate::installEngineHud() {
    // The download engines report their failures through the HUD every screen shares.
    NetWork::setEngineHud(
        {[] { kit::HUD::dismiss(); }, [](const std::string& message) { kit::HUD::showError(message); }});
}

void AppDelegate::copyTemplateDatabase() {
    Common::copyFavFils();
}

void AppDelegate::createMissingTables() {
    if (!DataController::isTableOK("SortBook")) {
        DataController::createSorting();
    }
    if (!DataController::isTableOK("BrowseBook")) {
        DataController::createBrowseTable();
    }
}

void AppDelegate::upgradeBookTable() {
    DataController::addSouGouBookNeedField();
}

void AppDelegate::finishBookRemovals() {
    // Before any screen can shelve or delete a book: a delete a kill interrupted is finished, and
    // what deletes took out of the library is removed while the application starts.
    BookRemoval::finishInterrupted(DataController::getDataFromDL());
    ns::dispatchGlobal([] { BookRemoval::emptyTaken(); });
}

void AppDelegate::createChangeSourceRecords() {
    session().updateChangeSourceRecords([](ns::Value& records) {
        if (!records.isDictionary()) {
            records = ns::Value::dictionary();
        }
    });
    if (!alreadyChooeseSourceArry().isArray()) {
        setAlreadyChooeseSourceArry(ns::Value::array());
    }
}

void AppDelegate::showStatusBar(ui::Application& application) {
    application.setStatusBarHidden(false, ui::StatusBarAnimation::Fade);
}

void AppDelegate::startUpdateCheck() {
    Pigeon& pigeon = Pigeon::sharedInstance();
    pigeon.enableLocalNotification();
    pigeon.startWithAppleId(kAppStoreId);
}

void AppDelegate::configureSharing() {
    sdk::SocialShare& share = sdk::SocialShare::shared();
    share.setAppKey(kSdkAppKey);
    share.hideNotInstallPlatforms(
        {"qq", "qzone", "wxtimeline", "wxsession", "wxfavorite", "facebook", "twitter"});
    share.setWXAppId(kMessagingAppId, kMessagingAppSecret,
                     ns::format("http://%@/app/id%@", Pigeon::kStoreHost, kAppStoreId));
}

void AppDelegate::observeOnlineConfiguration() {
    ns::NotificationCenter::defaultCenter().addObserver(
        this, sdk::Analytics::kOnlineConfigDidFinishedNotification,
        [this](const ns::Notification& notification) { onlineConfigCallBack(notification); });
}

void AppDelegate::startAnalytics() {
    sdk::Analytics& analytics = sdk::Analytics::shared();
    analytics.setAppVersion(
        ns::Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue());
    analytics.startWithAppkey(kSdkAppKey);
    // The answer comes later, as the notification observed above; the launch does not wait for it.
    analytics.updateOnlineConfig();
}

void AppDelegate::registerForNotifications(ui::Application& application) {
    // Badge, sound and alert: the update announcements and the return reminders use all three.
    const unsigned types =
        ui::UserNotificationTypeBadge | ui::UserNotificationTypeSound | ui::UserNotificationTypeAlert;
    if (ns::DeviceProfile::current().systemVersionFloat() >= 8.0f) {
        application.registerUserNotificationSettings(types, {});
        application.registerForRemoteNotifications();
        return;
    }
    application.registerForRemoteNotificationTypes(types);
}

void AppDelegate::setUpBackgroundFetch() {
    changeBackgroundFetchInterval();
    ns::NotificationCenter::defaultCenter().addObserver(
        this, "FetchIntervalTimeChange",
        [this](const ns::Notification&) { changeBackgroundFetchInterval(); });
}

void AppDelegate::tintBars() {
    // Bars made from now on start in the saved theme; the themed screens follow later changes.
    const gfx::Color title = ThemeColor::at("Title");
    ui::NavigationBar::appearance().barTintColor = title;
    ui::TabBar::appearance().tintColor = title;
}

void AppDelegate::createDownloadLists() {
    // The lists are members and exist from construction; a launch never replaces them, so code that
    // keeps a reference to them stays valid.
}

void AppDelegate::useLightStatusBarStyle(ui::Application& application) {
    application.setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void AppDelegate::indexSpotlightKeywords() {
    AddKeyWordToCoreSpotlight();
}

void AppDelegate::addBookToBookSqlist() {
    DataController::addBookToBookSqlist(ns::Bundle::main());
}
