/*
 * Keeps the shelf's books current: it checks catalogues for new chapters, downloads a book again
 * after a catalogue error, and resumes downloads that never fetched a chapter. A batch check
 * (pull, control, SouGou-only) goes startBatch → ShelfCheck::run → finishCheck, which decides per
 * book and queues through ShelfCheck::queueBook. A background fetch runs its own check without
 * messages. A single book goes askCatalogue → askForBook → a member answer (finishBookCheck,
 * finishDownloadAgain or resumeAnswered) with the book captured. Shared state: the static
 * not-updated counter, the shelf's booksList and willDeleteBook, and m_alert, whose tag says which
 * question is pending.
 */
#include "shelf/ShelfUpkeep.h"

#include <utility>

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/DebugLog.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/kit/HUD.h"
#include "platform/net/RequestSerializer.h"
#include "platform/ui/Application.h"
#include "reader/screen/LookChapterViewController.h"
#include "shelf/DLViewController.h"
#include "sources/NetWork.h"

namespace {

constexpr const char* kNoBooksText = "暂无书籍!";
constexpr const char* kAllUnchangedText = "暂无更新哦";
constexpr const char* kParseErrorText = "数据解析错误，请稍后再试";
constexpr const char* kAlreadyQueuedText = "本书已在下载中.";
// Alert tags name m_alert's question; alertAnswered sets the tag to 0 after a book error is
// answered, which lets askSourceChange ask again.
constexpr int kBookErrorAlert = 1;
constexpr int kSourceChangeAlert = 2;

// With no app state the queue counts as idle; only a non-empty download list refuses a check.
bool queueBusy() {
    AppState* app = AppState::current();
    return app && !app->downloads().empty();
}

// Shows `text` for `seconds` with the Clear mask; the refusals and parse errors below use it.
void showBlockingMessage(kit::HUDKind kind, const std::string& text, double seconds) {
    kit::HUD::showMessage(kind, text, seconds, kit::HUDMask::Clear);
}

// What became of one book of a check.
enum class Decision { Unchanged, Update, WholeDownload };

// A book whose download never fetched a chapter is downloaded whole, whatever its catalogue says;
// any other book is updated when its catalogue lists more chapters than its row.
Decision decide(const BookModel& book, std::size_t chapters) {
    // Status 0 means nothing was fetched, so the catalogue size is not even compared: a
    // 120-chapter catalogue still gives WholeDownload.
    if (book.bookDownloadStatus == 0) {
        return Decision::WholeDownload;
    }
    // Compared as signed 64-bit: with 120 stored chapters, 130 gives Update, while 120 or 100 give
    // Unchanged, so a shorter catalogue never starts anything.
    const auto stored = DataController::getBookSubCount(book.bookPK);
    return static_cast<std::int64_t>(chapters) > stored ? Decision::Update : Decision::Unchanged;
}

}  // namespace

// A function-local static, so one counter is shared across every batch; startBatch zeroes it and
// finishCheck counts unchanged books against the batch size.
std::int32_t& ShelfUpkeep::notUpdatedCounter() {
    static std::int32_t counter = 0;
    return counter;
}

// Both observers live in the screen's lifetime, so they stop when the screen goes, and run on the
// posting queue.
void ShelfUpkeep::observeNotifications() {
    ui::Lifetime& lifetime = m_shelf.lifetime();
    lifetime.observe(
        LookChapterViewController::kBookErrorNotification,
        [this](const ns::Notification& notification) { bookError(notification); },
        ns::NotificationCenter::Queue::Posting);
    // Nothing posts it.
    lifetime.observe(
        "comeBackDLViewController",
        [](const ns::Notification&) {
            ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
        },
        ns::NotificationCenter::Queue::Posting);
}

void ShelfUpkeep::endRefreshing() {
    // The refresh header may be absent; ending is skipped then.
    if (const auto& refresh = m_shelf.refreshHeader()) {
        refresh->endRefreshing();
    }
}

// ----- The checks for new chapters -------------------------------------------------------------------

void ShelfUpkeep::checkFromControl() {
    // Edit mode refuses silently and a busy queue refuses with a message; checkShelf then runs the
    // same tests before starting.
    if (m_shelf.editMode().isOn()) {
        return;
    }
    if (queueBusy()) {
        showBlockingMessage(kit::HUDKind::Info, kQueueBusyText, 1.0);
        return;
    }
    checkShelf();
}

// Each refusal ends the pull-to-refresh spinner first so it does not keep spinning.
void ShelfUpkeep::checkShelf() {
    if (m_shelf.editMode().isOn()) {
        endRefreshing();
        return;
    }
    if (queueBusy()) {
        endRefreshing();
        showBlockingMessage(kit::HUDKind::Info, kQueueBusyText, 1.0);
        return;
    }
    // On failure startBatch has already ended the spinner (Pull) and said there are no books.
    if (!startBatch(CheckKind::Pull)) {
        return;
    }
    // The spinner ends once the batch starts, not when the answers come; the progress message
    // stands for it meanwhile.
    endRefreshing();
    // Reloading only a loaded view avoids loading the view just to reload it.
    if (m_shelf.isViewLoaded()) {
        m_shelf.collectionView().reloadData();
    }
}

bool ShelfUpkeep::startBatch(CheckKind kind) {
    const std::optional<DataController::BookList> shelf = DataController::getDataFromDL();
    // An unreadable stored shelf and an empty one are both reported as "暂无书籍!".
    if (!shelf || shelf->empty()) {
        if (kind == CheckKind::Pull) {
            endRefreshing();
        }
        showBlockingMessage(kit::HUDKind::Text, kNoBooksText, 1.0);
        return false;
    }
    kit::HUD::show(kCheckingText, kit::HUDMask::Clear);
    // Zeroed before the run so finishCheck counts only this batch's books.
    notUpdatedCounter() = 0;
    // A shelf that goes mid-check stops asking: the batch is held in the screen's lifetime.
    const std::shared_ptr<ShelfCheck> check = m_shelf.lifetime().hold(ShelfCheck::make());
    // The completion is bound to the screen's lifetime, so finishCheck is not reached once the
    // screen is gone.
    check->run(m_shelf.booksList,
               m_shelf.lifetime().bind(
                   [this, kind](const ShelfCheck::Books& books, const ShelfCheck::Answers& answers) {
                       finishCheck(books, answers, kind);
                   }),
               kind == CheckKind::Pull ? ShelfCheck::Headers::BySource : ShelfCheck::Headers::None);
    return true;
}

void ShelfUpkeep::finishCheck(const ShelfCheck::Books& books,
                              const ShelfCheck::Answers& answers,
                              CheckKind kind) {
    bool started = false;
    // answers[i] is the answer for books[i]; a missing answer reaches chaptersFromAnswer as an
    // empty string.
    for (std::size_t i = 0; i < books.size(); ++i) {
        const std::shared_ptr<BookModel>& book = books[i];
        // Books of other sources are skipped in a SouGou-only batch and are not counted as
        // unchanged.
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
        // Set once any book's queueing starts the engine.
        started = started || queueing == ShelfCheck::Queueing::Started;
        // A refused book counts as unchanged only in a pull.
        if (kind == CheckKind::Pull && queueing == ShelfCheck::Queueing::Refused) {
            // Nothing will come of it: as good as unchanged.
            ++notUpdatedCounter();
        }
    }
    // Example: 5 books, 3 unchanged and 2 queued gives 3 ≠ 5, so no message; all 5 unchanged gives
    // "暂无更新哦" and the spinner ends.
    if (notUpdatedCounter() == static_cast<std::int32_t>(books.size())) {
        kit::HUD::showSuccess(kAllUnchangedText);
        endRefreshing();
        return;
    }
    // The engine's start takes the progress message away; when nothing started it (the books found
    // were queued already, or waited behind another), it must go here or it blocks the shelf.
    if (!started) {
        kit::HUD::dismiss();
    }
}

void ShelfUpkeep::checkInBackground(ShelfCheck::FetchHandler handler) {
    std::optional<DataController::BookList> shelf = DataController::getDataFromDL();
    // An unreadable shelf fails the fetch at once, before any request.
    if (!shelf) {
        if (handler) {
            handler(ui::BackgroundFetchResult::Failed);
        }
        return;
    }
    // Stored on the screen before the run, since the check reads booksList.
    m_shelf.booksList = std::move(*shelf);
    // No message, no refusal and no hold on the screen: the answers are read on the book records
    // alone, and the fetch hears exactly once how it went.
    ShelfCheck::make()->run(
        m_shelf.booksList, [handler](const ShelfCheck::Books& books, const ShelfCheck::Answers& answers) {
            bool queued = false;
            for (std::size_t i = 0; i < books.size(); ++i) {
                const std::shared_ptr<BookModel>& book = books[i];
                // Books with no answer are passed over, unlike finishCheck, which reads them as
                // "".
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
                // queueBook is called before `|| queued`, so it still runs for every book after
                // one has been queued; the other order would short-circuit and skip the rest.
                queued = ShelfCheck::queued(ShelfCheck::queueBook(book, std::move(*chapters), 1)) || queued;
            }
            // The handler hears NewData when at least one book was queued, otherwise NoData.
            if (handler) {
                handler(queued ? ui::BackgroundFetchResult::NewData : ui::BackgroundFetchResult::NoData);
            }
        });
}

void ShelfUpkeep::checkSouGouBooks() {
    // The shelf reloads only when the batch actually started.
    if (startBatch(CheckKind::SouGouOnly) && m_shelf.isViewLoaded()) {
        m_shelf.collectionView().reloadData();
    }
}

void ShelfUpkeep::checkBook(const std::shared_ptr<BookModel>& book) {
    askCatalogue(book, &ShelfUpkeep::finishBookCheck);
}

void ShelfUpkeep::askForBook(net::HttpRequest request,
                             const std::shared_ptr<BookModel>& book,
                             CatalogueAnswer answered) {
    // The book asked about is the one the answer goes to, whatever the shelf shows when it comes.
    auto answer = m_shelf.lifetime().bind(
        [this, book, answered](const std::string& data, const std::optional<net::Error>& error) {
            (this->*answered)(book, data, error);
            // This callback always returns true, so a false result can only come from the lifetime
            // binding when it did not run the member.
            return true;
        });
    auto task = net::DataTask::make(std::move(request),
                                    [answer](const std::string& data, const std::optional<net::HttpResponse>&,
                                             const std::optional<net::Error>& error) mutable {
                                        if (!answer(data, error)) {
                                            // The answer was not delivered, so the loading message
                                            // is dismissed here rather than left on screen.
                                            kit::HUD::dismiss();
                                        }
                                    });
    // The task is held in the screen's lifetime before it is resumed.
    m_shelf.lifetime().hold(std::move(task))->resume();
}

void ShelfUpkeep::askCatalogue(const std::shared_ptr<BookModel>& book, CatalogueAnswer answered) {
    // A null book, or one without a catalogue request, does nothing and shows no message.
    std::optional<net::HttpRequest> request = book ? ShelfCheck::catalogueRequest(*book) : std::nullopt;
    if (!request) {
        return;
    }
    askForBook(std::move(*request), book, answered);
    kit::HUD::show("加载中...", kit::HUDMask::None);
}

void ShelfUpkeep::finishBookCheck(const std::shared_ptr<BookModel>& book,
                                  const std::string& data,
                                  const std::optional<net::Error>& error) {
    bool messageShown = false;
    // The "已是最新" success comes 0.5 s later, after the dismiss below, so that dismiss does not take
    // it away; it too is bound to the screen's lifetime.
    auto notUpdateLater = [this] {
        m_shelf.lifetime().after(0.5, [] { kit::HUD::showSuccess("已是最新"); });
    };
    if (error) {
        DebugLog("updateSingleBook Error: %@", error->description);
        // Only a failed network check gets a message; other errors just dismiss the loading
        // message.
        if (!Common::checkNetworkType()) {
            kit::HUD::showError("请检查您的网络");
            messageShown = true;
        }
    } else if (std::optional<ShelfCheck::ChapterList> chapters =
                   ShelfCheck::chaptersFromAnswer(book->bookSource, data)) {
        // A parsed but empty catalogue counts as a parse error.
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
    // The shelf is read again after every answer, whatever the outcome.
    m_shelf.reloadShelf();
}

// ----- Downloading a book again ----------------------------------------------------------------------

void ShelfUpkeep::bookError(const ns::Notification& notification) {
    // An unreadable shelf becomes an empty list, so no book is found below.
    m_shelf.booksList = DataController::getDataFromDL().value_or(DataController::BookList{});
    const ns::Value* object = notification.objectAs<ns::Value>();
    const std::string name = object ? (*object)["bookName"].stringValue() : std::string();
    const std::string author = object ? (*object)["bookAuthor"].stringValue() : std::string();
    // Name and author: two books of one name by different authors are two books.
    std::shared_ptr<BookModel> found;
    // With several matches the last one in the list wins.
    for (const auto& book : m_shelf.booksList) {
        if (book->bookName == name && book->BookAuthor == author) {
            found = book;
        }
    }
    // Set even to null so an earlier pick is not acted on; willDeleteBook is shared with the edit
    // mode's sheet.
    m_shelf.willDeleteBook = found;
    if (!found) {
        // Nothing on the shelf to download again: asking would act on no book, or on another.
        return;
    }
    showAlert("错误", "书籍目录出错建议您重新下载本书，是否重新下载", "取消", "重新下载", kBookErrorAlert);
}

void ShelfUpkeep::showAlert(const std::string& title,
                            const std::string& message,
                            const std::string& cancel,
                            const std::string& other,
                            int tag) {
    // The shelf screen is the delegate, and its answers come back to alertAnswered; only one alert
    // is tracked, and a new one replaces it.
    m_alert = std::make_shared<ui::AlertView>(title, message,
                                              std::static_pointer_cast<ui::AlertViewDelegate>(m_shelf.self()),
                                              cancel, std::vector<std::string>{other});
    m_alert->setTag(tag);
    m_alert->show();
}

void ShelfUpkeep::alertAnswered(ui::AlertView& alert, int buttonIndex) {
    // Answers to another alert, or to the source-change question, are ignored here.
    if (&alert != m_alert.get() || alert.tag() != kBookErrorAlert) {
        return;
    }
    alert.setTag(0);
    // Index 1 is the one other button, "重新下载"; any other answer clears the picked book.
    if (buttonIndex == 1) {
        downloadAgain(m_shelf.willDeleteBook);
    } else {
        m_shelf.willDeleteBook = nullptr;
    }
}

void ShelfUpkeep::askSourceChange() {
    // No question is stacked on a pending one whose tag is still set.
    if (m_alert && m_alert->tag() != 0) {
        return;
    }
    showAlert("提醒", "发现该书来源变化是否需要重新下载!", "否", "是", kSourceChangeAlert);
}

void ShelfUpkeep::downloadAgain(const std::shared_ptr<BookModel>& book) {
    // A null book, as left by a declined or unmatched error, is ignored.
    if (!book) {
        return;
    }
    // A queued or running book is left as it is: resetting its row under the engine would make its
    // update append the whole catalogue to the index again.
    if (NetWork::isQueued(*book)) {
        kit::HUD::showInfo(kAlreadyQueuedText);
        return;
    }
    askCatalogue(book, &ShelfUpkeep::finishDownloadAgain);
}

void ShelfUpkeep::finishDownloadAgain(const std::shared_ptr<BookModel>& book,
                                      const std::string& data,
                                      const std::optional<net::Error>& error) {
    bool messageShown = false;
    std::optional<ShelfCheck::ChapterList> chapters;
    ns::Value detail;
    bool readable = false;
    // An answer is readable in two ways: a catalogue the check can parse that is not empty, or,
    // for the first service, a JSON dictionary with at least one entry.
    if (error) {
        DebugLog("againDownload Error: %@", error->description);
        if (!Common::checkNetworkType()) {
            kit::HUD::showError("请检查您的网络");
            messageShown = true;
        }
    } else if ((chapters = ShelfCheck::chaptersFromAnswer(book->bookSource, data))) {
        readable = !chapters->empty();
    } else {
        // The first service: its detail answer is what the engine downloads from.
        std::optional<ns::Value> parsed = ns::parseJson(data);
        readable = parsed && parsed->isDictionary() && parsed->count() > 0;
        if (readable) {
            detail = std::move(*parsed);
        }
    }
    // A network error has already had its own message, so only a readable-free answer without an
    // error is a parse error.
    if (!error && !readable) {
        kit::HUD::showMessage(kit::HUDKind::Error, kParseErrorText,
                              kit::HUD::displayDurationFor(kParseErrorText), kit::HUDMask::Clear);
        messageShown = true;
    } else if (readable && NetWork::isQueued(*book)) {
        // Queued while the catalogue was on its way.
        kit::HUD::showInfo(kAlreadyQueuedText);
        messageShown = true;
    } else if (readable) {
        // The stored row, its new mark and the in-memory record are reset to status 0, so the book
        // is downloaded whole.
        DataController::updateBookDownloadStatus(book->bookPK, 0, static_cast<float>(ns::Date::now()));
        DataController::updateBookIsNew(book->bookName, book->BookAuthor, 0, book->bookSource);
        book->bookDownloadStatus = 0;
        // The shelf is read again before queueing so booksList shows the reset row.
        m_shelf.booksList = DataController::getDataFromDL().value_or(DataController::BookList{});
        // Here chapters is empty for the first service and detail is empty for the others; 0 asks
        // for a whole download.
        ShelfCheck::queueBook(book, chapters, 0, detail);
    }
    if (!messageShown) {
        kit::HUD::dismiss();
    }
    if (m_shelf.isViewLoaded()) {
        m_shelf.collectionView().reloadData();
    }
}

// ----- Resuming a download that never fetched a chapter ----------------------------------------------

void ShelfUpkeep::resumeDownload(const std::shared_ptr<BookModel>& book) {
    DebugLog("图书未下载，开始下载");
    // A queued book is refused before any request, so the engine's entry is not doubled.
    if (NetWork::isQueued(*book)) {
        kit::HUD::showInfo(kAlreadyQueuedText);
        return;
    }
    kit::HUD::show("正在恢复下载，请稍后", kit::HUDMask::Clear);
    // The book's download page is asked again, not its catalogue.
    askForBook(net::RequestSerializer().requestWithMethod("GET", book->bookDownloadWebPath), book,
               &ShelfUpkeep::resumeAnswered);
}

void ShelfUpkeep::resumeAnswered(const std::shared_ptr<BookModel>& book,
                                 const std::string& data,
                                 const std::optional<net::Error>& error) {
    bool messageShown = false;
    // An unknown source, or one whose downloads the shelf does not resume, gets "书籍错误，请删除重新下载!".
    const SourceInfo* source = sourceInfo(book->bookSource);
    if (error) {
        // A failed request is only logged; the progress message is dismissed below.
        DebugLog("getComicItemsTask Error: %@", error->description);
    } else if (!source || !source->shelfResumesDownload) {
        kit::HUD::showInfo("书籍错误，请删除重新下载!");
        messageShown = true;
    } else {
        std::optional<ChapterList> entries = catalogueEntries(*source, std::string_view(data));
        if (entries && !entries->empty()) {
            // The stored local folder replaces the record's only when it is not empty.
            const std::string folder = DataController::getBookDownloadLocalPath(book->bookPK).value_or("");
            if (!folder.empty()) {
                book->bookDownloadLocalPath = folder;
            }
            // The record is reset to a plain chapter download from the parsed entries and added to
            // the engine with AddAlways.
            book->DownLoadInfoDic = ns::Value();
            book->arrayOfChapterDetail = std::move(*entries);
            book->downLoadType = 0;
            NetWork::enqueueTask(book, DownloadQueue::KeyRule::AddAlways);
        } else {
            kit::HUD::showMessage(kit::HUDKind::Error, kParseErrorText,
                                  kit::HUD::displayDurationFor(kParseErrorText), kit::HUDMask::None);
            messageShown = true;
        }
    }
    if (!messageShown) {
        kit::HUD::dismiss();
    }
    m_shelf.collectionView().reloadData();
}
