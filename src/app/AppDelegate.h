#pragma once

#include "core/BookModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ui {
class Window;
}

// The application delegate: runs the launch and holds the app-wide state that screens, the download
// engines and the database layer share. It lives for the whole run; nothing of its state is stored,
// every launch starts afresh.
//
// The download lists (downloadList, downloadTaskList) are also changed by the engines' finishing
// work on a global queue: every access to them, from any thread, holds listsLock(). The same lock
// guards the two user agents (replaced by the online parameters, read by the engines) and the
// change-of-source records.
class AppDelegate : public ui::ApplicationDelegate {
public:
    // The delegate of the shared application object (nullptr while it has none or another kind).
    static AppDelegate* shared();

    // The launch: prepares the database, the settings, the app-wide lists and the platform services,
    // in a fixed order. The options are not read; answers true.
    bool didFinishLaunching(ui::Application& application, const ns::Value& launchOptions) override;

    // Writes every absent default setting, loads the two user agents and applies the repairs of every
    // launch.
    void initializeConfiguration();

    ~AppDelegate() override;

    // Life cycle (AppDelegateLifecycle.cpp). Activation clears the badge and schedules the two return
    // reminders afresh; the other changes of state do nothing.
    void didBecomeActive(ui::Application& application) override;
    void willResignActive(ui::Application& application) override;
    void didEnterBackground(ui::Application& application) override;
    void willEnterForeground(ui::Application& application) override;
    void willTerminate(ui::Application& application) override;
    // A tapped store reminder opens the store page; other notifications only leave a log line.
    void didReceiveLocalNotification(ui::Application& application,
                                     const ui::LocalNotification& notification) override;
    // A chosen Spotlight result: posts "showSearchVC" with its keyword and answers true.
    bool continueUserActivity(ui::Application& application, const ui::UserActivity& activity) override;
    // The analytics service's online parameters arrived.
    void onlineConfigCallBack(const ns::Notification& notification);
    // Indexes the Spotlight keywords (from system 9.0 on).
    void AddKeyWordToCoreSpotlight();
    // The Spotlight keywords, in the order they are indexed.
    static const std::vector<std::string>& spotlightKeywords();

    // Puts the books shipped in the bundle folder "BuildBooks" on the shelf, once each. Nothing in
    // the program calls it.
    void addBookToBookSqlist();

    // Background fetch (AppDelegateFetch.cpp).
    void changeBackgroundFetchInterval();
    void performFetch(ui::Application& application,
                      std::function<void(ui::BackgroundFetchResult)> completion) override;

    // Guards downloadList and downloadTaskList (recursive: a holder may call code that takes it again).
    std::recursive_mutex& listsLock() { return m_listsLock; }

    // The application window, made at start-up with the main storyboard's first screen as its root.
    std::shared_ptr<ui::Window> window;
    // Keys "%@_%@_%@" (name, author, source code) of the books queued or being downloaded or updated.
    std::vector<std::string> downloadList;
    // Download and update tasks in order; element 0 is the one running now.
    std::vector<std::shared_ptr<BookModel>> downloadTaskList;
    // The shelf books the background fetch loaded; null until its first check, replaced by each check.
    std::shared_ptr<std::vector<std::shared_ptr<BookModel>>> booksList;
    // Which kind of screen is in front: 0 list, 2 detail, 3 reader, 4 shelf, 5 chapter list,
    // 6 change-of-source list.
    std::int32_t currentviewType = 0;
    // The background-fetch handler kept while a shelf check runs (main thread). The check answers it
    // once its requests are done; the update engine drops it when its queue runs empty.
    std::function<void(ui::BackgroundFetchResult)> completionHandler;
    bool isAutoRead = false;
    // The title-filter words, loaded on first use.
    std::vector<std::string> filterArry;
    std::string zhuiShuUserAgent;
    std::string souGouUserAgent;
    // Change-of-source records: book key "%@@@@%@" → {chapter name: site dictionary}.
    ns::Value alreadyChangeSourceDic;
    // The sites already chosen in the change-of-source list.
    ns::Value alreadyChooeseSourceArry;

private:
    // The launch steps, in the order they run.
    void copyTemplateDatabase();
    void createMissingTables();
    void upgradeBookTable();
    // initializeConfiguration() is the fourth step.
    void createChangeSourceRecords();
    void showStatusBar(ui::Application& application);
    void startUpdateCheck();
    void configureSharing();
    void observeOnlineConfiguration();
    void startAnalytics();
    void registerForNotifications(ui::Application& application);
    void setUpBackgroundFetch();
    void tintBars();
    void createDownloadLists();
    void useLightStatusBarStyle(ui::Application& application);
    void indexSpotlightKeywords();

    std::recursive_mutex m_listsLock;
};
