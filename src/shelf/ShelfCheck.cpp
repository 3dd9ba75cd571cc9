#include "shelf/ShelfCheck.h"

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/RequestOperation.h"
#include "platform/net/RequestOperationQueue.h"
#include "sources/NetWork.h"
#include "sources/requests/SourceTable.h"

namespace {

// The book folder relative to the library folder, from the shelf row (or the record when the row
// has none).
std::string bookFolder(const BookModel& book) {
    std::string relative = DataController::getBookDownloadLocalPath(book.bookPK).value_or("");
    return relative.empty() ? book.bookDownloadLocalPath : relative;
}

}  // namespace

ShelfCheck::ShelfCheck() = default;

ShelfCheck::~ShelfCheck() = default;

std::optional<net::HttpRequest> ShelfCheck::catalogueRequest(const BookModel& book) {
    return ::catalogueRequest(book);
}

std::optional<ShelfCheck::ChapterList> ShelfCheck::chaptersFromAnswer(std::int64_t bookSource,
                                                                      const std::string& body) {
    const SourceInfo* source = sourceInfo(bookSource);
    if (!source || source->makeChapterEntry == nullptr) {
        return std::nullopt;
    }
    return catalogueEntries(*source, std::string_view(body)).value_or(ChapterList{});
}

ShelfCheck::Queueing ShelfCheck::queueBook(const std::shared_ptr<BookModel>& book,
                                           std::optional<ChapterList> chapters,
                                           std::int64_t downLoadType,
                                           const ns::Value& detail) {
    AppState* app = AppState::current();
    if (!app || !book) {
        return Queueing::Refused;
    }
    if (NetWork::isQueued(*book)) {
        return Queueing::AlreadyQueued;
    }
    // The engines write into the book's folder; a row that names none is left alone rather than
    // letting them write chapter files into the library folder itself.
    const std::string folder = bookFolder(*book);
    if (folder.empty()) {
        return Queueing::Refused;
    }
    book->bookDownloadLocalPath = folder;
    // The record read from the shelf row carries its source ids (souGouBookID, souGouBookMD): the
    // engine's chapter requests of sources 3 and 4 are built from them, so they stay as read.
    book->DownLoadInfoDic = detail;
    if (chapters) {
        book->arrayOfChapterDetail = std::move(*chapters);
    }
    book->downLoadType = downLoadType;
    // Whether the engine started with this book is the queue's own answer, given under its lock.
    switch (NetWork::queueTask(book, DownloadQueue::KeyRule::RefuseQueued)) {
        case DownloadQueue::Enqueued::Refused:
            return Queueing::AlreadyQueued;
        case DownloadQueue::Enqueued::Queued:
            return Queueing::Queued;
        case DownloadQueue::Enqueued::QueuedFirst:
            return Queueing::Started;
    }
    return Queueing::Queued;
}

void ShelfCheck::run(const Books& books, Completion completion, Headers headers) {
    if (m_cancelled) {
        return;
    }
    std::vector<net::RequestOperation::Ptr> operations;
    Books asked;
    for (const auto& book : books) {
        std::optional<net::HttpRequest> request = book ? catalogueRequest(*book) : std::nullopt;
        if (!request) {
            continue;
        }
        if (headers == Headers::None) {
            request->headers().clear();
        }
        auto operation = net::RequestOperation::make(std::move(*request));
        // The answers are read once the whole batch is in; the blocks only have to exist.
        operation->setCompletionBlockWithSuccess([](net::RequestOperation&, const std::string&) {},
                                                 [](net::RequestOperation&, const net::Error&) {});
        m_operations.push_back(operation);
        operations.push_back(std::move(operation));
        asked.push_back(book);
    }
    m_requests = std::make_unique<net::RequestOperationQueue>(ns::OperationQueue::mainQueue());
    m_requests->addBatch(
        operations, [](std::size_t, std::size_t) {},
        [self = shared_from_this(), asked,
         completion = std::move(completion)](const std::vector<net::RequestOperation::Ptr>& finished) {
            Answers answers;
            for (const auto& operation : finished) {
                const bool ok =
                    !operation->error() && operation->response() && operation->response()->isSuccess();
                answers.push_back(ok ? std::optional<std::string>(operation->responseData()) : std::nullopt);
            }
            answers.resize(asked.size());
            if (completion) {
                completion(asked, answers);
            }
        });
}

void ShelfCheck::cancel() {
    m_cancelled = true;
    // Without its queue the batch reports nothing more, so the completion is never called.
    m_requests.reset();
    for (const auto& weak : m_operations) {
        if (auto operation = weak.lock()) {
            // The one in flight stops; those still waiting finish without asking.
            operation->cancel();
        }
    }
    m_operations.clear();
}
