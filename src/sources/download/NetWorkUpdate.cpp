// The update engine of the shared NetWork (new chapters of shelf books) and the announcement of the
// books it updated.
#include <numeric>

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/MutexLock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "sources/NetWork.h"
#include "sources/download/NetWorkDownloadEngine.h"

namespace download_engine {

namespace {

// Shows one local notification naming the updated books and sets the icon badge.
void announce(const std::vector<std::string>& names) {
    ui::Application& application = ui::Application::shared();
    ui::LocalNotification notification;
    notification.fireDate = ns::Date::now();
    notification.timeZone = ns::Date::localTimeZoneName();
    // The notification plays the default sound only when the update-sound setting is on.
    if (ns::UserDefaults::standard().boolForKey(settings_key::kUpdateSound)) {
        notification.soundName = ui::LocalNotificationDefaultSoundName;
    }
    std::string titles;
    for (const std::string& name : names) {
        titles += ns::format("《%@》", name);
    }
    // Each name is wrapped in 《》 after the count. For example, names {"A","B"} give "2本书有更新
    // 《A》《B》".
    notification.alertBody = ns::format("%zd本书有更新 %@", static_cast<std::int64_t>(names.size()), titles);
    application.scheduleLocalNotification(notification);

    // Permission for badge, sound and alert is asked for only on system version 8.0 and later.
    if (ns::DeviceProfile::current().systemVersionFloat() >= 8.0f) {
        application.registerUserNotificationSettings(
            ui::UserNotificationTypeBadge | ui::UserNotificationTypeSound | ui::UserNotificationTypeAlert);
    }
    // The badge is set to 1 whatever the number of books.
    application.setApplicationIconBadgeNumber(1);
}

}  // namespace

void finishUpdate(const std::shared_ptr<Run>& run) {
    ns::MutexLock guard(lock());
    // A stale run, meaning one that was deleted or superseded, writes nothing and does not hand on
    // to the next task.
    if (!isCurrent(*run)) {
        return;
    }
    const ChapterRequests& book = run->catalogue;
    const auto chapters = static_cast<std::int64_t>(book.count());
    const std::int64_t stored = run->firstChapter;

    // The new records go right after the first `stored` ones, so record k keeps naming file k.
    const bool indexWritten = run->writeback->settle() && run->folder.extendIndex(stored, run->indexText);
    if (indexWritten) {
        Common::addSkipBackupAttributeToItemAtURL(run->folder.indexPath());
    }
    // The counts follow the index, never lead it, and never go down: a catalogue that shrank leaves
    // the row as it was.
    if (indexWritten && stored <= chapters) {
        DataController::updateBookDownloadStatus(run->bookPK, chapters, static_cast<float>(ns::Date::now()));
        DataController::updateBookSubCount(run->bookPK, chapters);
        const std::int64_t isNew =
            DataController::getBookIsNew(book.bookName(), book.bookAuthor(), book.source());
        // A negative stored value, or one that already equals the chapter count, is left alone.
        // Otherwise it grows by the number of requests, so 3 with 2 requests becomes 5.
        if (isNew >= 0 && isNew != chapters) {
            DataController::updateBookIsNew(book.bookName(), book.bookAuthor(),
                                            isNew + static_cast<std::int64_t>(run->operations.size()),
                                            book.source());
        }
    }
    dropFinishedTask(*run);
    // The lock is released before posting, because nothing may be posted while it is held.
    // alertUpdateFinshed also takes the lock itself.
    guard.unlock();
    ns::NotificationCenter::defaultCenter().post(NetWork::kBookUpdateFinishedNotification,
                                                 ns::Value(book.bookName()));
    NetWork::createNetWork().alertUpdateFinshed(book.bookName());
    scheduleNextTaskStep(run->generation, RunKind::Update);
}

}  // namespace download_engine

using namespace download_engine;

void NetWork::updateAbook(const ns::Value& DownLoadInfoDic,
                          const std::string& downloadLocalPath,
                          std::int64_t bookPK,
                          const std::shared_ptr<BookModel>& Book) {
    hudDismiss();
    // The catalogue is built before the lock is taken, and it is empty when the task's info cannot
    // describe one.
    std::optional<ChapterRequests> catalogue = ChapterRequests::forTask(DownLoadInfoDic, Book);

    ns::MutexLock guard(lock());
    // Moving the generation on makes any earlier run stale, so that run's pending steps stop.
    const std::uint64_t generation = ++state().generation;
    holdIdleTimer();
    state().isCancelTask = false;
    if (!catalogue) {
        // A missing Book is abandoned under an empty name and author with source 0.
        abandonTask(Book, Book ? Book->bookName : std::string(), Book ? Book->BookAuthor : std::string(),
                    Book ? Book->bookSource : 0, generation, RunKind::Update);
        return;
    }
    auto run = std::make_shared<Run>(RunKind::Update, std::move(*catalogue), BookFolder(downloadLocalPath));
    run->generation = generation;
    run->bookPK = bookPK;
    run->task = Book;
    // Progress is posted every 2 chapters.
    run->progressStep = 2;
    // This first read of the stored count is used for progress. The chapter loop reads it again on
    // the global queue to find its first chapter.
    run->startCount = DataController::getBookDownloadStatus(bookPK);

    ns::dispatchGlobal([run] {
        run->firstChapter = DataController::getBookDownloadStatus(run->bookPK);
        // Without the stored count nothing can be placed; writing counts would record chapters
        // that were never fetched.
        if (run->startCount < 0 || run->firstChapter < 0) {
            ns::MutexLock stopGuard(lock());
            // The run is abandoned only if no delete or newer start came in meanwhile, so a
            // superseded run cannot remove the newer run's task.
            if (isCurrent(*run)) {
                const ChapterRequests& book = run->catalogue;
                abandonTask(run->task, book.bookName(), book.bookAuthor(), book.source(), run->generation,
                            RunKind::Update);
            }
            return;
        }
        run->folder.removeLeftovers();
        // chapterLoop must be called without lock(), and this block holds none.
        chapterLoop(run);
    });
}

void NetWork::alertUpdateFinshed(const std::optional<std::string>& bookName) {
    std::vector<std::string> names;
    {
        ns::MutexLock guard(lock());
        State& engine = state();
        // The list is made on first use, so a call with no name still starts collecting.
        if (!engine.updateBookArry) {
            engine.updateBookArry.emplace();
        }
        if (bookName) {
            engine.updateBookArry->push_back(*bookName);
        }
        AppState* app = AppState::current();
        // While the application's download list still has entries, the name is only kept. For
        // example, with two books queued, the first finish keeps "A", and the second finish
        // announces both "A" and "B" in one notification.
        if (app != nullptr && !app->downloads().empty()) {
            return;
        }
        names = std::move(*engine.updateBookArry);
        // Resetting the list makes the next round of updates start from an empty list.
        engine.updateBookArry.reset();
    }
    // Notifications and the badge belong to the main thread.
    ns::dispatchMain([names = std::move(names)] { announce(names); });
}
