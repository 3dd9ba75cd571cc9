/*
 * Carries out the detail screens' cache action. cache reads the book's shelf row: a book with no
 * row goes to newCache, and a shelved one gets a whole re-download, an update of its new chapters,
 * or a "no update" answer. Either path queues a BookModel that taskOf builds. newCache writes the
 * folder and cover first and then the row, and it removes the folder when the row insert fails.
 * The remaining helpers serve the screens directly: the cover fetch, the toast options, parsing of
 * request and finish notices, and the queued-task lookup.
 */
#include "detail/BookCaching.h"

#include "core/AppSession.h"
#include "core/BookModel.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/DebugLog.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Format.h"
#include "platform/kit/HUD.h"
#include "platform/net/SynchronousRequest.h"
#include "platform/ui/Lifetime.h"
#include "sources/NetWork.h"
#include "sources/download/BookFolder.h"

namespace {

// Fills in the fields every task shares; cache and newCache then add the row-specific ones, such
// as the key, the paths and the download type.
std::shared_ptr<BookModel> taskOf(const CacheBook& book) {
    auto task = std::make_shared<BookModel>();
    task->bookName = book.bookName;
    task->BookAuthor = book.author;
    task->bookSource = book.source;
    // The engine walks its own copy: the screen's list may change while it runs.
    task->arrayOfChapterDetail = book.chapters;
    task->souGouBookID = book.taskIds[0];
    task->souGouBookMD = book.taskIds[1];
    task->DownLoadInfoDic = book.downLoadInfoDic;
    return task;
}

// Only a HUD whose kind is Warning is dismissed; a text or error HUD on screen is left showing.
void dismissWarning() {
    auto shown = kit::HUD::current();
    if (shown && shown->kind == kit::HUDKind::Warning) {
        kit::HUD::dismiss();
    }
}

// False when there is no app state as well as when another view type is current.
bool readerInFront() {
    AppState* state = AppState::current();
    return state && state->session().currentviewType() == ViewType::Reader;
}

}  // namespace

std::size_t CacheBook::chapterCount() const {
    // Without chapter entries the count comes from the answer's data.group value; a book that has
    // entries never reads the dictionary.
    return chapters.empty() ? downLoadInfoDic["data"]["group"].count() : chapters.size();
}

gfx::ImagePtr BookCaching::coverFor(const gfx::ImagePtr& cover, const std::string& coverUrl) {
    if (cover) {
        return cover;
    }
    if (!coverUrl.empty()) {
        net::HttpRequest request(coverUrl);
        // The fetch holds the screen; a slow cover host must not hold it for the default minute.
        request.setTimeoutInterval(kCoverTimeout);
        // Blocks until the answer or the timeout arrives; an error, an empty body or data that is
        // no image all fall through to the placeholder.
        net::SynchronousResult result = net::sendSynchronousRequest(request);
        if (!result.error && !result.data.empty()) {
            if (auto image = gfx::Image::fromData(result.data)) {
                return image;
            }
        }
    }
    return gfx::Image::named("book_Cover");
}

std::optional<BookCaching::RequestedBook> BookCaching::requestedBook(const ns::Notification& notification) {
    // any_cast on a pointer gives nullptr when the object holds something other than ns::Value, so
    // a foreign object yields nothing instead of throwing.
    const auto* object = std::any_cast<ns::Value>(&notification.object);
    if (!object || !object->isArray() || object->count() < 2 || !object->elementAt(0).isString() ||
        !object->elementAt(1).isString()) {
        return std::nullopt;
    }
    RequestedBook book{object->elementAt(0).stringValue(), object->elementAt(1).stringValue()};
    DebugLog("%@ === %@", book.name, book.author);
    return book;
}

std::optional<std::string> BookCaching::finishedBook(const ns::Notification& notification) {
    const auto* object = std::any_cast<ns::Value>(&notification.object);
    if (!object) {
        return std::nullopt;
    }
    // An update notice carries the name as a string or a number; a download notice carries an
    // array whose first element is the name, and the author is dropped.
    if (notification.name == NetWork::kBookUpdateFinishedNotification) {
        if (!object->isString() && !object->isNumber()) {
            return std::nullopt;
        }
        return object->stringValue();
    }
    if (!object->isArray() || object->count() == 0) {
        return std::nullopt;
    }
    return object->elementAt(0).stringValue();
}

void BookCaching::observeFinishNotices(ui::Lifetime& scope,
                                       std::function<void(const std::optional<std::string>&)> onFinished) {
    for (const auto& [name, note] : {std::pair{NetWork::kBookDownloadFinishedNotification, "下载完成"},
                                     std::pair{NetWork::kBookUpdateFinishedNotification, "更新完成"}}) {
        // The message is copied into each closure so every observer keeps its own text after the
        // loop.
        scope.observe(name, [onFinished, note = note](const ns::Notification& notification) {
            AppState* state = AppState::current();
            // The message appears only while a detail screen is in front, but onFinished runs for
            // every notice.
            if (state && state->session().currentviewType() == ViewType::Detail) {
                kit::HUD::showMessage(kit::HUDKind::Text, note, 1, kit::HUDMask::Clear,
                                      kit::HUDPosition::Bottom);
            }
            onFinished(finishedBook(notification));
        });
    }
}

std::shared_ptr<BookModel> BookCaching::queuedTask(const std::string& name,
                                                   const std::string& author,
                                                   std::int64_t source) {
    AppState* state = AppState::current();
    // Without a queued key the database is never asked.
    if (!state || !state->downloads().containsKey(NetWork::downloadKey(name, author, source))) {
        return nullptr;
    }
    return DataController::queryDownLoadTask(name, author);
}

kit::ToastOptions BookCaching::options(const std::string& message) {
    kit::ToastOptions options;
    options.text = message;
    options.textAlignment = ui::TextAlignment::Left;
    options.image = gfx::Image::named("white_checkmark");
    options.notificationType = kit::ToastType::NavigationBar;
    options.presentationType = kit::ToastPresentationType::Push;
    options.underStatusBar = false;
    options.timeInterval = 0.5;
    options.animationInType = kit::ToastAnimationType::Linear;
    options.animationOutType = kit::ToastAnimationType::Linear;
    options.inDirection = kit::ToastDirection::Left;
    options.outDirection = kit::ToastDirection::Right;
    options.appearance = [] {};
    options.completion = [] {};
    return options;
}

CacheResult BookCaching::cache(const CacheBook& book, const Hooks& hooks) {
    CacheResult result;
    // Checked first, so a book whose catalogue has not arrived touches neither the database nor
    // the queue.
    if (book.chapterCount() == 0) {
        kit::HUD::showWarning(kWaitForChapters);
        result.outcome = CacheOutcome::NoChapters;
        return result;
    }
    AppState* state = AppState::current();
    if (!state) {
        result.outcome = CacheOutcome::DatabaseError;
        return result;
    }
    const std::int64_t pk = DataController::haveDL(book.bookName, book.author, book.source);
    // No row for this name, author and source means a new cache; an error HUD from a failed one
    // stays, since dismissWarning removes only warnings.
    if (pk <= 0) {
        result = newCache(book, hooks);
        dismissWarning();
        return result;
    }
    result.bookPK = pk;
    const std::int64_t fetched = DataController::getBookDownloadStatus(pk);
    const std::optional<std::string> stored = DataController::getBookDownloadLocalPath(pk);
    // A negative status, or a local path that is missing or empty, leaves no row to download into.
    if (fetched < 0 || !stored || stored->empty()) {
        kit::HUD::showError("数据库错误");
        result.outcome = CacheOutcome::DatabaseError;
        return result;
    }
    auto task = taskOf(book);
    task->bookPK = pk;
    task->bookDownloadLocalPath = *stored;
    // A re-download of a shelf book whose catalogue has shrunk below the chapters stored.
    bool again = false;
    if (fetched == 0) {
        // Nothing fetched yet: the whole book again, into its folder.
        if (readerInFront()) {
            // The toast names the opener's title and is shown before the enqueue below runs.
            kit::Toast::show(options(ns::format("%@开始下载", book.openerName)));
        }
        task->downLoadType = 0;
    } else {
        const std::int64_t storedCount = DataController::getBookSubCount(pk);
        if (storedCount < 0) {
            kit::HUD::showError("数据库错误");
            result.outcome = CacheOutcome::DatabaseError;
            return result;
        }
        const std::size_t listed = book.chapterCount();
        const auto stored = static_cast<std::size_t>(storedCount);
        // Worked example with 100 chapters stored: a catalogue of 120 queues an update (type 1),
        // and 90 with wholeAgainWhenShrunk queues a whole re-download (type 0). A catalogue of 90
        // without that flag, or of exactly 100 either way, gives NoUpdate.
        again = listed < stored && book.wholeAgainWhenShrunk;
        if (!again && listed <= stored) {
            kit::HUD::showMessage(kit::HUDKind::Text, kNoUpdate, 1, kit::HUDMask::Clear);
            result.outcome = CacheOutcome::NoUpdate;
            return result;
        }
        task->downLoadType = again ? 0 : 1;
    }
    // RefuseQueued turns a second request for the same key into false, which is reported as
    // AlreadyQueued while bookPK keeps the row.
    const bool queued = NetWork::enqueueTask(task, DownloadQueue::KeyRule::RefuseQueued);
    result.outcome = queued ? CacheOutcome::Queued : CacheOutcome::AlreadyQueued;
    if (again) {
        if (!queued) {
            // A refused re-download leaves the warning shown as it is.
            return result;
        }
        // Told only when the request came from the reading screen; the screen itself says
        // nothing for a queued re-download.
        if (readerInFront()) {
            kit::Toast::show(options(kStarted));
        }
    }
    // A warning is cleared for first downloads and updates, whether they were queued or refused,
    // and for a re-download that was queued.
    dismissWarning();
    return result;
}

CacheResult BookCaching::newCache(const CacheBook& book, const Hooks& hooks) {
    CacheResult result;
    AppState* state = AppState::current();
    const std::string key = NetWork::downloadKey(book.bookName, book.author, book.source);
    // Checked before busy, so when another screen has queued the book the button keeps its look
    // and nothing is written.
    if (state->downloads().containsKey(key)) {
        result.outcome = CacheOutcome::AlreadyQueued;
        return result;
    }
    if (hooks.busy) {
        hooks.busy();
    }
    // Captures result by reference and returns a copy of it, so each failure path is a single
    // return fail().
    auto fail = [&] {
        if (hooks.restore) {
            hooks.restore();
        }
        kit::HUD::showError(kFailed);
        result.outcome = CacheOutcome::Failed;
        return result;
    };

    const gfx::ImagePtr cover = coverFor(book.cover, book.coverUrl);
    const double now = ns::Date::now();
    // A folder and a cover of their own, whatever other book of the title was shelved this second.
    const std::optional<BookFolder::Shelved> shelved = BookFolder::create(book.bookName, now, cover);
    if (!shelved) {
        return fail();
    }
    // Kept so that a failed row insert can remove the folder that was just made.
    const BookFolder folder = BookFolder::atRelativePath(shelved->relativePath);
    auto task = taskOf(book);
    task->bookDownloadWebPath = book.catalogueUrl;
    task->bookStatus = book.status;
    task->bookSummary = book.summary;
    task->bookCoverLocalPath = shelved->coverFileName;
    task->bookDownloadLocalPath = shelved->relativePath;
    task->bookDownloadStatus = 0;
    task->bookDownloadProgress = 0;
    task->bookSubCount = static_cast<std::int64_t>(book.chapterCount());
    task->bookUpdateTime = static_cast<float>(now);
    // addDL gives the new row's key; zero or less means the insert failed.
    task->bookPK = DataController::addDL(*task);
    if (task->bookPK <= 0) {
        folder.remove();
        return fail();
    }
    // From here on the book is on the shelf, so bookPK and shelvedNow are set even when the
    // enqueue below is refused.
    result.bookPK = task->bookPK;
    result.shelvedNow = true;
    task->downLoadType = 0;
    if (!NetWork::enqueueTask(task, DownloadQueue::KeyRule::RefuseQueued)) {
        // Another screen queued the book in between; its task fills this very row's book.
        result.outcome = CacheOutcome::AlreadyQueued;
        return result;
    }
    // The start toast is shown only for a new cache that was queued, whichever screen is in front.
    kit::Toast::show(options(kStarted));
    result.outcome = CacheOutcome::Queued;
    return result;
}
