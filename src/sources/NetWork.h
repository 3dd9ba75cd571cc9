#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/RequestOperation.h"
#include "platform/net/RequestSerializer.h"
// For the download and update engines below.
#include <memory>
#include <vector>

#include "core/BookModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/DataTask.h"
#include "platform/net/RequestOperationQueue.h"
#include "sources/ChangeBookSourceDelegate.h"

// The completion of a book-level request, always called on the main thread:
//   (parsed answer, nullopt)        the answer arrived and parsed;
//   (empty dictionary, error)       the request failed (an empty array for the SouGou
//                                   recommendations, whose callers expect a list);
//   (nullopt, nullopt)              the answer arrived but does not parse. A missing result is a
//                                   failure although there is no error.
using NetWorkCompletion =
    std::function<void(const std::optional<ns::Value>& result, const std::optional<net::Error>& error)>;

// The road to the five outside novel services.
//
// Book-level requests (NetWork.cpp): every one is a GET of an address built from a fixed template,
// sent with one of the fixed header sets and parsed as JSON; each call makes its own request
// manager, starts the request at once and answers the started operation, which callers may keep or
// let go. Calls share nothing and may run together. Names and keywords are escaped as query values
// before they go into an address, so a title holding "&" or "#" cannot change the request.
//
// The download and update engines live in this class too, in files of their own.
class NetWork {
public:
    // ----- The outside services -----------------------------------------------------------------

    // The hosts the program talks to. Where each really is comes from the hosts table
    // (net::HostTable), which points them all at the stand-in services on loopback.
    enum class Host {
        WebSearch,       // source 1, the first (web-search) service's pages for phones
        SouGou,          // source 3
        YiSou,           // source 4
        ZhuiShu,         // source 5, book information, catalogues, ranks and categories
        ZhuiShuChapter,  // source 5, chapter text
        LeiDian,         // source 6
        Covers,
        StoreLookup,
        Forum,
        Keywords,
    };
    static std::string hostName(Host host);
    // "http://" and the host name.
    static std::string baseAddress(Host host);

    // The header sets the services are sent. Fields go out in the order of each set; fields a set
    // leaves out keep the client's defaults (User-Agent, Accept-Language).
    enum class HeaderSet {
        BrowserXHR,        // a desktop browser's XHR: source-1 other sites and chapter
        SouGouDetail,      // source-3 detail (stored SouGou agent, "content-Type", Accept "*/*")
        SouGouXHR,         // the browser XHR set with the stored SouGou agent: source-3 recommendations
        ZhuiShuApp,        // the stored ZhuiShu agent in X-User-Agent and User-Agent
        ZhuiShuPlain,      // no User-Agent of its own: source-5 ranking index
        ZhuiShuCategory,   // source-5 category statistics and lists
        LeiDianApp,        // source-6 book-level requests and the reading screen's first load
        LeiDianLowerCase,  // source-6 chapter requests ("keep-alive" in lower case)
        None,              // the client's defaults only
    };
    // Sets the fields of `set` on the serializer, in order. The stored user agents are read now, so
    // a request always carries the values of the moment it is built.
    static void applyHeaderSet(net::RequestSerializer& serializer, HeaderSet set);
    // A GET request for `address` (used as it is) carrying `set` and then the client's defaults.
    static net::HttpRequest requestWithHeaderSet(const std::string& address, HeaderSet set);

    // ----- Book-level requests --------------------------------------------------------------------

    // Source 1: the book detail at its stored address; the answer's "data"."group" is the catalogue.
    static net::RequestOperation::Ptr getBookDetailTask(NetWorkCompletion completion,
                                                        const std::string& BookDetailURL);
    // Source 1: the other sites that carry a chapter ("data"."replacements").
    static net::RequestOperation::Ptr getChangeSourceUrl(NetWorkCompletion completion,
                                                         const std::string& SrcUrl,
                                                         const std::string& GidStr,
                                                         const std::string& CidStr,
                                                         const std::string& ChapterIndex);

    // Source 3: detail and catalogue, answered in GB18030.
    static net::RequestOperation::Ptr getSouGouBookDetail(NetWorkCompletion completion,
                                                          const std::string& BookId,
                                                          const std::string& MD);
    // Source 3: recommended books for a book's name; a failure gives an empty array.
    static net::RequestOperation::Ptr getSouGouBookTuiJianList(NetWorkCompletion completion,
                                                               const std::string& BookId,
                                                               const std::string& Keyword);

    // Source 4: detail (with recommended books) and catalogue.
    static net::RequestOperation::Ptr getYiSouBookDetail(NetWorkCompletion completion,
                                                         const std::string& BookGID);
    static net::RequestOperation::Ptr getYiSouBookMuLuList(NetWorkCompletion completion,
                                                           const std::string& BookGID,
                                                           const std::string& BookNID);

    // Source 5.
    static net::RequestOperation::Ptr getZhuiShuBookInFo(NetWorkCompletion completion,
                                                         const std::string& BookID);
    static net::RequestOperation::Ptr getZhuiShuBookMuLu(NetWorkCompletion completion,
                                                         const std::string& BookID);
    static net::RequestOperation::Ptr getZhuiShuBookRecommend(NetWorkCompletion completion,
                                                              const std::string& BookID);
    static net::RequestOperation::Ptr getZhuiShuRankList(NetWorkCompletion completion);
    static net::RequestOperation::Ptr getZhuiShuCateList(NetWorkCompletion completion);
    // One page (counted from 1) of 50 books of a category: the female list when `cateSource` is not
    // 0, the male one when it is.
    static net::RequestOperation::Ptr getZhuiShuCateContentListTask(NetWorkCompletion completion,
                                                                    const std::string& bookCate,
                                                                    std::int64_t catePage,
                                                                    std::int64_t cateSource);

    // Source 6: the book with its first chapters, the whole catalogue, and twenty books of a category.
    static net::RequestOperation::Ptr getLeiDianBookInFo(NetWorkCompletion completion,
                                                         const std::string& BookID);
    static net::RequestOperation::Ptr getLeiDianBookMuLu(NetWorkCompletion completion,
                                                         const std::string& BookID);
    static net::RequestOperation::Ptr getLeiDianBookRecommend(NetWorkCompletion completion,
                                                              const std::string& BookCate);

    // Source 1: one chapter's text for a chapter dictionary ("href", "cid", "index"), the address
    // escaped in GB18030. The folder and key arguments are not used. Nothing calls it.
    static net::RequestOperation::Ptr downLoadSingleBookTask(NetWorkCompletion completion,
                                                             const ns::Value& bookDetailDic,
                                                             const std::string& bookLocalPath,
                                                             std::int64_t BookPK);

    // A new UUID in its 36-character text form.
    std::string uuid() const;

    // The start offset of a page of the source-5 category lists: page n starts at (n - 1) x 50.
    static std::int64_t categoryPageStart(std::int64_t catePage);

    // Readings of answers that callers share. The host of one site of the other-sites answer:
    // "domain", or "domian" (as some answers spell it) when "domain" is missing; "" when neither.
    static std::string replacementDomain(const ns::Value& site);
    // The book id of a mixed catalogue answer: "mixToc"."book", else a top-level "book", as text;
    // nothing when the answer holds neither.
    static std::optional<std::string> mixTocBookID(const ns::Value& answer);

    // ----- Download and update engines ------------------------------------------------------------
    // (NetWorkDownload*.cpp, NetWorkUpdate*.cpp, NetWorkRedownload.cpp, NetWorkUncalled.cpp; the
    // book folder is BookFolder, the chapter requests are ChapterRequests.)
    //
    // Books are fetched one at a time, in the order of the application delegate's task queue
    // (`downloadTaskList`, element 0 running). A caller appends its task (and its downloadKey to
    // `downloadList`) and calls downloadAbook or updateAbook only when the queue was empty before;
    // the engine starts every later task itself. The queue, the keys and the engine's own state are
    // guarded by the delegate's listsLock().
    //
    // Posted on the default centre, each object an ns::Value: "downloadProgress" [name, author,
    // source code, progress value, chapter count] (texts, from a background queue or the main
    // queue), "aBookDownloadFinished" [name, author] and "aBookUpdateFinished" name (from a
    // background queue), "stopUpdateVantrel" (nothing). They are posted with listsLock() held:
    // observers that touch screens register for the main queue. Observed: "DownLoadBookDelete"
    // (object {"delBookName", "delBookAuthor", "allDelete"}).
    static constexpr const char* kDownloadProgressNotification = "downloadProgress";
    static constexpr const char* kBookDownloadFinishedNotification = "aBookDownloadFinished";
    static constexpr const char* kBookUpdateFinishedNotification = "aBookUpdateFinished";
    static constexpr const char* kStopUpdateNotification = "stopUpdateVantrel";
    static constexpr const char* kDeleteBookNotification = "DownLoadBookDelete";

    // A book's key in `downloadList`: "%@_%@_%@" of name, author and source code.
    static std::string downloadKey(const std::string& name, const std::string& author, std::int64_t source);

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

private:
    enum class Escaping { None, WholeUtf8, WholeGb18030 };
    enum class BodyText { Utf8, Gb18030 };
    enum class FailureResult { EmptyDictionary, EmptyArray };

    struct BookRequest {
        std::string address;
        Escaping escaping = Escaping::None;
        HeaderSet headers = HeaderSet::None;
        BodyText body = BodyText::Utf8;
        FailureResult failure = FailureResult::EmptyDictionary;
    };
    // Sends one book-level request and reports to `completion` on the main thread.
    static net::RequestOperation::Ptr send(NetWorkCompletion completion, const BookRequest& request);
};
