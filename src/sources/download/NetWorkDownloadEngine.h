#pragma once

// The inside of the download and update engines of NetWork, shared by NetWorkDownload.cpp,
// NetWorkUpdate.cpp and NetWorkRedownload.cpp. Not for other callers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"
#include "platform/net/RequestOperation.h"
#include "platform/net/RequestOperationQueue.h"
#include "sources/download/BookFolder.h"
#include "sources/download/ChangeBookSourceDelegate.h"
#include "sources/requests/ChapterRequests.h"

class DownloadQueue;

namespace download_engine {

enum class RunKind { Download, Update };

// Chapter answers being written into the book folder off the main thread, as a dispatch group:
// the run's finishing work waits for every write that was started before it.
class PendingWrites {
public:
    // A write starts (main thread, before the batch completes).
    void enter() EXCLUDES(m_mutex);
    // A write has ended (any thread). The waiting work runs here, without the lock.
    void leave() EXCLUDES(m_mutex);
    // Runs `work` on a global queue once no write is pending (at once when none is).
    void notify(std::function<void()> work) EXCLUDES(m_mutex);

    // Chapter n's file was replaced (and marked as excluded from backups) by this run.
    void chapterWritten(std::int64_t n) EXCLUDES(m_mutex);
    bool wasWritten(std::int64_t n) EXCLUDES(m_mutex);

private:
    ns::Mutex m_mutex;
    std::size_t m_pending GUARDED_BY(m_mutex) = 0;
    std::vector<bool> m_written GUARDED_BY(m_mutex);
    std::function<void()> m_waiting GUARDED_BY(m_mutex);
};

// One download or update of one book, from its start to its next-task step.
struct Run {
    Run(RunKind runKind, ChapterRequests chapters, BookFolder bookFolder)
        : kind(runKind),
          catalogue(std::move(chapters)),
          folder(std::move(bookFolder)),
          writeback(std::make_shared<ChapterWriteback>(folder.path())) {}

    RunKind kind = RunKind::Download;
    // The engine's generation when the run started. A delete or a newer start moves the
    // generation on; a run whose generation is no longer current is stale and does nothing more.
    std::uint64_t generation = 0;
    ChapterRequests catalogue;
    BookFolder folder;
    std::int64_t bookPK = 0;
    std::shared_ptr<BookModel> task;
    // Source 1: the cover address of the detail answer.
    std::string coverAddress;
    std::size_t progressStep = 1;
    // Update: the stored download count read at the start (progress) and by the chapter loop
    // (the first chapter fetched).
    std::int64_t startCount = 0;
    std::int64_t firstChapter = 0;
    std::string indexText;
    std::vector<net::RequestOperation::Ptr> operations;
    std::shared_ptr<PendingWrites> writes = std::make_shared<PendingWrites>();
    // The chapter files written, until the index that names them is written.
    std::shared_ptr<ChapterWriteback> writeback;
};

// The engine's own lock. The task queue has a lock of its own, taken briefly inside this one and
// never the other way round. Nothing is posted while it is held. It is recursive for one path only:
// a step that holds it to start the queue's first task (queueTask, the next-task step, the start
// after a delete) calls downloadAbook or updateAbook, which take it again.
ns::RecursiveMutex& lock();

// What the engine keeps between runs. Guarded by lock(), except that `generation` may be read
// without it.
struct State {
    std::atomic<std::uint64_t> generation = 0;
    bool isCancelTask GUARDED_BY(lock()) = false;
    std::shared_ptr<net::RequestOperationQueue> downLoadQue GUARDED_BY(lock());
    std::shared_ptr<BookModel> middleBook GUARDED_BY(lock());
    std::optional<std::vector<std::string>> updateBookArry GUARDED_BY(lock());
    // The engine's one hold on the screen lock.
    bool holdsIdleTimer GUARDED_BY(lock()) = false;
    std::weak_ptr<ChangeBookSourceDelegate> bookSourceDelegate GUARDED_BY(lock());
};

State& state();
// The application's task queue; nullptr without an application state.
DownloadQueue* queue();

bool isCurrent(const Run& run);

// With lock() held: keeps the screen awake while the engine works, or lets it lock again.
void holdIdleTimer() REQUIRES(lock());
void releaseIdleTimer() REQUIRES(lock());

void hudDismiss();
void hudShowError(const std::string& message);

// Posts "downloadProgress" for the run unless it is stale, through the progress gate, so that no report
// follows the delete that made the run stale. Without lock().
void postProgress(const Run& run, std::uint64_t value) EXCLUDES(lock());

// The running queue, made when there is none. With lock() held.
std::shared_ptr<net::RequestOperationQueue> chapterQueue() REQUIRES(lock());
// Stops a queue's requests and lets it go once they have ended.
void retireQueue(std::shared_ptr<net::RequestOperationQueue> queue);

// Builds the run's chapter requests from `first` on, posting progress every `progressStep`
// chapters, then queues them as one batch of width 5. Each answer is held in memory and, when it is
// a whole 2xx answer, checked and written into its chapter file on a global queue; the batch's
// progress comes back on the main queue, and the finishing work runs once the batch has completed
// and every chapter write has ended. A run that goes stale stops building and queues nothing.
void chapterLoop(const std::shared_ptr<Run>& run) EXCLUDES(lock());

// Removes a task that cannot run: its download key, its task (also the very record, when its name
// differs), then hands on to the next-task step. With lock() held.
void abandonTask(const std::shared_ptr<BookModel>& task,
                 const std::string& name,
                 const std::string& author,
                 std::int64_t source,
                 std::uint64_t generation,
                 RunKind kind) REQUIRES(lock());
// Removes a finished run's key (first occurrence) and task. With lock() held.
void dropFinishedTask(const Run& run) REQUIRES(lock());

// On a global queue: starts element 0 of the task queue, or, when it is empty, lets the screen lock
// (and, after an update, drops the kept background-fetch handler). Nothing when `generation` is no
// longer current.
void scheduleNextTaskStep(std::uint64_t generation, RunKind kind);

// Finishing work of each kind, on a global queue.
void finishDownload(const std::shared_ptr<Run>& run) EXCLUDES(lock());
void finishUpdate(const std::shared_ptr<Run>& run) EXCLUDES(lock());

// The progress value the batch reports after `finished` of `total` requests, or nothing when this
// call posts nothing.
std::optional<std::uint64_t> batchProgressValue(const Run& run, std::uint64_t finished, std::uint64_t total);

}  // namespace download_engine
