/*
 * Checks the shelf's books for new chapters during a background fetch.
 * updateVantrelForFetchWithCompletionHandler reads the shelf, builds one catalogue request per
 * book and sends them all as a single batch. Once the whole batch is in, finished parses each
 * answer by the book's source. Each book whose catalogue lists more chapters than are stored is
 * passed to queueUpdate, which appends it to the delegate's download lists and starts the update
 * engine when the task list was empty. The stored handler is answered at most once: Failed when
 * the shelf cannot be read, NewData when a book was queued, NoData otherwise.
 */
#include "app/ShelfCheck.h"

#include <algorithm>
#include <mutex>

#include "app/AppDelegate.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/RequestOperation.h"
#include "platform/net/RequestOperationQueue.h"
#include "platform/net/RequestSerializer.h"
#include "platform/net/TextEncoding.h"
#include "sources/ChapterModel.h"
#include "sources/LeiDianChapterModel.h"
#include "sources/NetWork.h"
#include "sources/YiSouChapterModel.h"
#include "sources/ZhuiShuChapterModel.h"

namespace {

constexpr const char* kBuiltInBookPath = "neizhiBooks";

template <class Model>
ShelfCheck::ChapterList chapterList(const ns::Value& list) {
    ShelfCheck::ChapterList chapters;
    for (const auto& entry : list.elements()) {
        chapters.push_back(std::make_shared<Model>(entry));
    }
    return chapters;
}

// The book folder as an absolute path, from the shelf row (or the record when the row has none).
std::string bookFolder(const BookModel& book) {
    // The shelf row's path wins; the record's own path is used only when the row gives none or an
    // empty one.
    std::string relative = DataController::getBookDownloadLocalPath(book.bookPK).value_or("");
    if (relative.empty()) {
        relative = book.bookDownloadLocalPath;
    }
    // An empty path stays empty so that queueUpdate can refuse the book; any other path is made
    // absolute by Common::saveBookPath.
    return relative.empty() ? std::string() : Common::saveBookPath(relative);
}

void startUpdateEngine(const std::shared_ptr<BookModel>& book, const std::string& folder) {
    NetWork::createNetWork().updateAbook(ns::Value(), folder, book->bookPK, book);
}

}  // namespace

ShelfCheck::ShelfCheck() = default;

ShelfCheck::~ShelfCheck() = default;

std::optional<net::HttpRequest> ShelfCheck::catalogueRequest(const BookModel& book) {
    // Built-in books have no online catalogue: they get no request and so never enter the batch.
    if (book.bookDownloadWebPath == kBuiltInBookPath) {
        return std::nullopt;
    }
    // Sources 5 and 3 send their own User-Agent, source 6 a LeiDian header set, and every other
    // source a plain GET.
    switch (book.bookSource) {
        case 5: {
            net::RequestSerializer serializer;
            serializer.setValue(Common::getZhuiShuUserAgemt(), "User-Agent");
            return serializer.requestWithMethod("GET", book.bookDownloadWebPath);
        }
        case 3: {
            net::RequestSerializer serializer;
            serializer.setValue(Common::getSougouUserAgemt(), "User-Agent");
            return serializer.requestWithMethod("GET", book.bookDownloadWebPath);
        }
        case 6:
            return NetWork::requestWithHeaderSet(book.bookDownloadWebPath,
                                                 NetWork::HeaderSet::LeiDianLowerCase);
        default:
            return net::RequestSerializer().requestWithMethod("GET", book.bookDownloadWebPath);
    }
}

std::optional<ShelfCheck::ChapterList> ShelfCheck::chaptersFromAnswer(std::int64_t bookSource,
                                                                      const std::string& body) {
    std::optional<ns::Value> answer;
    // Only sources 3 to 6 are parsed; any other source still got a request, but its answer yields
    // nothing and finished skips the book.
    if (bookSource == 3) {
        // The SouGou catalogue comes in GB18030.
        if (auto text = net::decodeText(body, net::TextEncoding::GB18030)) {
            answer = ns::parseJson(*text);
        }
    } else if (bookSource == 4 || bookSource == 5 || bookSource == 6) {
        answer = ns::parseJson(body);
    }
    if (!answer) {
        return std::nullopt;
    }
    // Each source keeps its chapter array under its own path; for example, source 5 keeps it under
    // mixToc.chapters.
    switch (bookSource) {
        case 3:
            return chapterList<ChapterModel>((*answer)["chapter"]);
        case 4:
            return chapterList<YiSouChapterModel>((*answer)["items"]);
        case 5:
            return chapterList<ZhuiShuChapterModel>((*answer)["mixToc"]["chapters"]);
        case 6:
            return chapterList<LeiDianChapterModel>((*answer)["data"]["chapters"]);
        default:
            return std::nullopt;
    }
}

bool ShelfCheck::queueUpdate(const std::shared_ptr<BookModel>& book, ChapterList chapters) {
    AppDelegate* delegate = AppDelegate::shared();
    if (!delegate) {
        return false;
    }
    // An update writes into the book's folder; a row that names none is left alone rather than
    // letting the engine write chapter files into the library folder itself.
    const std::string folder = bookFolder(*book);
    if (folder.empty()) {
        return false;
    }
    // If the same name, author and source are already listed, an update for the book is pending or
    // running, so it is not queued twice and false is returned.
    const std::string key = NetWork::downloadKey(book->bookName, book->BookAuthor, book->bookSource);
    bool start = false;
    {
        // The lock guards both downloadList and downloadTaskList, which are read and written
        // together here.
        std::lock_guard lock(delegate->listsLock());
        auto& keys = delegate->downloadList;
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            return false;
        }
        keys.push_back(key);
        book->DownLoadInfoDic = ns::Value();
        book->arrayOfChapterDetail = std::move(chapters);
        book->downLoadType = 1;
        // Computed before the push, so the engine is started only for a book that lands in an
        // empty task list.
        start = delegate->downloadTaskList.empty();
        delegate->downloadTaskList.push_back(book);
    }
    if (start) {
        startUpdateEngine(book, folder);
    }
    return true;
}

void ShelfCheck::updateVantrelForFetchWithCompletionHandler(FetchHandler handler) {
    m_handler = std::move(handler);
    if (!booksList) {
        booksList = std::make_shared<std::vector<std::shared_ptr<BookModel>>>();
    }
    const std::optional<DataController::BookList> shelf = DataController::getDataFromDL();
    if (!shelf) {
        // The handler is taken out before it is called, so it can never be answered twice.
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
                // An error, a missing response or a non-success status all count as no answer, and
                // the book is skipped just as after a failed parse.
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
    // Bounded by both sizes, so a batch with fewer answers than books never reads past the end.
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
        // For example, with 120 chapters stored, a catalogue listing 125 queues the book, while
        // one listing 120 or fewer skips it.
        if (static_cast<std::int64_t>(chapters->size()) <= stored) {
            continue;
        }
        // queueUpdate runs first, so every book is tried even after one has been queued; with the
        // operands swapped, the short-circuit would skip the rest.
        queued = queueUpdate(book, std::move(*chapters)) || queued;
    }
    // NewData only when at least one book reached the download list.
    if (auto answer = std::exchange(m_handler, nullptr)) {
        answer(queued ? ui::BackgroundFetchResult::NewData : ui::BackgroundFetchResult::NoData);
    }
}
