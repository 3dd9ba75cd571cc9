#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/Application.h"
#include "sources/requests/SourceTable.h"

namespace net {
class RequestOperation;
class RequestOperationQueue;
}  // namespace net

// What the shelf's checks for new chapters share: the catalogue request of a shelf book and the
// reading of its answer (both by the table of sources), the queueing of a book for an update or a
// whole download, and the batch that asks for the catalogues of many books one after another on
// the main operation queue. The checks themselves (pull-to-refresh, the background fetch, one
// book's action sheet) are the shelf screen's upkeep (ShelfUpkeep).
//
// Main thread.
class ShelfCheck : public std::enable_shared_from_this<ShelfCheck> {
public:
    using FetchHandler = std::function<void(ui::BackgroundFetchResult)>;
    using ChapterList = ::ChapterList;
    // The answer of each book's request, in the books' order: its body, or nothing when the request
    // failed or was not answered with success.
    using Answers = std::vector<std::optional<std::string>>;
    using Books = std::vector<std::shared_ptr<BookModel>>;
    using Completion = std::function<void(const Books& books, const Answers& answers)>;

    static std::shared_ptr<ShelfCheck> make() { return std::make_shared<ShelfCheck>(); }
    ShelfCheck();
    ~ShelfCheck();

    // Asks for the catalogue of every book that has a source to ask (built-in books are left out),
    // one request at a time in the books' order, and calls `completion` on the main thread with the
    // books asked and their answers once the last has been answered (at once when none was asked).
    // The batch keeps itself alive until then.
    // `headers` None sends every request without the source's header fields.
    enum class Headers { BySource, None };
    void run(const Books& books, Completion completion, Headers headers = Headers::BySource);
    // Stops the batch: the request in flight is cancelled, no further one starts and the completion
    // is never called; a batch cancelled before it runs starts nothing. A screen holds its batch in
    // its lifetime (ui::Lifetime::hold), so that a screen that goes takes its requests with it.
    void cancel();

    // The catalogue request for a shelf book, with the header fields its source expects; nothing for
    // a built-in book, which has no source to ask.
    static std::optional<net::HttpRequest> catalogueRequest(const BookModel& book);
    // The catalogue in a source's answer; nothing for the first service (whose answers the checks
    // do not read) and for a code outside the table. An answer that cannot be read, or lacks the
    // list, gives an empty list.
    static std::optional<ChapterList> chaptersFromAnswer(std::int64_t bookSource, const std::string& body);

    enum class Queueing {
        // The book's download key is queued already: nothing changed.
        AlreadyQueued,
        // The row names no book folder, or there is no download queue: nothing changed.
        Refused,
        // Queued behind the tasks before it.
        Queued,
        // Queued into an empty queue: the engine started with it.
        Started,
    };
    static bool queued(Queueing q) { return q == Queueing::Queued || q == Queueing::Started; }
    // Queues a shelf book for an update (`downLoadType` 1) or a whole download (0) with its fresh
    // catalogue, unless its download key is queued already; the engine starts with it when the
    // queue held no task. The first service's whole download passes its detail answer as
    // `detail` and keeps its catalogue as it is (`chapters` nothing).
    static Queueing queueBook(const std::shared_ptr<BookModel>& book,
                              std::optional<ChapterList> chapters,
                              std::int64_t downLoadType,
                              const ns::Value& detail = ns::Value());

private:
    bool m_cancelled = false;
    std::unique_ptr<net::RequestOperationQueue> m_requests;
    // The batch's requests, to cancel them one by one: they wait on the main operation queue, which
    // is not the batch's alone. The queue holds them until they finish.
    std::vector<std::weak_ptr<net::RequestOperation>> m_operations;
};

// What the background fetch asks of the shelf controller it makes from the storyboard scene
// "DLViewControllerNav": the shelf screen's background check.
class ShelfFetchResponder {
public:
    virtual ~ShelfFetchResponder() = default;
    virtual void updateVantrelForFetchWithCompletionHandler(ShelfCheck::FetchHandler handler) = 0;
};
