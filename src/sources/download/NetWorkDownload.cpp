// The download queue and the whole-book engine of the shared NetWork, with the state and the steps
// that the update engine shares (chapter loop, batch, next-task step, delete handling).
#include <algorithm>
#include <charconv>

#include "core/AppSession.h"
#include "core/BookSource.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/MutexLock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/net/SynchronousRequest.h"
#include "sources/NetWork.h"
#include "sources/download/IdleTimerHold.h"
#include "sources/download/NetWorkDownloadEngine.h"
#include "sources/download/ProgressGate.h"

namespace download_engine {

namespace {

constexpr const char* kFolderFailedMessage = "下载图书失败，建议您删除本书再重新下载!";
constexpr const char* kMissingTitle = "章节错误";

ns::Mutex& hudLock() {
    static ns::Mutex lock;
    return lock;
}

ProgressGate& progressGate() {
    static ProgressGate gate;
    return gate;
}

NetWork::EngineHud& hud() REQUIRES(hudLock()) {
    static NetWork::EngineHud installed;
    return installed;
}

// A source-1 book gets the cover of its detail answer when it has none yet; a tiny image (a
// tracking pixel, a placeholder) is not worth keeping. Runs off the main thread: the fetch waits
// for the answer.
void saveMissingCover(const Run& run) {
    if (run.coverAddress.empty() || run.folder.hasCover()) {
        return;
    }
    const net::HttpRequest request(ns::replaceAll(run.coverAddress, "&amp;", "&"));
    if (!request.url()) {
        return;
    }
    const net::SynchronousResult answer = net::sendSynchronousRequest(request);
    if (answer.error || answer.data.empty()) {
        return;
    }
    const gfx::ImagePtr image = gfx::Image::fromData(answer.data);
    if (!image || (image->size().width <= 10 && image->size().height <= 10)) {
        return;
    }
    // Encoded and written without the lists lock, which the main thread takes for every progress
    // post. A cover that lands after its book was deleted is taken away again.
    if (!isCurrent(run) || run.folder.saveCover(image).empty()) {
        return;
    }
    ns::MutexLock guard(lock());
    const auto& files = ns::FileManager::defaultManager();
    if (!isCurrent(run) && !files.exists(run.folder.path())) {
        files.removeItem(run.folder.coverPath());
    }
}

std::string chapterTitle(const Run& run, std::size_t i) {
    const std::optional<std::string> title = run.catalogue.title(i);
    if (!title) {
        return kMissingTitle;
    }
    // A whole download names untitled chapters; an update keeps an empty title empty.
    if (title->empty() && run.kind == RunKind::Download) {
        return kMissingTitle;
    }
    return *title;
}

}  // namespace

void PendingWrites::enter() {
    ns::MutexLock guard(m_mutex);
    ++m_pending;
}

void PendingWrites::leave() {
    std::function<void()> work;
    {
        ns::MutexLock guard(m_mutex);
        if (m_pending > 0) {
            --m_pending;
        }
        if (m_pending == 0) {
            work = std::move(m_waiting);
            m_waiting = nullptr;
        }
    }
    if (work) {
        work();
    }
}

void PendingWrites::notify(std::function<void()> work) {
    {
        ns::MutexLock guard(m_mutex);
        if (m_pending > 0) {
            m_waiting = std::move(work);
            return;
        }
    }
    ns::dispatchGlobal(std::move(work));
}

void PendingWrites::chapterWritten(std::int64_t n) {
    if (n < 0) {
        return;
    }
    ns::MutexLock guard(m_mutex);
    const auto index = static_cast<std::size_t>(n);
    if (index >= m_written.size()) {
        m_written.resize(index + 1);
    }
    m_written[index] = true;
}

bool PendingWrites::wasWritten(std::int64_t n) {
    ns::MutexLock guard(m_mutex);
    return n >= 0 && static_cast<std::size_t>(n) < m_written.size() && m_written[static_cast<std::size_t>(n)];
}

State& state() {
    static State engineState;
    return engineState;
}

ns::RecursiveMutex& lock() {
    static ns::RecursiveMutex engineLock;
    return engineLock;
}

DownloadQueue* queue() {
    AppState* app = AppState::current();
    return app ? &app->downloads() : nullptr;
}

bool isCurrent(const Run& run) {
    return state().generation.load() == run.generation;
}

void holdIdleTimer() {
    if (!state().holdsIdleTimer) {
        state().holdsIdleTimer = true;
        IdleTimerHold::acquire();
    }
}

void releaseIdleTimer() {
    if (state().holdsIdleTimer) {
        state().holdsIdleTimer = false;
        IdleTimerHold::release();
    }
}

void hudDismiss() {
    ns::dispatchMain([] {
        std::function<void()> dismiss;
        {
            ns::MutexLock guard(hudLock());
            dismiss = hud().dismiss;
        }
        if (dismiss) {
            dismiss();
        }
    });
}

void hudShowError(const std::string& message) {
    ns::dispatchMain([message] {
        std::function<void(const std::string&)> showError;
        {
            ns::MutexLock guard(hudLock());
            showError = hud().showError;
        }
        if (showError) {
            showError(message);
        }
    });
}

void postProgress(const Run& run, std::uint64_t value) {
    // Posted without the engine's lock, so that an observer on the posting thread may call into the
    // engine or the queue. The gate keeps a delete from returning while a report of its book that
    // found the run current is still on its way.
    progressGate().pass(
        [&run] { return isCurrent(run); },
        [&run, value] {
            const auto count = static_cast<std::int64_t>(run.catalogue.count());
            ns::NotificationCenter::defaultCenter().post(
                NetWork::kDownloadProgressNotification,
                ns::Value::array({ns::Value(run.catalogue.bookName()), ns::Value(run.catalogue.bookAuthor()),
                                  ns::Value(ns::format("%zd", run.catalogue.source())),
                                  ns::Value(ns::format("%zd", static_cast<std::int64_t>(value))),
                                  ns::Value(ns::format("%zd", count))}));
        });
}

std::shared_ptr<net::RequestOperationQueue> chapterQueue() {
    if (!state().downLoadQue) {
        state().downLoadQue = std::make_shared<net::RequestOperationQueue>();
    }
    return state().downLoadQue;
}

void retireQueue(std::shared_ptr<net::RequestOperationQueue> queue) {
    if (!queue) {
        return;
    }
    queue->setMaxConcurrentOperationCount(0);
    queue->cancelAllOperations();
    // The queue goes once its cancelled requests have ended, away from the caller's thread.
    ns::dispatchGlobal([queue = std::move(queue)]() mutable {
        queue->queue().waitUntilAllOperationsAreFinished();
        queue.reset();
    });
}

std::optional<std::uint64_t> batchProgressValue(const Run& run, std::uint64_t finished, std::uint64_t total) {
    if (run.kind == RunKind::Download) {
        if (finished >= total) {
            return total / 10 + (finished * 9) / 10;
        }
        if (finished % run.progressStep == 0) {
            return total / 5 + (finished * 4) / 5;
        }
        return std::nullopt;
    }
    // An update counts from the chapters it already had.
    const auto stored = static_cast<std::uint64_t>(run.startCount);
    if (finished >= total) {
        return ((stored + finished) * 9) / 10 + total / 10;
    }
    if (finished % 2 == 0) {
        return ((stored + finished) * 4) / 5 + total / 5;
    }
    return std::nullopt;
}

void chapterLoop(const std::shared_ptr<Run>& run) {
    if (run->kind == RunKind::Download) {
        // Fetched beside the chapters; the finishing work waits for it as for a chapter.
        run->writes->enter();
        ns::dispatchGlobal([run] {
            saveMissingCover(*run);
            run->writes->leave();
        });
    }
    const std::size_t count = run->catalogue.count();
    const std::int64_t source = run->catalogue.source();
    const auto first = static_cast<std::size_t>(std::max<std::int64_t>(run->firstChapter, 0));

    // The batch is on the queue before its requests are all made: each group of requests starts as
    // soon as it is made. Its progress is held back until the last one is made, so that the loop's
    // own progress comes first, as when the batch starts after the loop.
    std::shared_ptr<net::RequestOperationQueue> queue;
    std::shared_ptr<net::RequestOperationQueue::Batch> batch;
    {
        ns::MutexLock guard(lock());
        if (!isCurrent(*run)) {
            return;
        }
        queue = chapterQueue();
        queue->setMaxConcurrentOperationCount(5);
        batch = queue->beginBatch(
            count > first ? count - first : 0,
            [run](std::size_t finished, std::size_t total) {
                if (const auto value = batchProgressValue(*run, finished, total)) {
                    postProgress(*run, *value);
                }
            },
            [run](const std::vector<net::RequestOperation::Ptr>&) {
                // Counts and the index are written only once every chapter file is in place.
                run->writes->notify([run] {
                    if (run->kind == RunKind::Download) {
                        finishDownload(run);
                    } else {
                        finishUpdate(run);
                    }
                });
            });
    }
    // Queues the requests made since the last call. False when the run has gone stale: the delete
    // that made it so has stopped its queue, and what was not queued never will be. The loop looks
    // no more often than this: a stale run makes at most one group in vain.
    std::size_t queued = 0;
    const auto queueMade = [&] {
        ns::MutexLock guard(lock());
        if (!isCurrent(*run)) {
            run->operations.clear();
            return false;
        }
        for (; queued < run->operations.size(); ++queued) {
            queue->addToBatch(batch, run->operations[queued]);
        }
        return true;
    };
    // The first five fill the queue's width at once; then the lock is taken once per group.
    constexpr std::size_t kFirstGroup = 5;
    constexpr std::size_t kGroup = 32;

    for (std::size_t i = first; i < count; ++i) {
        net::HttpRequest request = run->catalogue.request(i);
        net::RequestOperation::Ptr operation = net::RequestOperation::make(std::move(request));
        const std::string title = chapterTitle(*run, i);
        operation->userInfo = ns::Value::dictionary(
            {{"chapterNum", ns::Value(static_cast<std::int64_t>(i))}, {"chapterText", ns::Value(title)}});
        run->indexText += BookFolder::indexRecord(title, static_cast<std::int64_t>(i));

        // The answer stays in memory while it arrives; a whole 2xx answer is checked and written
        // into the chapter file away from the network threads and the main thread. A failed
        // request keeps what the chapter had.
        operation->setCompletionBlockWithSuccess(
            [folder = run->folder, n = static_cast<std::int64_t>(i), source, generation = run->generation,
             writes = run->writes,
             writeback = run->writeback](net::RequestOperation&, const std::string& body) {
                writes->enter();
                ns::dispatchGlobal([folder, n, source, generation, writes, writeback, body] {
                    // A deleted book's answers that were still on their way are not written. Each
                    // file is excluded from backups as it is written, not all at the end.
                    if (state().generation.load() == generation &&
                        folder.commitChapterBody(n, body, source, writeback.get())) {
                        writes->chapterWritten(n);
                    }
                    writes->leave();
                });
            },
            nullptr);
        run->operations.push_back(operation);

        const std::size_t group = queued == 0 ? kFirstGroup : kGroup;
        if (run->operations.size() - queued == group && !queueMade()) {
            return;
        }
        if (i % run->progressStep == 0) {
            postProgress(*run, i / 5);
        }
    }
    hudDismiss();
    if (!queueMade()) {
        return;
    }
    queue->endBatch(batch);
}

void abandonTask(const std::shared_ptr<BookModel>& task,
                 const std::string& name,
                 const std::string& author,
                 std::int64_t source,
                 std::uint64_t generation,
                 RunKind kind) {
    if (DownloadQueue* tasks = queue()) {
        tasks->removeKey(NetWork::downloadKey(name, author, source));
        DataController::deleteDownLoadTask(name, author);
        tasks->removeTask(task);
    }
    scheduleNextTaskStep(generation, kind);
}

void dropFinishedTask(const Run& run) {
    DownloadQueue* tasks = queue();
    if (tasks == nullptr) {
        return;
    }
    tasks->removeKey(
        NetWork::downloadKey(run.catalogue.bookName(), run.catalogue.bookAuthor(), run.catalogue.source()));
    DataController::deleteDownLoadTask(run.catalogue.bookName(), run.catalogue.bookAuthor());
    // A first-service task named otherwise than its detail answer must not stay first and run again.
    tasks->removeTask(run.task);
}

void scheduleNextTaskStep(std::uint64_t generation, RunKind kind) {
    ns::dispatchGlobal([generation, kind] {
        ns::MutexLock guard(lock());
        if (state().generation.load() != generation) {
            return;
        }
        DownloadQueue* tasks = queue();
        if (DownloadQueue::Task next = tasks ? tasks->front() : nullptr) {
            NetWork::startTask(next);
            return;
        }
        releaseIdleTimer();
        if (kind == RunKind::Update && tasks != nullptr) {
            // The background fetch that kept its handler has had its answer by now.
            ns::dispatchMain([] {
                if (AppState* app = AppState::current()) {
                    app->session().setCompletionHandler(nullptr);
                }
            });
        }
    });
}

}  // namespace download_engine

void NetWork::startTask(const std::shared_ptr<BookModel>& task) {
    if (!task) {
        return;
    }
    NetWork& engine = NetWork::createNetWork();
    const std::string path = Common::saveBookPath(task->bookDownloadLocalPath);
    if (task->downLoadType != 0) {
        engine.updateAbook(task->DownLoadInfoDic, path, task->bookPK, task);
    } else {
        engine.downloadAbook(task->DownLoadInfoDic, path, task->bookPK, task);
    }
}

bool NetWork::isQueued(const BookModel& book) {
    DownloadQueue* tasks = download_engine::queue();
    return tasks != nullptr &&
           tasks->containsKey(downloadKey(book.bookName, book.BookAuthor, book.bookSource));
}

bool NetWork::enqueueTask(const std::shared_ptr<BookModel>& task, DownloadQueue::KeyRule rule) {
    return queueTask(task, rule) != DownloadQueue::Enqueued::Refused;
}

DownloadQueue::Enqueued NetWork::queueTask(const std::shared_ptr<BookModel>& task,
                                           DownloadQueue::KeyRule rule) {
    DownloadQueue* tasks = download_engine::queue();
    if (tasks == nullptr || task == nullptr) {
        return DownloadQueue::Enqueued::Refused;
    }
    // Queued and started under the engine's lock, as the next-task step starts the queue's first
    // task: otherwise a task that ends at once could leave its next-task step and this caller both
    // finding the new task first and starting it twice.
    ns::MutexLock guard(download_engine::lock());
    return tasks->enqueueAndStart(downloadKey(task->bookName, task->BookAuthor, task->bookSource), task, rule,
                                  &NetWork::startTask);
}

namespace download_engine {

void finishDownload(const std::shared_ptr<Run>& run) {
    ns::MutexLock guard(lock());
    if (!isCurrent(*run)) {
        return;
    }
    const ChapterRequests& book = run->catalogue;
    // The index names the chapters only once their text is on the disk.
    const bool indexWritten = run->writeback->settle() && run->folder.writeIndex(run->indexText);
    run->folder.excludeAllFromBackup([&run](std::string_view entry) {
        // "<n>.txt" of a chapter this run wrote has been marked already.
        std::int64_t n = -1;
        std::from_chars(entry.data(), entry.data() + entry.size(), n);
        if (n < 0 || entry != BookFolder::chapterFileName(n)) {
            return false;
        }
        return run->writes->wasWritten(n);
    });
    dropFinishedTask(*run);
    // Counts are written only over a written index, so a shelf row never promises chapters that its
    // index does not list, and all together, so they never disagree.
    if (indexWritten) {
        DataController::updateDownloadCounts(run->bookPK, book.bookName(), book.bookAuthor(), book.source(),
                                             static_cast<std::int64_t>(run->operations.size()),
                                             static_cast<std::int64_t>(book.count()),
                                             static_cast<float>(ns::Date::now()));
    }
    // The book is done and out of the queue; its observers hear of it without the engine's lock.
    guard.unlock();
    ns::NotificationCenter::defaultCenter().post(
        NetWork::kBookDownloadFinishedNotification,
        ns::Value::array({ns::Value(book.bookName()), ns::Value(book.bookAuthor())}));
    scheduleNextTaskStep(run->generation, RunKind::Download);
}

}  // namespace download_engine

using namespace download_engine;

std::string NetWork::downloadKey(const std::string& name, const std::string& author, std::int64_t source) {
    return ns::format("%@_%@_%@", name, author, source);
}

NetWork& NetWork::createNetWork() {
    static NetWork shared;
    static std::once_flag registered;
    std::call_once(registered, [] {
        // Once for the life of the process: a second registration would run the handler twice.
        ns::NotificationCenter::defaultCenter().addObserver(
            &shared, kDeleteBookNotification,
            [](const ns::Notification& notification) { shared.deleteLocalBooks(notification); });
    });
    return shared;
}

void NetWork::setEngineHud(EngineHud engineHud) {
    ns::MutexLock guard(hudLock());
    hud() = std::move(engineHud);
}

void NetWork::downloadAbook(const ns::Value& DownLoadInfoDic,
                            const std::string& downloadLocalPath,
                            std::int64_t bookPK,
                            const std::shared_ptr<BookModel>& Book) {
    std::optional<ChapterRequests> catalogue = ChapterRequests::forTask(DownLoadInfoDic, Book);
    const std::string name = catalogue ? catalogue->bookName() : (Book ? Book->bookName : std::string());
    const std::string author =
        catalogue ? catalogue->bookAuthor() : (Book ? Book->BookAuthor : std::string());
    const std::int64_t source = catalogue ? catalogue->source() : (Book ? Book->bookSource : 0);
    const BookFolder folder(downloadLocalPath);

    ns::MutexLock guard(lock());
    // This start supersedes whatever step of an earlier run is still pending.
    const std::uint64_t generation = ++state().generation;
    state().isCancelTask = false;
    holdIdleTimer();

    if (!folder.isInsideDownloads() || !folder.ensureExists()) {
        hudShowError(kFolderFailedMessage);
        abandonTask(Book, name, author, source, generation, RunKind::Download);
        return;
    }
    hudDismiss();
    if (!catalogue) {
        // A built-in book, or a first-service task without its detail answer: nothing to fetch.
        abandonTask(Book, name, author, source, generation, RunKind::Download);
        return;
    }
    folder.removeLeftovers();

    // The row's counts go to 0 before the index is emptied, so the row never lists more chapters
    // than the index; when the row cannot be written the old index stays until the new one is ready.
    if (DataController::updateDownloadCounts(bookPK, name, author, source, 0, std::nullopt,
                                             static_cast<float>(ns::Date::now()))) {
        folder.resetIndex();
    }

    auto run = std::make_shared<Run>(RunKind::Download, std::move(*catalogue), folder);
    run->generation = generation;
    run->bookPK = bookPK;
    run->task = Book;
    if (run->catalogue.source() == sourceCode(BookSource::WebSearch)) {
        run->coverAddress = DownLoadInfoDic["data"]["coverImage"].stringValue();
    }
    run->progressStep = std::max<std::size_t>(run->catalogue.count() / 100, 1);
    ns::dispatchGlobal([run] { chapterLoop(run); });
}

void NetWork::deleteLocalBooks(const ns::Notification& notification) {
    const ns::Value* deleted = notification.objectAs<ns::Value>();
    if (deleted == nullptr) {
        return;
    }
    const std::string name = (*deleted)["delBookName"].stringValue();
    const std::string author = (*deleted)["delBookAuthor"].stringValue();

    ns::MutexLock guard(lock());
    DownloadQueue* tasks = queue();
    const DownloadQueue::Task first = tasks ? tasks->front() : nullptr;
    if (first == nullptr) {
        return;
    }
    const bool running = first->bookName == name && first->BookAuthor == author;
    if (!running) {
        DataController::deleteDownLoadTask(name, author);
        return;
    }
    // Stop the running book: its loop, its batch and its finishing work see a newer generation.
    const std::uint64_t generation = ++state().generation;
    state().isCancelTask = true;
    retireQueue(std::move(state().downLoadQue));
    state().downLoadQue = nullptr;
    DataController::deleteDownLoadTask(name, author);
    const DownloadQueue::Task next = tasks->front();
    if (next == nullptr) {
        releaseIdleTimer();
    } else {
        state().middleBook = next;
        ns::dispatchAfter(1.0, [generation] {
            ns::MutexLock nextGuard(lock());
            // A later delete or start has taken over.
            if (state().generation.load() != generation) {
                return;
            }
            NetWork::createNetWork().startNextTask();
        });
    }
    guard.unlock();
    // A report of the stopped book that found it current before the generation moved on may still
    // be on its way on the loop's thread; the delete ends after it, so that nothing of the book
    // follows the delete.
    progressGate().waitForReports();
    if (next == nullptr) {
        ns::NotificationCenter::defaultCenter().post(kStopUpdateNotification);
    }
}

void NetWork::startNextTask() {
    std::shared_ptr<BookModel> next;
    {
        ns::MutexLock guard(lock());
        next = state().middleBook;
    }
    startTask(next);
}

bool NetWork::is3GStatus() {
    auto cellular = std::make_shared<bool>(false);
    net::ReachabilityMonitor& monitor = net::ReachabilityMonitor::shared();
    monitor.startMonitoring();
    monitor.setStatusChangeBlock(
        [cellular](ns::ReachabilityKind status) { *cellular = status == ns::ReachabilityKind::WWAN; });
    return *cellular;
}

std::shared_ptr<ChangeBookSourceDelegate> NetWork::bookSourceDelegate() const {
    ns::MutexLock guard(lock());
    return state().bookSourceDelegate.lock();
}

void NetWork::setBookSourceDelegate(const std::shared_ptr<ChangeBookSourceDelegate>& delegate) {
    ns::MutexLock guard(lock());
    state().bookSourceDelegate = delegate;
}

bool NetWork::isCancelTask() const {
    ns::MutexLock guard(lock());
    return state().isCancelTask;
}

std::shared_ptr<net::RequestOperationQueue> NetWork::downLoadQue() const {
    ns::MutexLock guard(lock());
    return state().downLoadQue;
}

std::shared_ptr<BookModel> NetWork::middleBook() const {
    ns::MutexLock guard(lock());
    return state().middleBook;
}

std::optional<std::vector<std::string>> NetWork::updateBookArry() const {
    ns::MutexLock guard(lock());
    return state().updateBookArry;
}
