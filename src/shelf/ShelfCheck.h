#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "core/ChapterEntry.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/Application.h"
#include "sources/requests/SourceTable.h"

namespace net {
class RequestOperationQueue;
}

// The shelf's check for new chapters: every shelf book's catalogue is asked for at its source, and
// each book whose catalogue has grown past its stored chapter count, and that is not queued already,
// joins the task queue as an update; when the queue was empty, the update engine starts with it.
// Nothing is shown. The background fetch runs it with a fresh shelf controller; the shelf screen
// runs the same check.
//
// The fetch handler is called exactly once, on the main thread, when the check has finished: new
// data when it queued a book, no data when it queued none, failed when the shelf cannot be read.
// Main thread.
class ShelfCheck : public std::enable_shared_from_this<ShelfCheck> {
public:
    using FetchHandler = std::function<void(ui::BackgroundFetchResult)>;
    using ChapterList = ::ChapterList;

    static std::shared_ptr<ShelfCheck> make() { return std::make_shared<ShelfCheck>(); }
    ShelfCheck();
    ~ShelfCheck();

    // The shelf books the check looks at: the shelf list read when it starts.
    std::shared_ptr<std::vector<std::shared_ptr<BookModel>>> booksList;

    // Starts the check; the check keeps itself alive until its requests have been answered.
    void updateVantrelForFetchWithCompletionHandler(FetchHandler handler);

    // The catalogue request for a shelf book, with the header fields its source expects; nothing for
    // a built-in book, which has no source to ask.
    static std::optional<net::HttpRequest> catalogueRequest(const BookModel& book);
    // The catalogue in a source's answer; nothing for the first service (whose answers the check
    // does not read) and for an answer that cannot be read.
    static std::optional<ChapterList> chaptersFromAnswer(std::int64_t bookSource, const std::string& body);
    // Queues the update of a book whose catalogue has grown, unless its download key is queued
    // already, and starts the update engine when the task queue was empty. true when it queued it.
    static bool queueUpdate(const std::shared_ptr<BookModel>& book, ChapterList chapters);

private:
    void finished(const std::vector<std::shared_ptr<BookModel>>& books,
                  const std::vector<std::optional<std::string>>& answers);

    FetchHandler m_handler;
    std::unique_ptr<net::RequestOperationQueue> m_requests;
};

// What the background fetch asks of the shelf controller it makes from the storyboard scene
// "DLViewControllerNav". The shelf screen's controller answers it by running a ShelfCheck.
class ShelfFetchResponder {
public:
    virtual ~ShelfFetchResponder() = default;
    virtual void updateVantrelForFetchWithCompletionHandler(ShelfCheck::FetchHandler handler) = 0;
};
