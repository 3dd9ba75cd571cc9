#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "core/DownloadQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/net/DataTask.h"
#include "platform/net/RequestOperationQueue.h"
#include "sources/download/ChangeBookSourceDelegate.h"
#include "sources/download/DownloadNotifications.h"
#include "sources/requests/BookRequests.h"

// The road to the five outside novel services: the book-level requests (BookRequests, with the
// hosts and header sets of ServiceHosts), the download and update engines below, and the names of
// their notifications (DownloadNotifications), all reachable under this one name.
class NetWork : public BookRequests, public DownloadNotifications {
public:
    // ----- Download and update engines ------------------------------------------------------------
    // (NetWorkDownload*.cpp, NetWorkUpdate*.cpp, NetWorkRedownload.cpp, NetWorkUncalled.cpp; the
    // book folder is BookFolder, the chapter requests are ChapterRequests.)
    //
    // Books are fetched one at a time, in the order of the application delegate's task queue
    // (`downloadTaskList`, element 0 running). A caller appends its task (and its downloadKey to
    // `downloadList`) and calls downloadAbook or updateAbook only when the queue was empty before;
    // the engine starts every later task itself. The queue, the keys and the engine's own state are
    // guarded by the delegate's listsLock().
    // Their notifications are named in DownloadNotifications.
    // A book's key in `downloadList`: "%@_%@_%@" of name, author and source code.
    static std::string downloadKey(const std::string& name, const std::string& author, std::int64_t source);
    // Whether the book's download key is queued (the book waits or runs); false without a queue.
    static bool isQueued(const BookModel& book);

    // The shared engine, made once (thread-safe); from then on it observes "DownLoadBookDelete".
    static NetWork& createNetWork();

    // Downloads a whole book into its folder: the first service's book when `DownLoadInfoDic` (its
    // detail answer) is given, else the task's source 4, 3, 5 or 6. `downloadLocalPath` is the
    // absolute folder. Returns once the chapter requests are being built in the background.
    void downloadAbook(const ns::Value& DownLoadInfoDic,
                       const std::string& downloadLocalPath,
                       std::int64_t bookPK,
                       const std::shared_ptr<BookModel>& Book);
    // Fetches the chapters past the stored download count and appends them to the book's index.
    void updateAbook(const ns::Value& DownLoadInfoDic,
                     const std::string& downloadLocalPath,
                     std::int64_t bookPK,
                     const std::shared_ptr<BookModel>& Book);
    // The "DownLoadBookDelete" handler: stops the running book when it is the deleted one (name and
    // author), else drops the deleted book's task.
    void deleteLocalBooks(const ns::Notification& notification);
    // Starts middleBook(), the task a delete left first in the queue.
    void startNextTask();
    // Queues a task under its download key in the application's task queue and, when no task was
    // queued before, starts it (a download or an update by its downLoadType). false when `rule`
    // refused it or there is no application state to queue it in.
    static bool enqueueTask(const std::shared_ptr<BookModel>& task, DownloadQueue::KeyRule rule);
    // enqueueTask() answering how the task went in: QueuedFirst when it started it; Refused also
    // when there is no application state.
    static DownloadQueue::Enqueued queueTask(const std::shared_ptr<BookModel>& task,
                                             DownloadQueue::KeyRule rule);
    // Starts a task now: an update or a whole download by its downLoadType, into its folder.
    static void startTask(const std::shared_ptr<BookModel>& task);
    // Starts the shared reachability monitor and answers at once, before any status: false.
    bool is3GStatus();
    // Collects the name of a book whose update finished; when the task queue is empty, one local
    // notification names all collected books and the icon badge becomes 1 (on the main queue).
    void alertUpdateFinshed(const std::optional<std::string>& bookName);
    // Fetches chapter `bookIndexChapter` of a first-service shelf book from the site `bookDic`
    // describes ("href", "cid", "index", "text") into its chapter file, then tells
    // bookSourceDelegate() on the main queue, whatever the outcome.
    void updateSingleAbook(const ns::Value& bookDic,
                           std::int64_t bookIndexChapter,
                           const std::string& downloadLocalPath,
                           std::int64_t bookPK);

    // Held weakly: the change-of-source list sets itself before each re-download.
    std::shared_ptr<ChangeBookSourceDelegate> bookSourceDelegate() const;
    void setBookSourceDelegate(const std::shared_ptr<ChangeBookSourceDelegate>& delegate);
    // Set when the running book was deleted, until the next download or update starts.
    bool isCancelTask() const;
    // The queue the running chapter requests are on (nullptr after a delete).
    std::shared_ptr<net::RequestOperationQueue> downLoadQue() const;
    std::shared_ptr<BookModel> middleBook() const;
    // Names of books updated since the last announcement; nothing between announcements.
    std::optional<std::vector<std::string>> updateBookArry() const;

    // What the engines show in the HUD: its dismissal and an error message. Empty until the
    // application installs the HUD's calls.
    struct EngineHud {
        std::function<void()> dismiss;
        std::function<void(const std::string& message)> showError;
    };
    static void setEngineHud(EngineHud hud);

    // ----- Operations nothing in the program calls (NetWorkUncalled.cpp) -------------------------

    using FileDownloadCompletion = std::function<void(bool success, const std::optional<net::Error>& error)>;
    // Downloads `address` (as it is) into the file `fileName` of the library folder. A name with
    // "/" or naming "." or ".." is refused (the block gets false and an error).
    static void downFileWithOption(const std::string& fileName,
                                   const std::string& address,
                                   FileDownloadCompletion block);
    // Starts fetching one first-service chapter and answers the last normalised text, which the
    // call has just cleared: nothing. lastReadChapterText() holds the text once it has arrived.
    static std::optional<std::string> readAbookChapters(const ns::Value& chapter);
    static std::optional<std::string> lastReadChapterText();
    // Reading-ready chapter text: breaks marked, advertising removed, HTML made plain, each break a
    // line feed, a carriage return and four spaces.
    static std::string normalizedChapterContent(const std::string& html);
    // Sends a search keyword to the keyword server; the answer is ignored.
    static void uploadSearchesRecord(const std::string& keyword);
    using KeywordListCompletion =
        std::function<void(const ns::Value& list, const std::optional<net::Error>& error)>;
    // A task (not started) for one page of keywords; its block only ever gets an empty list.
    static net::DataTask::Ptr getSearchKeyWordTask(KeywordListCompletion block,
                                                   std::int64_t pageNo,
                                                   std::int64_t pageSize);
    using NeedUpdateCompletion = std::function<void(bool needUpdate, const std::optional<net::Error>& error)>;
    // A task (not started) that tells whether a first-service book's catalogue has more chapters
    // than its shelf row.
    static net::DataTask::Ptr isNeedUpdateTask(NeedUpdateCompletion block, const BookModel& bookModel);
};
