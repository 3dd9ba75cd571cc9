#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "core/DownloadQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"

namespace ui {
class Window;
}

// Which kind of screen is in front. The values are those the screens have always stored.
enum class ViewType : std::int32_t {
    List = 0,
    Detail = 2,
    Reader = 3,
    Shelf = 4,
    ChapterList = 5,
    ChangeSource = 6,
};

// The app-wide values of one run beside the download queue: nothing of it is stored, every launch
// starts afresh. The user agents are read by the engines on their queues while the online
// parameters may replace them, so every value is read and written under one lock; the lock is never
// held while a caller's code runs, except the short record edit of updateChangeSourceRecords.
class AppSession {
public:
    using FetchHandler = std::function<void(ui::BackgroundFetchResult)>;
    using BookList = std::vector<std::shared_ptr<BookModel>>;

    std::string zhuiShuUserAgent() const;
    void setZhuiShuUserAgent(std::string agent);
    std::string souGouUserAgent() const;
    void setSouGouUserAgent(std::string agent);

    // The title-filter words; `load` fills them when they are still empty (first use).
    std::shared_ptr<const std::vector<std::string>> filterWords(
        const std::function<std::vector<std::string>()>& load) EXCLUDES(m_mutex);
    // The words as they are now (empty before the first use).
    std::vector<std::string> filterArry() const;

    // Change-of-source records: book key "%@@@@%@" → {chapter name: site dictionary}.
    ns::Value alreadyChangeSourceDic() const;
    // Edits the records in place under the lock; `edit` must not call back into the session.
    void updateChangeSourceRecords(const std::function<void(ns::Value&)>& edit);
    // The sites already chosen in the change-of-source list.
    ns::Value alreadyChooeseSourceArry() const;
    void setAlreadyChooeseSourceArry(ns::Value sites);

    bool isAutoRead() const;
    void setIsAutoRead(bool on);

    ViewType currentviewType() const;
    void setCurrentviewType(ViewType type);

    // The background-fetch handler kept while a shelf check runs.
    FetchHandler completionHandler() const;
    void setCompletionHandler(FetchHandler handler);

    // The application window, made at start-up with the main storyboard's first screen as its root.
    std::shared_ptr<ui::Window> window() const;
    void setWindow(std::shared_ptr<ui::Window> window);

    // The shelf books the background fetch loaded; null until its first check.
    std::shared_ptr<BookList> booksList() const;
    void setBooksList(std::shared_ptr<BookList> books);

private:
    mutable ns::Mutex m_mutex;
    std::string m_zhuiShuUserAgent GUARDED_BY(m_mutex);
    std::string m_souGouUserAgent GUARDED_BY(m_mutex);
    std::shared_ptr<const std::vector<std::string>> m_filterWords GUARDED_BY(m_mutex);
    ns::Value m_changeSourceRecords GUARDED_BY(m_mutex) = ns::Value::dictionary();
    ns::Value m_chosenSources GUARDED_BY(m_mutex) = ns::Value::array();
    bool m_isAutoRead GUARDED_BY(m_mutex) = false;
    ViewType m_currentviewType GUARDED_BY(m_mutex) = ViewType::List;
    FetchHandler m_completionHandler GUARDED_BY(m_mutex);
    std::shared_ptr<BookList> m_booksList GUARDED_BY(m_mutex);
    std::shared_ptr<ui::Window> m_window GUARDED_BY(m_mutex);
};

// Everything app-wide that the screens, the engines and the database layer share: the download
// queue and the session. The application delegate owns it; code below the application reaches it
// through current(), which finds the delegate of the shared application object.
class AppState {
public:
    DownloadQueue& downloads() { return m_downloads; }
    AppSession& session() { return m_session; }
    const DownloadQueue& downloadsConst() const { return m_downloads; }
    const AppSession& sessionConst() const { return m_session; }

    // The state of the application's delegate; nullptr while the application has no delegate that
    // owns one (tools, tests of lower parts).
    static AppState* current();

private:
    DownloadQueue m_downloads;
    AppSession m_session;
};

// Implemented by the application delegate, so that AppState::current() finds its state without
// knowing its class.
class AppStateOwner {
public:
    virtual ~AppStateOwner() = default;
    virtual AppState& appState() = 0;
};
