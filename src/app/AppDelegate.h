#pragma once

#include "core/AppSession.h"
#include "core/BookModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Window;
}

// The application delegate: runs the launch and owns the app-wide state that screens, the download
// engines and the database layer share (AppState: the download queue and the session). It lives for
// the whole run; nothing of its state is stored, every launch starts afresh. Code below the
// application reaches the state through AppState::current(), never through this class.
class AppDelegate : public ui::ApplicationDelegate, public AppStateOwner {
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

    // The app-wide state (core/AppSession.h). The accessors below keep the names the rest of the
    // program knows them by; each reads or writes the shared state atomically.
    AppState& appState() override { return m_state; }
    DownloadQueue& downloads() { return m_state.downloads(); }
    AppSession& session() { return m_state.session(); }

    // The application window, made at start-up with the main storyboard's first screen as its root.
    std::shared_ptr<ui::Window> window() const { return m_state.sessionConst().window(); }
    void setWindow(std::shared_ptr<ui::Window> window) { session().setWindow(std::move(window)); }
    // Keys "%@_%@_%@" (name, author, source code) of the books queued or being downloaded or updated.
    std::vector<std::string> downloadList() const { return m_state.downloadsConst().keys(); }
    // Download and update tasks in order; element 0 is the one running now.
    std::vector<std::shared_ptr<BookModel>> downloadTaskList() const {
        return m_state.downloadsConst().tasks();
    }
    // The shelf books the background fetch loaded; null until its first check, replaced by each check.
    std::shared_ptr<std::vector<std::shared_ptr<BookModel>>> booksList() const {
        return m_state.sessionConst().booksList();
    }
    // Which kind of screen is in front.
    ViewType currentviewType() const { return m_state.sessionConst().currentviewType(); }
    void setCurrentviewType(ViewType type) { session().setCurrentviewType(type); }
    // The background-fetch handler kept while a shelf check runs (main thread). The check answers it
    // once its requests are done; the update engine drops it when its queue runs empty.
    AppSession::FetchHandler completionHandler() const { return m_state.sessionConst().completionHandler(); }
    void setCompletionHandler(AppSession::FetchHandler handler) {
        session().setCompletionHandler(std::move(handler));
    }
    bool isAutoRead() const { return m_state.sessionConst().isAutoRead(); }
    void setIsAutoRead(bool on) { session().setIsAutoRead(on); }
    // The title-filter words, loaded on first use.
    std::vector<std::string> filterArry() const { return m_state.sessionConst().filterArry(); }
    std::string zhuiShuUserAgent() const { return m_state.sessionConst().zhuiShuUserAgent(); }
    void setZhuiShuUserAgent(std::string agent) { session().setZhuiShuUserAgent(std::move(agent)); }
    std::string souGouUserAgent() const { return m_state.sessionConst().souGouUserAgent(); }
    void setSouGouUserAgent(std::string agent) { session().setSouGouUserAgent(std::move(agent)); }
    // Change-of-source records: book key "%@@@@%@" → {chapter name: site dictionary}.
    ns::Value alreadyChangeSourceDic() const { return m_state.sessionConst().alreadyChangeSourceDic(); }
    // The sites already chosen in the change-of-source list.
    ns::Value alreadyChooeseSourceArry() const { return m_state.sessionConst().alreadyChooeseSourceArry(); }
    void setAlreadyChooeseSourceArry(ns::Value sites) {
        session().setAlreadyChooeseSourceArry(std::move(sites));
    }

private:
    // The launch steps, in the order they run. The engines' HUD comes first: it is wiring, not a
    // step of its own.
    void installEngineHud();
    void copyTemplateDatabase();
    void createMissingTables();
    void upgradeBookTable();
    void finishBookRemovals();
    // initializeConfiguration() comes next.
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

    AppState m_state;
};
