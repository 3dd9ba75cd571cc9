#include "app/AppDelegate.h"

#include "core/Common.h"
#include "core/DataController.h"

namespace {
// FIXME: the delegate is found through the shared application object once ui::Application exists.
AppDelegate* g_delegate = nullptr;
}  // namespace

AppDelegate* AppDelegate::shared() {
    return g_delegate;
}

AppDelegate::AppDelegate() {
    g_delegate = this;
}

AppDelegate::~AppDelegate() {
    if (g_delegate == this) {
        g_delegate = nullptr;
    }
}

bool AppDelegate::didFinishLaunchingWithOptions(const ns::Value& /*launchOptions*/) {
    // The order matters: the settings are in place before anything reads them, the lists exist
    // before any screen or engine reaches them. No step's result stops the launch.
    copyTemplateDatabase();
    createMissingTables();
    upgradeBookTable();
    initializeConfiguration();
    createChangeSourceRecords();
    showStatusBar();
    startUpdateCheck();
    configureSharing();
    observeOnlineConfiguration();
    startAnalytics();
    registerForNotifications();
    setUpBackgroundFetch();
    tintBars();
    createDownloadLists();
    useLightStatusBarStyle();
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

void AppDelegate::showStatusBar() {
    // FIXME: show the status bar (fade) on the application object.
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

void AppDelegate::registerForNotifications() {
    // FIXME: permission registration through the application object.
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

void AppDelegate::useLightStatusBarStyle() {
    // FIXME: light status-bar style on the application object.
}

void AppDelegate::indexSpotlightKeywords() {
    // FIXME: Spotlight indexing of the keyword list comes with the life-cycle events.
}
