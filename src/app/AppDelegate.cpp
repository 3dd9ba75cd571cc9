#include "app/AppDelegate.h"

#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/DeviceProfile.h"

AppDelegate* AppDelegate::shared() {
    return dynamic_cast<AppDelegate*>(ui::Application::shared().delegate().get());
}

bool AppDelegate::didFinishLaunching(ui::Application& application, const ns::Value& /*launchOptions*/) {
    // The order matters: the settings are in place before anything reads them, the lists exist
    // before any screen or engine reaches them. No step's result stops the launch.
    copyTemplateDatabase();
    createMissingTables();
    upgradeBookTable();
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

void AppDelegate::createChangeSourceRecords() {
    if (!alreadyChangeSourceDic.isDictionary()) {
        alreadyChangeSourceDic = ns::Value::dictionary();
    }
    if (!alreadyChooeseSourceArry.isArray()) {
        alreadyChooeseSourceArry = ns::Value::array();
    }
}

void AppDelegate::showStatusBar(ui::Application& application) {
    application.setStatusBarHidden(false, ui::StatusBarAnimation::Fade);
}

void AppDelegate::startUpdateCheck() {
    // FIXME: the store-version check (Pigeon) comes with its own component.
}

void AppDelegate::configureSharing() {
    // FIXME: the sharing SDK stand-in is configured when it exists.
}

void AppDelegate::observeOnlineConfiguration() {
    // FIXME: observe "OnlineConfigDidFinishedNotification" with onlineConfigCallBack once the online
    // parameters are handled.
}

void AppDelegate::startAnalytics() {
    // FIXME: the analytics SDK stand-in is started when it exists.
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
    // FIXME: changeBackgroundFetchInterval and the "FetchIntervalTimeChange" observer come with the
    // background fetch.
}

void AppDelegate::tintBars() {
    // FIXME: the bar appearance takes the theme's "Title" colour once the theme table and the bars
    // exist.
}

void AppDelegate::createDownloadLists() {
    // The lists are members and exist from construction; a launch never replaces them, so code that
    // keeps a reference to them stays valid.
}

void AppDelegate::useLightStatusBarStyle(ui::Application& application) {
    application.setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void AppDelegate::indexSpotlightKeywords() {
    // FIXME: Spotlight indexing of the keyword list comes with the life-cycle events.
}
