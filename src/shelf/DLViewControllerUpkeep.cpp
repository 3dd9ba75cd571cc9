// The shelf's checks for new chapters: pull-to-refresh over the whole shelf, the background fetch's
// check, and the check of one book from its action sheet. All three ask the sources through
// ShelfCheck and hand what they find to the download engine's queue.
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/DebugLog.h"
#include "platform/foundation/Timer.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Application.h"
#include "shelf/DLViewController.h"
#include "sources/NetWork.h"

namespace {

constexpr const char* kNoBooksText = "暂无书籍!";
constexpr const char* kAllUnchangedText = "暂无更新哦";
constexpr const char* kParseErrorText = "数据解析错误，请稍后再试";

bool queueBusy() {
    AppState* app = AppState::current();
    return app && !app->downloads().empty();
}

void showBlockingMessage(kit::HUDKind kind, const std::string& text, double seconds) {
    kit::HUD::showMessage(kind, text, seconds, kit::HUDMask::Clear);
}

// What became of one book of a check.
enum class Decision { Unchanged, Update, WholeDownload };

// A book whose download never fetched a chapter is downloaded whole, whatever its catalogue says;
// any other book is updated when its catalogue lists more chapters than its row.
Decision decide(const BookModel& book, std::size_t chapters) {
    if (book.bookDownloadStatus == 0) {
        return Decision::WholeDownload;
    }
    const auto stored = DataController::getBookSubCount(book.bookPK);
    return static_cast<std::int64_t>(chapters) > stored ? Decision::Update : Decision::Unchanged;
}

}  // namespace

std::int32_t& DLViewController::notUpdatedCounter() {
    static std::int32_t counter = 0;
    return counter;
}

void DLViewController::checkVantrel() {
    if (isEditor) {
        return;
    }
    if (queueBusy()) {
        showBlockingMessage(kit::HUDKind::Info, kQueueBusyText, 1.0);
        return;
    }
    headerRereshing();
}

void DLViewController::headerRereshing() {
    auto endRefreshing = [this] {
        if (m_refresh) {
            m_refresh->endRefreshing();
        }
    };
    if (isEditor) {
        endRefreshing();
        return;
    }
    if (queueBusy()) {
        endRefreshing();
        showBlockingMessage(kit::HUDKind::Info, kQueueBusyText, 1.0);
        return;
    }
    const std::optional<DataController::BookList> shelf = DataController::getDataFromDL();
    if (!shelf || shelf->empty()) {
        endRefreshing();
        showBlockingMessage(kit::HUDKind::Text, kNoBooksText, 1.0);
        return;
    }
    kit::HUD::show(kCheckingText, kit::HUDMask::Clear);
    notUpdatedCounter() = 0;
    std::weak_ptr<DLViewController> weak = self();
    ShelfCheck::make()->run(booksList,
                            [weak](const ShelfCheck::Books& books, const ShelfCheck::Answers& answers) {
                                if (auto shelf = weak.lock()) {
                                    shelf->finishCheck(books, answers, CheckKind::Pull);
                                }
                            });
    endRefreshing();
    if (isViewLoaded()) {
        collectionView().reloadData();
    }
}

void DLViewController::finishCheck(const ShelfCheck::Books& books,
                                   const ShelfCheck::Answers& answers,
                                   CheckKind kind) {
    bool started = false;
    for (std::size_t i = 0; i < books.size(); ++i) {
        const std::shared_ptr<BookModel>& book = books[i];
        if (kind == CheckKind::SouGouOnly &&
            book->bookSource != static_cast<std::int64_t>(BookSource::SouGou)) {
            continue;
        }
        std::optional<ShelfCheck::ChapterList> chapters =
            ShelfCheck::chaptersFromAnswer(book->bookSource, answers[i].value_or(""));
        if (!chapters) {
            // The first service's answers are not read here: its books count as unchanged.
            ++notUpdatedCounter();
            continue;
        }
        const Decision decision = decide(*book, chapters->size());
        if (decision == Decision::Unchanged) {
            ++notUpdatedCounter();
            continue;
        }
        const ShelfCheck::Queueing queueing =
            ShelfCheck::queueBook(book, std::move(*chapters), decision == Decision::Update ? 1 : 0);
        started = started || queueing == ShelfCheck::Queueing::Started;
        if (kind == CheckKind::Pull && queueing == ShelfCheck::Queueing::Refused) {
            // Nothing will come of it: as good as unchanged.
            ++notUpdatedCounter();
        }
    }
    if (notUpdatedCounter() == static_cast<std::int32_t>(books.size())) {
        kit::HUD::showSuccess(kAllUnchangedText);
        if (m_refresh) {
            m_refresh->endRefreshing();
        }
        return;
    }
    // The engine's start takes the progress message away; when nothing started it (the books found
    // were queued already, or waited behind another), it must go here or it blocks the shelf.
    if (!started) {
        kit::HUD::dismiss();
    }
}

void DLViewController::updateVantrelForFetchWithCompletionHandler(ShelfCheck::FetchHandler handler) {
    std::optional<DataController::BookList> shelf = DataController::getDataFromDL();
    if (!shelf) {
        if (handler) {
            handler(ui::BackgroundFetchResult::Failed);
        }
        return;
    }
    booksList = std::move(*shelf);
    // No message, no refusal and no hold on the screen: the answers are read on the book records
    // alone, and the fetch hears exactly once how it went.
    ShelfCheck::make()->run(booksList, [handler](const ShelfCheck::Books& books,
                                                 const ShelfCheck::Answers& answers) {
        bool queued = false;
        for (std::size_t i = 0; i < books.size(); ++i) {
            const std::shared_ptr<BookModel>& book = books[i];
            if (!answers[i]) {
                continue;
            }
            std::optional<ShelfCheck::ChapterList> chapters =
                ShelfCheck::chaptersFromAnswer(book->bookSource, *answers[i]);
            // Never a whole download from here: only a longer catalogue than the row's counts.
            if (!chapters || static_cast<std::int64_t>(chapters->size()) <=
                                 DataController::getBookSubCount(book->bookPK)) {
                continue;
            }
            queued = ShelfCheck::queued(ShelfCheck::queueBook(book, std::move(*chapters), 1)) || queued;
        }
        if (handler) {
            handler(queued ? ui::BackgroundFetchResult::NewData : ui::BackgroundFetchResult::NoData);
        }
    });
}

void DLViewController::updateSingleBook() {
    askCatalogue(willDeleteBook, &DLViewController::finishSingleCheck);
}

void DLViewController::askCatalogue(const std::shared_ptr<BookModel>& book, CatalogueAnswer answered) {
    std::optional<net::HttpRequest> request = book ? ShelfCheck::catalogueRequest(*book) : std::nullopt;
    if (!request) {
        return;
    }
    std::weak_ptr<DLViewController> weak = self();
    // The book asked about is the one the answer goes to, whatever long press comes before it.
    getBookDetailTask = net::DataTask::make(
        std::move(*request),
        [weak, book, answered](const std::string& data, const std::optional<net::HttpResponse>&,
                               const std::optional<net::Error>& error) {
            if (auto shelf = weak.lock()) {
                ((*shelf).*answered)(book, data, error);
            } else {
                kit::HUD::dismiss();
            }
        });
    getBookDetailTask->resume();
    kit::HUD::show("加载中...", kit::HUDMask::None);
}

void DLViewController::finishSingleCheck(const std::shared_ptr<BookModel>& book,
                                         const std::string& data,
                                         const std::optional<net::Error>& error) {
    bool messageShown = false;
    std::weak_ptr<DLViewController> weak = self();
    auto notUpdateLater = [weak] {
        ns::performAfterDelay(0.5, [weak] {
            if (auto shelf = weak.lock()) {
                shelf->notUpdate();
            }
        });
    };
    if (error) {
        DebugLog("updateSingleBook Error: %@", error->description);
        if (!Common::checkNetworkType()) {
            kit::HUD::showError("请检查您的网络");
            messageShown = true;
        }
    } else if (std::optional<ShelfCheck::ChapterList> chapters =
                   ShelfCheck::chaptersFromAnswer(book->bookSource, data)) {
        if (chapters->empty()) {
            showBlockingMessage(kit::HUDKind::Error, kParseErrorText,
                                kit::HUD::displayDurationFor(kParseErrorText));
            messageShown = true;
        } else if (!NetWork::isQueued(*book)) {
            const Decision decision = decide(*book, chapters->size());
            if (decision == Decision::Unchanged) {
                notUpdateLater();
            } else {
                ShelfCheck::queueBook(book, std::move(*chapters), decision == Decision::Update ? 1 : 0);
            }
        }
    } else {
        // The first service's catalogue is not read by the check.
        notUpdateLater();
    }
    if (!messageShown) {
        kit::HUD::dismiss();
    }
    reloadShelf();
}

void DLViewController::notUpdate() {
    kit::HUD::showSuccess("已是最新");
}

void DLViewController::vantrelNotUpdate() {
    kit::HUD::showSuccess("全部为最新");
}

void DLViewController::updateVantrelInbookcase() {
    const std::optional<DataController::BookList> shelf = DataController::getDataFromDL();
    if (!shelf || shelf->empty()) {
        showBlockingMessage(kit::HUDKind::Text, kNoBooksText, 1.0);
        return;
    }
    kit::HUD::show(kCheckingText, kit::HUDMask::Clear);
    notUpdatedCounter() = 0;
    std::weak_ptr<DLViewController> weak = self();
    ShelfCheck::make()->run(
        booksList,
        [weak](const ShelfCheck::Books& books, const ShelfCheck::Answers& answers) {
            if (auto shelf = weak.lock()) {
                shelf->finishCheck(books, answers, CheckKind::SouGouOnly);
            }
        },
        ShelfCheck::Headers::None);
    if (isViewLoaded()) {
        collectionView().reloadData();
    }
}

void DLViewController::updateCollectionViewData(const ns::Notification&) {
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}
