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
    return source ? catalogueEntries(*source, std::string_view(body)) : std::nullopt;
}

bool ShelfCheck::queueUpdate(const std::shared_ptr<BookModel>& book, ChapterList chapters) {
    AppState* app = AppState::current();
    if (!app) {
        return false;
    }
    // An update writes into the book's folder; a row that names none is left alone rather than
    // letting the engine write chapter files into the library folder itself.
    const std::string folder = bookFolder(*book);
    if (folder.empty()) {
        return false;
    }
    if (app->downloads().containsKey(
            NetWork::downloadKey(book->bookName, book->BookAuthor, book->bookSource))) {
        return false;
    }
    book->bookDownloadLocalPath = folder;
    book->DownLoadInfoDic = ns::Value();
    book->arrayOfChapterDetail = std::move(chapters);
    book->downLoadType = 1;
    return NetWork::enqueueTask(book, DownloadQueue::KeyRule::RefuseQueued);
}

void ShelfCheck::updateVantrelForFetchWithCompletionHandler(FetchHandler handler) {
    m_handler = std::move(handler);
    if (!booksList) {
        booksList = std::make_shared<std::vector<std::shared_ptr<BookModel>>>();
    }
    const std::optional<DataController::BookList> shelf = DataController::getDataFromDL();
    if (!shelf) {
        if (auto answer = std::exchange(m_handler, nullptr)) {
            answer(ui::BackgroundFetchResult::Failed);
        }
        return;
    }
    *booksList = *shelf;

    std::vector<net::RequestOperation::Ptr> operations;
    std::vector<std::shared_ptr<BookModel>> books;
    for (const auto& book : *booksList) {
        std::optional<net::HttpRequest> request = catalogueRequest(*book);
        if (!request) {
            continue;
        }
        auto operation = net::RequestOperation::make(std::move(*request));
        // The answers are read once the whole batch is in; the blocks only have to exist.
        operation->setCompletionBlockWithSuccess([](net::RequestOperation&, const std::string&) {},
                                                 [](net::RequestOperation&, const net::Error&) {});
        operations.push_back(std::move(operation));
        books.push_back(book);
    }
    m_requests = std::make_unique<net::RequestOperationQueue>(ns::OperationQueue::mainQueue());
    m_requests->addBatch(
        operations, [](std::size_t, std::size_t) {},
        [self = shared_from_this(), books](const std::vector<net::RequestOperation::Ptr>& finished) {
            std::vector<std::optional<std::string>> answers;
            for (const auto& operation : finished) {
                const bool ok =
                    !operation->error() && operation->response() && operation->response()->isSuccess();
                answers.push_back(ok ? std::optional<std::string>(operation->responseData()) : std::nullopt);
            }
            self->finished(books, answers);
        });
}

void ShelfCheck::finished(const std::vector<std::shared_ptr<BookModel>>& books,
                          const std::vector<std::optional<std::string>>& answers) {
    bool queued = false;
    for (std::size_t i = 0; i < books.size() && i < answers.size(); ++i) {
        const auto& book = books[i];
        if (!answers[i]) {
            continue;
        }
        std::optional<ChapterList> chapters = chaptersFromAnswer(book->bookSource, *answers[i]);
        if (!chapters) {
            continue;
        }
        const auto stored = DataController::getBookSubCount(book->bookPK);
        if (static_cast<std::int64_t>(chapters->size()) <= stored) {
            continue;
        }
        queued = queueUpdate(book, std::move(*chapters)) || queued;
    }
    if (auto answer = std::exchange(m_handler, nullptr)) {
        answer(queued ? ui::BackgroundFetchResult::NewData : ui::BackgroundFetchResult::NoData);
    }
}
