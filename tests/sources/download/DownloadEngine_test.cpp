/*
 * Drives the shared download engine end to end against the stub services, and checks what it
 * writes to book folders and the database, which notices it posts and on which thread, and how it
 * copes with deletes that land at awkward moments. Each test shelves books through EngineTest,
 * queues them with download or update, waits for the engine to go idle, then inspects files, rows
 * and the recorded events. Some tests hold the engine's lock, or install HeldReport as the
 * ProgressGate probe, to force a delete into a narrow window between two steps of the engine.
 * HeldReport is one process-wide object: it must be armed before it is installed and removed
 * before the test ends.
 */
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "EngineFixture.h"
#include "platform/foundation/Paths.h"
#include "platform/gfx/Image.h"
#include "platform/net/SynchronousRequest.h"
#include "platform/net/Transport.h"
#include "sources/download/NetWorkDownloadEngine.h"
#include "sources/download/ProgressGate.h"

namespace fs = std::filesystem;

namespace {

using services::FaultKind;
using services::FixedBook;
using services::ServiceRole;

// Chapter answers of the LeiDian service come a little late, so a download is still running when a
// test acts on it.
void slowLeiDianChapters(services::StandInServices& stub, double seconds = 0.03) {
    // Every LeiDian request whose path matches appNovelContent gets the delay fault. The default
    // of 0.03 s per answer keeps a 200- or 300-chapter book running across several assertions.
    stub.faults().failPath("appNovelContent", {FaultKind::Delay, 200, seconds}, -1, ServiceRole::LeiDian);
}

// Counts the LeiDian chapter requests for one book and chapter index by matching the bid and cidx
// query parameters in the target. The '&' on each side keeps bid=1 from matching bid=12 and cidx=1
// from matching cidx=10. Tests use a count of one to show that a book was not started again.
std::size_t chapterRequestsFor(services::StandInServices& stub,
                               const std::string& bookId,
                               const std::string& cidx) {
    std::size_t count = 0;
    for (const auto& request : stub.requests().forRole(ServiceRole::LeiDian)) {
        if (request.target.find("appNovelContent?bid=" + bookId + "&") != std::string::npos &&
            request.target.find("&cidx=" + cidx + "&") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// Snapshots every path below root, relative to root, so that two snapshots can be compared. It
// uses the non-throwing iterator: an error on opening or advancing ends the walk with whatever was
// gathered, and a missing root gives an empty set.
std::set<std::string> treeOf(const std::string& root) {
    std::set<std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        entries.insert(fs::relative(it->path(), root).string());
    }
    return entries;
}

// Holds the first report of a chapter loop between its check and its post until the delete of its
// book waits for it, or, when the delete does not wait, has returned; then notes whether the loop's
// next report, looked at after the delete, went on its way. Never destroyed: a loop that has not yet
// seen its run go stale may still look in after the test.
class HeldReport : public download_engine::ProgressGate::Probe {
public:
    // A function-local static reference bound to a heap object: it is initialised once,
    // thread-safely, and because nothing owns it, static destruction at exit never runs its
    // destructor.
    static HeldReport& shared() {
        static HeldReport& held = *new HeldReport;
        return held;
    }

    // Main-thread calls are ignored, so only the chapter loop's reports are counted. The first
    // report blocks here, with the mutex released inside wait_for, until waiting() or
    // deleteReturned() sets a flag or 60 seconds pass; m_released records whether a flag, rather
    // than the timeout, ended the wait. The second report only records the gate's verdict, and any
    // later report passes straight through.
    void looked(bool onItsWay) override {
        if (ns::isMainThread()) {
            return;
        }
        std::unique_lock guard(m_mutex);
        ++m_looked;
        if (m_looked == 1) {
            m_changed.notify_all();
            m_released = m_changed.wait_for(guard, std::chrono::seconds(60),
                                            [this] { return m_deleteWaiting || m_deleteReturned; });
        } else if (m_looked == 2) {
            m_nextOnItsWay = onItsWay;
            m_changed.notify_all();
        }
    }

    // Called when the delete begins waiting for the report in flight. Setting the flag and
    // notifying lets the blocked first report go.
    void waiting() override {
        std::lock_guard guard(m_mutex);
        m_deleteWaiting = true;
        m_changed.notify_all();
    }

    // Puts every counter and flag back to its start value so the shared object can serve again. It
    // must run before setProbe installs the object, or a leftover count would skip the hold.
    void arm() {
        std::lock_guard guard(m_mutex);
        m_looked = 0;
        m_deleteWaiting = m_deleteReturned = m_released = m_nextOnItsWay = false;
    }
    // The test's fallback release, called once postDelete has returned. If the delete never
    // waited, this still frees the held report, so the loop can go on to its second report.
    void deleteReturned() {
        std::lock_guard guard(m_mutex);
        m_deleteReturned = true;
        m_changed.notify_all();
    }
    // Polled by the test through runUntil; nothing waits on m_changed but looked() itself.
    bool hasLooked(int times) {
        std::lock_guard guard(m_mutex);
        return m_looked >= times;
    }
    // True only when a flag ended the first report's wait, not the 60-second timeout.
    bool released() {
        std::lock_guard guard(m_mutex);
        return m_released;
    }
    bool nextOnItsWay() {
        std::lock_guard guard(m_mutex);
        return m_nextOnItsWay;
    }

private:
    // Private so that shared() is the only way to reach an instance.
    HeldReport() = default;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Counts non-main-thread reports since the last arm(); 1 marks the held report and 2 the next
    // one.
    int m_looked = 0;
    bool m_deleteWaiting = false;
    bool m_deleteReturned = false;
    bool m_released = false;
    // The gate's verdict on the second report, that is whether it would still have been posted
    // after the delete.
    bool m_nextOnItsWay = false;
};

using DownloadEngineTest = EngineTest;

// Runs each source's Special book through a whole download and checks the index, every chapter
// file against a fresh fetch of the same request, the backup exclusion, the database counters and
// the notices. Events are cleared at the end of each pass so that eventsNamed sees only that
// source's posts.
TEST_F(DownloadEngineTest, WholeBookOfEachSourceFillsItsFolderAndRow) {
    // One entry per chapter: the title, then '|||', then the chapter file name, each entry ended
    // by '\r'. The titles hold '&', quotes, '/', '#' and full-width bars, so characters close to
    // the index's own separators are exercised.
    const std::string expectedIndex =
        "第1章 刀&剑|||0.txt\r第2章 \"双'绝'\"|||1.txt\r第3章 甲｜｜｜乙 丙|||2.txt\r第4章 上/下|||3.txt\r"
        "第5章 #终#|||4.txt\r";
    for (int source : services::kSources) {
        SCOPED_TRACE(source);
        const Book book = shelve(source, FixedBook::Special);
        download(book);
        ASSERT_TRUE(waitIdle());

        const BookFolder folder = book.folder();
        EXPECT_EQ(ns::readFile(folder.indexPath()), expectedIndex);
        // Each chapter file holds that chapter's answer, byte for byte.
        auto requests = ChapterRequests::forTask(book.catalogue.detail,
                                                 download_support::makeTask(*book.row, book.catalogue, 0));
        ASSERT_TRUE(requests);
        for (std::int64_t k = 0; k < 5; ++k) {
            const net::SynchronousResult again =
                net::sendSynchronousRequest(requests->request(static_cast<std::size_t>(k)));
            EXPECT_EQ(ns::readFile(folder.chapterPath(k)), again.data) << k;
            EXPECT_TRUE(folder.readChapter(k, source)) << k;
            EXPECT_TRUE(ns::isExcludedFromBackup(folder.chapterPath(k)));
        }
        EXPECT_TRUE(ns::isExcludedFromBackup(folder.indexPath()));
        // Six entries means the five chapter files plus the index, and nothing else in the folder.
        EXPECT_EQ(ns::FileManager::defaultManager().contentsOfDirectory(folder.path())->size(), 6u);

        EXPECT_EQ(DataController::getBookDownloadStatus(book.row->bookPK), 5);
        EXPECT_EQ(DataController::getBookSubCount(book.row->bookPK), 5);
        EXPECT_EQ(DataController::getBookIsNew(book.row->bookName, book.row->BookAuthor, source), 5);

        const auto finished = eventsNamed(NetWork::kBookDownloadFinishedNotification, book.row->bookName);
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].object,
                  ns::Value::array({ns::Value(book.row->bookName), ns::Value(book.row->BookAuthor)}));
        EXPECT_FALSE(finished[0].onMainThread);
        const auto progress = eventsNamed(NetWork::kDownloadProgressNotification, book.row->bookName);
        ASSERT_FALSE(progress.empty());
        // The last progress notice carries name, author, source, the last chapter index ("4") and
        // the chapter count ("5").
        EXPECT_EQ(progress.back().object,
                  ns::Value::array({ns::Value(book.row->bookName), ns::Value(book.row->BookAuthor),
                                    ns::Value(std::to_string(source)), ns::Value("4"), ns::Value("5")}));
        EXPECT_TRUE(downloadKeys().empty());
        // The idle timer is enabled again once the queue is empty.
        EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
        std::lock_guard guard(eventsLock);
        events.clear();
    }
}

// The SouGou service answers every fifth chapter in three pieces, the text closed by "}]}" and a
// tail after it: each is a whole chapter, stored on a download, an update and a download again, and
// read as its middle piece alone.
TEST_F(DownloadEngineTest, SouGouChaptersInThreePiecesAreStoredAndReadAsTheirMiddlePiece) {
    // Source 3 is the SouGou service named above; its Standard book has 20 chapters.
    const services::SampleBook& standard = sample(3, FixedBook::Standard);
    Book book = shelve(standard);
    const std::size_t chapters = book.catalogue.count();
    ASSERT_EQ(chapters, 20u);
    // Builds the expected text of chapter k from the library's paragraphs, which are numbered from
    // 1. Advertising paragraphs are dropped, and each kept paragraph gets two ideographic spaces
    // before it; kept paragraphs are joined by newlines.
    const auto textOf = [&](std::size_t k) {
        std::string text;
        for (const services::Paragraph& p :
             stub().library().chapterParagraphs(standard, static_cast<int>(k) + 1)) {
            if (!p.advertising) {
                text += (text.empty() ? "" : "\n") + ("　　" + p.text);
            }
        }
        return text;
    };
    const auto expectEveryChapter = [&](const char* step) {
        SCOPED_TRACE(step);
        const BookFolder folder = book.folder();
        for (std::size_t k = 0; k < chapters; ++k) {
            EXPECT_EQ(folder.readChapter(static_cast<std::int64_t>(k), 3), textOf(k)) << "chapter " << k + 1;
        }
        EXPECT_EQ(download_support::inspect(*book.row).goodChapters, chapters);
        EXPECT_EQ(DataController::getBookDownloadStatus(book.row->bookPK),
                  static_cast<std::int64_t>(chapters));
    };

    // The first 11 chapters are downloaded and the remaining 9 come by update, so two of the
    // three-piece chapters (5 and 10) arrive by download and two (15 and 20) by update.
    const download_support::Catalogue whole = book.catalogue;
    book.catalogue = whole.first(11);
    download(book);
    ASSERT_TRUE(waitIdle());
    book.catalogue = whole;
    update(book);
    ASSERT_TRUE(waitIdle());
    expectEveryChapter("a download, then an update");

    // Deletes the files at indexes 4, 9, 14 and 19, which are the three-piece chapters, so the
    // next download has exactly those to fetch again.
    for (std::size_t k = 4; k < chapters; k += 5) {
        ASSERT_TRUE(ns::FileManager::defaultManager().removeItem(
            book.folder().chapterPath(static_cast<std::int64_t>(k))));
    }
    download(book);
    ASSERT_TRUE(waitIdle());
    expectEveryChapter("a download again");
}

TEST_F(DownloadEngineTest, ProgressClimbsAsTheBookSizeSays) {
    // 7 chapters: every chapter while preparing (i / 5), then a fifth of the count plus four fifths
    // of the finished requests, ending at 6.
    {
        // Traced with 7 chapters: preparing posts 0/5 to 6/5, giving 0,0,0,0,0,1,1. Finishing
        // posts 7/5 + 4·n/5 for n = 1 to 7 finished answers, giving 1,2,3,4,5,5,6.
        const Book book = shelve(6, FixedBook::Large, 7);
        download(book);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(progressOf(book.row->bookName),
                  (std::vector<std::int64_t>{0, 0, 0, 0, 0, 1, 1, 1, 2, 3, 4, 5, 5, 6}));
        std::lock_guard guard(eventsLock);
        events.clear();
    }
    struct Case {
        std::size_t chapters;
        std::size_t preparingPosts;
        std::int64_t lastPreparing;
        std::size_t finishingPosts;
        std::int64_t last;
    };
    // 99 chapters post for every chapter (0 to 19 while preparing); 250 for every second one and
    // end at 250.
    for (const Case& c : {Case{99, 99, 19, 99, 98}, Case{250, 125, 49, 125, 250}}) {
        SCOPED_TRACE(c.chapters);
        const Book book = shelve(6, FixedBook::Large, c.chapters);
        download(book);
        ASSERT_TRUE(waitIdle());
        const auto progress = eventsNamed(NetWork::kDownloadProgressNotification, book.row->bookName);
        std::vector<std::int64_t> preparing;
        std::vector<std::int64_t> finishing;
        for (const Event& event : progress) {
            (event.onMainThread ? finishing : preparing)
                .push_back(ns::integerValue(event.object[3].stringValue()));
            EXPECT_EQ(event.object[4].stringValue(), std::to_string(c.chapters));
        }
        ASSERT_EQ(preparing.size(), c.preparingPosts);
        EXPECT_EQ(preparing.front(), 0);
        EXPECT_EQ(preparing.back(), c.lastPreparing);
        ASSERT_EQ(finishing.size(), c.finishingPosts);
        // The first finishing post comes after one answer for 99 chapters (19 + 4/5 = 19) but
        // after two for 250 (50 + 8/5 = 51), hence the extra 1.
        EXPECT_EQ(finishing.front(), static_cast<std::int64_t>(c.chapters / 5 + (c.chapters == 99 ? 0 : 1)));
        EXPECT_EQ(finishing.back(), c.last);
        EXPECT_TRUE(std::is_sorted(finishing.begin(), finishing.end()));
        std::lock_guard guard(eventsLock);
        events.clear();
    }
}

// Both tasks sit in the delegate's queue at once, and the idle timer stays disabled while that
// queue holds work.
TEST_F(DownloadEngineTest, QueuedBooksRunOneAfterTheOther) {
    const Book first = shelve(6, FixedBook::Standard);
    const Book second = shelve(5, FixedBook::Small);
    download(first);
    download(second);
    EXPECT_EQ(queuedTasks(), 2u);
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    ASSERT_TRUE(waitIdle());

    const auto firstFinished = eventsNamed(NetWork::kBookDownloadFinishedNotification, first.row->bookName);
    const auto secondProgress = eventsNamed(NetWork::kDownloadProgressNotification, second.row->bookName);
    ASSERT_EQ(firstFinished.size(), 1u);
    ASSERT_FALSE(secondProgress.empty());
    // The second book posts nothing until the first one has finished.
    EXPECT_LT(firstFinished[0].at, secondProgress.front().at);
    EXPECT_EQ(eventsNamed(NetWork::kBookDownloadFinishedNotification, second.row->bookName).size(), 1u);
    EXPECT_EQ(first.folder().readIndex().size(), 20u);
    EXPECT_EQ(second.folder().readIndex().size(), 3u);
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
}

TEST_F(DownloadEngineTest, NoticesArePostedWithTheEngineFree) {
    const Book book = shelve(4, FixedBook::Small);
    const Book update = shelve(3, FixedBook::Small);
    // An observer on the posting thread may queue a book or ask the engine anything: another thread
    // can take the engine's lock while any notice is being delivered.
    std::mutex seenLock;
    std::vector<std::pair<std::string, bool>> seen;
    std::vector<ns::ObserverToken> watching;
    for (const char* name :
         {NetWork::kDownloadProgressNotification, NetWork::kBookDownloadFinishedNotification,
          NetWork::kBookUpdateFinishedNotification}) {
        watching.push_back(ns::NotificationCenter::defaultCenter().addObserverForName(
            name, ns::NotificationCenter::Queue::Posting, [&](const ns::Notification& notification) {
                // The check runs on a new thread, so a lock held by the posting thread itself also
                // counts as taken. get() keeps the observer blocked until the answer is known.
                const bool free = std::async(std::launch::async, [] {
                                      if (!download_engine::lock().try_lock()) {
                                          return false;
                                      }
                                      download_engine::lock().unlock();
                                      return true;
                                  }).get();
                std::lock_guard guard(seenLock);
                seen.emplace_back(notification.name, free);
            }));
    }
    download(book);
    // A one-chapter download of the second book gives the later update task (flag 1, added only
    // when absent) something to bring up to date, and that produces the update-finished notice the
    // check needs.
    auto shorter = update;
    shorter.catalogue = update.catalogue.first(1);
    download(shorter);
    ASSERT_TRUE(waitIdle());
    NetWork::enqueueTask(download_support::makeTask(*update.row, update.catalogue, 1),
                         DownloadQueue::KeyRule::AddWhenAbsent);
    ASSERT_TRUE(waitIdle());
    for (const auto& token : watching) {
        ns::NotificationCenter::defaultCenter().removeObserver(token);
    }

    std::lock_guard guard(seenLock);
    std::set<std::string> names;
    for (const auto& [name, free] : seen) {
        names.insert(name);
        EXPECT_TRUE(free) << name;
    }
    // All three notice kinds must have been seen, each with the engine free.
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(DownloadEngineTest, DeletingTheRunningBookStopsItAndStartsTheNextOneASecondLater) {
    slowLeiDianChapters(stub());
    const Book running = shelve(6, FixedBook::Large, 300);
    const Book next = shelve(6, FixedBook::Small);
    download(running);
    download(next);
    // Waiting for 20 chapter requests and more than 70 progress posts makes sure the delete lands
    // in the middle of the large book.
    ASSERT_TRUE(stub().requests().waitForCount(20, std::chrono::seconds(60), ServiceRole::LeiDian));
    ASSERT_TRUE(
        download_support::runUntil([&] { return progressOf(running.row->bookName).size() > 70; }, 60));

    // Five requests in flight at most.
    const auto queue = NetWork::createNetWork().downLoadQue();
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 5);
    EXPECT_LE(net::Transport::shared().activeTransferCount(), 5u);

    postDelete(running.row->bookName, running.row->BookAuthor);
    const auto deletedAt = std::chrono::steady_clock::now();
    const std::size_t postsBeforeDelete = progressOf(running.row->bookName).size();
    // Right after the delete the engine is cancelling and holds the next book in middleBook until
    // its delayed start.
    EXPECT_TRUE(NetWork::createNetWork().isCancelTask());
    EXPECT_EQ(NetWork::createNetWork().middleBook()->bookName, next.row->bookName);
    ASSERT_TRUE(waitIdle());

    // Nothing more for the deleted book: neither the progress of its cancelled requests nor a report
    // of a chapter loop that was still building them when the delete landed.
    EXPECT_EQ(progressOf(running.row->bookName).size(), postsBeforeDelete);
    EXPECT_TRUE(eventsNamed(NetWork::kBookDownloadFinishedNotification, running.row->bookName).empty());
    EXPECT_TRUE(eventsNamed(NetWork::kStopUpdateNotification).empty());
    // The deleted book's index is left present but empty, and its download status goes back to 0.
    EXPECT_EQ(running.folder().readIndexText(), std::optional<std::string>(""));
    EXPECT_EQ(DataController::getBookDownloadStatus(running.row->bookPK), 0);

    const auto nextProgress = eventsNamed(NetWork::kDownloadProgressNotification, next.row->bookName);
    ASSERT_FALSE(nextProgress.empty());
    // 0.95 s leaves room for timer slack around the one-second delay before the next book starts.
    EXPECT_GE(std::chrono::duration<double>(nextProgress.front().at - deletedAt).count(), 0.95);
    EXPECT_EQ(eventsNamed(NetWork::kBookDownloadFinishedNotification, next.row->bookName).size(), 1u);
    EXPECT_FALSE(NetWork::createNetWork().isCancelTask());
}

// With nothing queued behind it, a delete of the running book posts the stop notice once, enables
// the idle timer again and empties the queue. Running for 1.5 s then shows that no late finished
// notice follows.
TEST_F(DownloadEngineTest, DeletingTheOnlyRunningBookLetsTheScreenLock) {
    slowLeiDianChapters(stub());
    const Book book = shelve(6, FixedBook::Large, 200);
    download(book);
    ASSERT_TRUE(stub().requests().waitForCount(10, std::chrono::seconds(60), ServiceRole::LeiDian));
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    postDelete(book.row->bookName, book.row->BookAuthor);
    EXPECT_EQ(eventsNamed(NetWork::kStopUpdateNotification).size(), 1u);
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
    EXPECT_EQ(queuedTasks(), 0u);
    ns::RunLoop::main().runFor(1.5);
    EXPECT_TRUE(eventsNamed(NetWork::kBookDownloadFinishedNotification).empty());
}

TEST_F(DownloadEngineTest, DeletingAQueuedBookOrANamesakeLeavesTheRunningBookAlone) {
    // The slower 0.1 s answers keep the first book running while both deletes are posted.
    slowLeiDianChapters(stub(), 0.1);
    const services::SampleBook& standard = sample(6, FixedBook::Standard);
    const Book running = shelve(standard);
    // The same title by another author, queued behind it.
    services::SampleBook otherAuthor = standard;
    otherAuthor.author = "另一位作者";
    const Book namesake = shelve(otherAuthor);
    const Book queued = shelve(6, FixedBook::Small);
    const Book last = shelve(5, FixedBook::Single);
    download(running);
    download(namesake);
    download(queued);
    download(last);
    ASSERT_TRUE(stub().requests().waitForCount(3, std::chrono::seconds(60), ServiceRole::LeiDian));

    postDelete(queued.row->bookName, queued.row->BookAuthor);
    postDelete(namesake.row->bookName, namesake.row->BookAuthor);
    EXPECT_FALSE(NetWork::createNetWork().isCancelTask());
    // What is left is the running book and the last one; the deleted queued book and the namesake
    // are gone.
    EXPECT_EQ(queuedTasks(), 2u);
    ASSERT_TRUE(waitIdle());

    // The running book went on without starting again.
    EXPECT_EQ(chapterRequestsFor(stub(), standard.id, "1"), 1u);
    const auto finished = eventsNamed(NetWork::kBookDownloadFinishedNotification);
    ASSERT_EQ(finished.size(), 2u);
    // The title is shared with the namesake, so the finished notice is told apart by its author.
    EXPECT_EQ(finished[0].object[1].stringValue(), standard.author);
    EXPECT_EQ(finished[1].object[0].stringValue(), last.row->bookName);
    EXPECT_EQ(running.folder().readIndex().size(), 20u);
    EXPECT_EQ(namesake.folder().readIndexText(), std::optional<std::string>(""));
    EXPECT_TRUE(progressOf(queued.row->bookName).empty());
}

TEST_F(DownloadEngineTest, ADeleteBetweenTheLastAnswerAndTheFinishingWorkLeavesNoTrace) {
    const Book book = shelve(6, FixedBook::Small);
    const Book next = shelve(6, FixedBook::Single);
    // When the last answer's progress is posted (main thread), the engine is held until a delete has
    // run: the finishing work is then already on its way and must find itself stale.
    bool armed = true;
    const auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        NetWork::kDownloadProgressNotification, ns::NotificationCenter::Queue::Posting,
        [&](const ns::Notification& notification) {
            const ns::Value* object = notification.objectAs<ns::Value>();
            // Acts only once, on the main-thread progress post of this book whose chapter value is
            // "2".
            if (!armed || !ns::isMainThread() || (*object)[0].stringValue() != book.row->bookName ||
                (*object)[3].stringValue() != "2") {
                return;
            }
            armed = false;
            // The lock is taken on the main thread and kept past the observer's return. The queued
            // block runs the delete and only then unlocks, so any finishing work already
            // dispatched meets the lock and runs after the delete.
            download_engine::lock().lock();
            ns::dispatchMain([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                postDelete(book.row->bookName, book.row->BookAuthor);
                download_engine::lock().unlock();
            });
        });
    download(book);
    download(next);
    ASSERT_TRUE(waitIdle());
    ns::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_FALSE(armed);
    EXPECT_TRUE(eventsNamed(NetWork::kBookDownloadFinishedNotification, book.row->bookName).empty());
    EXPECT_EQ(book.folder().readIndexText(), std::optional<std::string>(""));
    EXPECT_EQ(DataController::getBookDownloadStatus(book.row->bookPK), 0);
    // The next book started once, by the delete, not a second time by the stale run.
    EXPECT_EQ(chapterRequestsFor(stub(), sample(6, FixedBook::Single).id, "1"), 1u);
    EXPECT_EQ(eventsNamed(NetWork::kBookDownloadFinishedNotification, next.row->bookName).size(), 1u);
}

TEST_F(DownloadEngineTest, AReportOnItsWayWhenItsBookIsDeletedIsPostedBeforeTheDeleteReturnsAndNoneAfter) {
    // The loop's first report is held after the gate found it current until the delete has moved
    // the generation on, let the engine go and waits for it; the loop's next report is looked at
    // after that.
    HeldReport& held = HeldReport::shared();
    // Arming comes before installing the probe, so the first report of this run is the one that
    // gets held.
    held.arm();
    download_engine::ProgressGate::setProbe(&held);
    const Book book = shelve(6, FixedBook::Standard);
    download(book);
    // Waits until the chapter loop's first report is parked inside looked().
    ASSERT_TRUE(download_support::runUntil([&] { return held.hasLooked(1); }, 60));

    postDelete(book.row->bookName, book.row->BookAuthor);
    // A snapshot taken as the delete returns: it shows what the delete let through.
    const std::vector<std::int64_t> postedByTheDelete = progressOf(book.row->bookName);
    held.deleteReturned();
    const bool nextLooked = download_support::runUntil([&] { return held.hasLooked(2); }, 20);
    // The probe is removed before the asserts, so an early return cannot leave it installed for
    // later tests.
    download_engine::ProgressGate::setProbe(nullptr);
    ASSERT_TRUE(nextLooked);
    ASSERT_TRUE(waitIdle());

    // If this fails, the held report was freed only by the 60-second timeout.
    EXPECT_TRUE(held.released()) << "the delete neither waited for the held report nor returned";
    // Posted when the delete returned: the held report, and nothing after it.
    EXPECT_EQ(postedByTheDelete, std::vector<std::int64_t>{0});
    EXPECT_FALSE(held.nextOnItsWay()) << "a report looked at after the delete went on its way";
    EXPECT_EQ(progressOf(book.row->bookName), postedByTheDelete);
}

TEST_F(DownloadEngineTest, ATaskThatCannotStartIsReportedAndTheQueueGoesOn) {
    const Book good = shelve(4, FixedBook::Small);
    // A folder path taken by a file, a folder outside the downloads, and a built-in book.
    const Book blocked = shelve(4, FixedBook::Single);
    // The book's folder path is replaced by an ordinary file, so the folder cannot be created.
    fs::remove_all(blocked.folder().path());
    ASSERT_TRUE(ns::writeFileAtomically(blocked.folder().path(), "not a folder"));
    Book outside = shelve(3, FixedBook::Single);
    // A relative path that climbs out of the downloads folder.
    outside.row->bookDownloadLocalPath = "BooksDownloads/../../Documents/escaped";
    Book builtIn = shelve(4, FixedBook::Standard);
    builtIn.row->bookSource = 2;

    download(blocked);
    download(outside);
    download(builtIn);
    download(good);
    ASSERT_TRUE(waitIdle());

    // Two of the three bad tasks bring the same error message; the built-in book brings none.
    EXPECT_EQ(hudErrorsOnceThereAre(2),
              (std::vector<std::string>{"下载图书失败，建议您删除本书再重新下载!",
                                        "下载图书失败，建议您删除本书再重新下载!"}));
    // Nothing was created at the place the climbing path points to.
    EXPECT_FALSE(fs::exists(ns::appendingPathComponent(ns::documentsDirectory(), "escaped")));
    EXPECT_EQ(good.folder().readIndex().size(), 3u);
    EXPECT_EQ(eventsNamed(NetWork::kBookDownloadFinishedNotification).size(), 1u);
    // The good book finished alone, and no download key is left behind.
    EXPECT_TRUE(downloadKeys().empty());
    // The built-in book's index was not emptied under its row.
    EXPECT_EQ(DataController::getBookDownloadStatus(builtIn.row->bookPK), 0);
}

// Calling createNetWork again after each finished download must not add another delete observer.
TEST_F(DownloadEngineTest, TheDeleteHandlerIsRegisteredOnce) {
    const std::size_t observers = ns::NotificationCenter::defaultCenter().observerCount();
    for (int source : {3, 4}) {
        download(shelve(source, FixedBook::Single));
        ASSERT_TRUE(waitIdle());
        NetWork::createNetWork();
    }
    EXPECT_EQ(ns::NotificationCenter::defaultCenter().observerCount(), observers);
}

TEST_F(DownloadEngineTest, TheFirstServiceCoverIsFetchedAwayFromTheMainThread) {
    // A cover fetched on the caller's thread would hold download() for the whole delay and be in
    // place when it returns.
    constexpr double kCoverDelay = 2.0;
    // Only the first cover request is slowed, by 2 s.
    stub().faults().failNext(1, {FaultKind::Delay, 200, kCoverDelay}, ServiceRole::Covers);
    const Book book = shelve(1, FixedBook::Small);
    ASSERT_FALSE(book.folder().hasCover());
    const auto start = std::chrono::steady_clock::now();
    download(book);
    // download() returns well before the delayed cover answer, so the cover is not in place yet.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kCoverDelay);
    EXPECT_FALSE(book.folder().hasCover());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(book.folder().hasCover());
    EXPECT_EQ(stub().requests().forRole(ServiceRole::Covers).size(), 1u);
    // A second download keeps the cover it has.
    download(book);
    ASSERT_TRUE(waitIdle());
    // Still one cover request: the folder already has a cover.
    EXPECT_EQ(stub().requests().forRole(ServiceRole::Covers).size(), 1u);
}

TEST_F(DownloadEngineTest, ABookDeletedWhileItsCoverIsOnTheWayKeepsNoCover) {
    stub().faults().failNext(1, {FaultKind::Delay, 200, 0.5}, ServiceRole::Covers);
    // Search requests matching that path are slowed too, which keeps the large book's work going
    // while the cover is late.
    stub().faults().failPath("alals=1", {FaultKind::Delay, 200, 0.05}, -1, ServiceRole::WebSearch);
    const Book book = shelve(1, FixedBook::Large);
    download(book);
    ASSERT_TRUE(stub().requests().waitForCount(1, std::chrono::seconds(60), ServiceRole::Covers));
    // The shelf removes the folder, then tells the engine.
    ASSERT_TRUE(book.folder().remove());
    postDelete(book.row->bookName, book.row->BookAuthor);
    ASSERT_TRUE(waitIdle());
    // One second on the main loop lets the 0.5 s cover answer arrive and be handled before the
    // check.
    ns::RunLoop::main().runFor(1.0);
    EXPECT_FALSE(fs::exists(book.folder().coverPath()));
}

TEST_F(DownloadEngineTest, TheScreenStaysAwakeWhileAnyoneHoldsIt) {
    // A second holder of the idle-timer hold, taken before the engine takes its own.
    IdleTimerHold::acquire();  // as auto-read does
    const Book book = shelve(5, FixedBook::Small);
    download(book);
    // The book done and the engine's own hold let go: what is left is the other holder's.
    EXPECT_TRUE(download_support::runUntil(
        [&] {
            // holdCount falling to 1 or less means the engine's own hold has been released.
            return queuedTasks() == 0 && !eventsNamed(NetWork::kBookDownloadFinishedNotification).empty() &&
                   IdleTimerHold::holdCount() <= 1;
        },
        60));
    EXPECT_EQ(IdleTimerHold::holdCount(), 1);
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    IdleTimerHold::release();
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
}

TEST_F(DownloadEngineTest, HostileBookNamesKeepTheDownloadInsideItsFolder) {
    // Titles with a parent reference, a path separator, an embedded NUL (the length 7 keeps the
    // NUL and what follows it), 300 characters, and the index's own '\r' and '|||' separators.
    for (const std::string& name : {std::string("../x"), std::string("a/b"), std::string("..\0/etc", 7),
                                    std::string(300, 'n'), std::string("甲\r乙|||丙")}) {
        services::SampleBook hostile = sample(5, FixedBook::Special);
        hostile.title = name;
        const Book book = shelve(hostile);
        // A snapshot of the whole home tree before the download, so any new entry can be traced.
        const std::set<std::string> before = treeOf(ns::homeDirectory());
        download(book);
        ASSERT_TRUE(waitIdle());
        const std::string folder = "Library/" + book.row->bookDownloadLocalPath;
        for (const std::string& entry : treeOf(ns::homeDirectory())) {
            // Allowed: entries that were there before, entries inside the book's folder under
            // Library, and anything that starts with the database file name, which covers its side
            // files.
            if (before.contains(entry) || entry.starts_with(folder + "/") ||
                entry.starts_with("Library/BooksDB.sqlite")) {
                continue;
            }
            ADD_FAILURE() << "written outside the book folder: " << entry;
        }
        // Five index entries show that the separators in the title did not split or merge lines.
        EXPECT_EQ(book.folder().readIndex().size(), 5u);
    }
}

}  // namespace
