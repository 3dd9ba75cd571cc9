/*
 * Exercises the update path: fetching only the new chapters for each source, progress counted on
 * top of the stored chapters, finishing when there is nothing new or the catalogue shrank, naming
 * untitled chapters, holding back when the database or the index cannot be read, stopping when the
 * book is deleted, and the single local notification that names the books updated in a pass.
 * storedBook sets up a folder index and row counts as if some chapters were already stored.
 * expectedRecords builds the index records an update should append, taking titles from the same
 * ChapterRequests the engine uses. notifications waits for the announcement, which comes on the
 * main queue once the engine is at rest, and the cases clear the event log under eventsLock
 * between runs.
 */
#include <filesystem>

#include "EngineFixture.h"
#include "sources/download/NetWorkDownloadEngine.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Paths.h"
#include "sources/requests/LeiDianChapterModel.h"

namespace fs = std::filesystem;

namespace {

using services::FaultKind;
using services::FixedBook;
using services::ServiceRole;

// Adds notification helpers and books prepared with chapters already stored to the engine fixture.
class UpdateEngineTest : public EngineTest {
protected:
    // The local notifications made so far (delivered or still waiting).
    static std::vector<ui::LocalNotification> madeNotifications() {
        ui::Application& application = ui::Application::shared();
        // Delivered notifications come first and the ones still scheduled follow, so each
        // notification appears once, wherever it is.
        std::vector<ui::LocalNotification> all = application.deliveredLocalNotifications();
        for (const auto& waiting : application.scheduledLocalNotifications()) {
            all.push_back(waiting);
        }
        return all;
    }

    // The local notifications once there is one: the engine announces on the main queue, after it
    // has come to rest.
    static std::vector<ui::LocalNotification> notifications() {
        std::vector<ui::LocalNotification> all;
        // Returns what it gathered even when the bound runs out, so a missing announcement shows
        // up as an empty list.
        download_support::runUntil(
            [&] {
                all = madeNotifications();
                return !all.empty();
            },
            60);
        return all;
    }

    void forgetNotifications() {
        // Reset drops the application's recorded state, so the fixture delegate is set again
        // straight after it.
        ui::Application::shared().reset();
        ui::Application::shared().setDelegate(delegate);
    }

    // A book whose folder and row already hold `stored` chapters of `catalogue` (titles "旧k").
    Book storedBook(const services::SampleBook& sample, std::size_t chapters, std::int64_t stored) {
        // The book is shelved with a catalogue of `chapters` entries; only the first `stored` of
        // them get index records.
        Book book = shelve(sample, chapters);
        std::string index;
        // One record per stored chapter, k from 0 to stored - 1; with stored 0 the index is
        // written empty.
        for (std::int64_t k = 0; k < stored; ++k) {
            index += BookFolder::indexRecord("旧" + std::to_string(k), k);
        }
        EXPECT_TRUE(book.folder().writeIndex(index));
        // Download status and sub count are both set to `stored`, the point an update continues
        // from.
        DataController::updateBookDownloadStatus(book.row->bookPK, stored,
                                                 static_cast<float>(ns::Date::now()));
        DataController::updateBookSubCount(book.row->bookPK, stored);
        return book;
    }

    std::string expectedRecords(const Book& book, std::size_t from, std::size_t to) {
        auto requests = ChapterRequests::forTask(book.catalogue.detail,
                                                 download_support::makeTask(*book.row, book.catalogue, 1));
        std::string records;
        for (std::size_t k = from; k < to; ++k) {
            // A chapter with no title is recorded as "章节错误", the same name the download path gives
            // it.
            records += BookFolder::indexRecord(requests->title(k).value_or("章节错误"),
                                               static_cast<std::int64_t>(k));
        }
        return records;
    }
};

TEST_F(UpdateEngineTest, AnUpdateFetchesOnlyTheNewChaptersOfEachSource) {
    for (int source : services::kSources) {
        SCOPED_TRACE(source);
        forgetNotifications();
        const services::SampleBook& growing = sample(source, FixedBook::Growing);
        Book book = shelve(growing);
        download(book);
        ASSERT_TRUE(waitIdle());
        const std::string before = *ns::readFile(book.folder().indexPath());
        // The reader has seen every chapter so far.
        DataController::updateBookIsNew(growing.title, growing.author, 0, source);

        // Three more chapters: the catalogue grows from 10 to 13, so the update must fetch indices
        // 10, 11 and 12.
        stub().library().grow(growing, 3);
        book.catalogue = *download_support::fetchCatalogue(growing);
        ASSERT_EQ(book.catalogue.count(), 13u);
        stub().requests().clear();
        update(book);
        ASSERT_TRUE(waitIdle());

        // One request per new chapter; the ten stored chapters are not asked for again.
        EXPECT_EQ(stub().requests().count(), 3u);
        // The old index bytes stay untouched at the front, with the records for 10 to 12 after
        // them.
        EXPECT_EQ(ns::readFile(book.folder().indexPath()), before + expectedRecords(book, 10, 13));
        for (std::int64_t k = 0; k < 13; ++k) {
            EXPECT_TRUE(book.folder().readChapter(k, source)) << k;
        }
        EXPECT_TRUE(ns::isExcludedFromBackup(book.folder().chapterPath(12)));
        EXPECT_EQ(DataController::getBookDownloadStatus(book.row->bookPK), 13);
        EXPECT_EQ(DataController::getBookSubCount(book.row->bookPK), 13);
        EXPECT_EQ(DataController::getBookIsNew(growing.title, growing.author, source), 3);

        const auto finished = eventsNamed(NetWork::kBookUpdateFinishedNotification);
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].object, ns::Value(growing.title));
        const auto shown = notifications();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].alertBody, "1本书有更新 《连载不停》");
        EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 1);
        EXPECT_TRUE(downloadKeys().empty());
        // Cleared under the lock so the next source starts with no events from this one.
        std::lock_guard guard(eventsLock);
        events.clear();
    }
}

TEST_F(UpdateEngineTest, ProgressCountsFromTheStoredChapters) {
    struct Case {
        std::int64_t stored;
        std::size_t chapters;
        std::vector<std::int64_t> preparing;
        std::int64_t last;
    };
    // Chapter-loop posts fall on even chapter indices of the whole catalogue; the batch adds the
    // stored count to its finished requests.
    for (const Case& c :
         {Case{101, 105, {20, 20}, 94}, Case{100, 120, {20, 20, 20, 21, 21, 22, 22, 22, 23, 23}, 110}}) {
        SCOPED_TRACE(c.stored);
        const Book book = storedBook(sample(6, FixedBook::Large), c.chapters, c.stored);
        update(book);
        ASSERT_TRUE(waitIdle());
        std::vector<std::int64_t> preparing;
        std::vector<std::int64_t> finishing;
        // Posts made off the main thread come from the chapter loop and posts on it from the
        // finishing batch; field 3 holds the count and field 4 the catalogue size.
        for (const Event& event : eventsNamed(NetWork::kDownloadProgressNotification, book.row->bookName)) {
            (event.onMainThread ? finishing : preparing)
                .push_back(ns::integerValue(event.object[3].stringValue()));
            EXPECT_EQ(event.object[4].stringValue(), std::to_string(c.chapters));
        }
        EXPECT_EQ(preparing, c.preparing);
        ASSERT_FALSE(finishing.empty());
        EXPECT_EQ(finishing.back(), c.last);
        if (c.stored == 101) {
            EXPECT_EQ(finishing, (std::vector<std::int64_t>{82, 94}));
        }
        std::lock_guard guard(eventsLock);
        events.clear();
    }
}

TEST_F(UpdateEngineTest, NothingNewStillFinishesAndAShrunkCatalogueLowersNoCount) {
    struct Case {
        std::size_t catalogue;
        std::int64_t count;
    };
    // In the first case the catalogue matches the 20 stored chapters; in the second it has 15, and
    // both counts must stay at 20, not drop to 15.
    for (const Case& c : {Case{20, 20}, Case{15, 20}}) {
        SCOPED_TRACE(c.catalogue);
        forgetNotifications();
        const Book book = storedBook(sample(3, FixedBook::Standard), c.catalogue, 20);
        const std::string before = *ns::readFile(book.folder().indexPath());
        stub().requests().clear();
        update(book);
        ASSERT_TRUE(waitIdle());
        // Nothing is requested in either case, yet the update still posts its finish once and
        // makes one announcement.
        EXPECT_EQ(stub().requests().count(), 0u);
        EXPECT_EQ(ns::readFile(book.folder().indexPath()), before);
        EXPECT_EQ(DataController::getBookDownloadStatus(book.row->bookPK), c.count);
        EXPECT_EQ(DataController::getBookSubCount(book.row->bookPK), c.count);
        EXPECT_EQ(eventsNamed(NetWork::kBookUpdateFinishedNotification, book.row->bookName).size(), 1u);
        const auto shown = notifications();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].alertBody, "1本书有更新 《墨页试读》");
        std::lock_guard guard(eventsLock);
        events.clear();
    }
}

TEST_F(UpdateEngineTest, EmptyTitlesAreNamedByADownloadAndKeptEmptyByAnUpdate) {
    Book book = shelve(sample(6, FixedBook::Large), 5);
    std::vector<std::shared_ptr<ChapterEntry>> full = book.catalogue.entries;
    // Chapters 1 and 3 are replaced by copies with empty names, so the entries the catalogue
    // shares stay as they were.
    for (std::size_t k : {1u, 3u}) {
        auto untitled =
            std::make_shared<LeiDianChapterModel>(*std::dynamic_pointer_cast<LeiDianChapterModel>(full[k]));
        untitled->chapterName = "";
        full[k] = untitled;
    }
    // The download covers chapters 0 to 2, including untitled 1; the update then adds 3 and 4,
    // including untitled 3.
    book.catalogue.entries = {full.begin(), full.begin() + 3};
    download(book);
    ASSERT_TRUE(waitIdle());
    book.catalogue.entries = full;
    update(book);
    ASSERT_TRUE(waitIdle());
    const std::vector<BookIndexRecord> records = book.folder().readIndex();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1].title, "章节错误");
    EXPECT_EQ(records[3].title, "");
    // In the raw index the empty title of record 3 sits right before its file name, with nothing
    // between.
    EXPECT_NE(ns::readFile(book.folder().indexPath())->find("\r|||3.txt\r"), std::string::npos);

    // A first-service chapter without a title is named in an update too.
    Book web = shelve(1, FixedBook::Small);
    ns::Value data = web.catalogue.detail["data"];
    ns::Value group = data["group"];
    ns::Value chapter = group[2];
    // The null text is written back up through group and data into detail, so the catalogue the
    // update uses carries it.
    chapter.set("text", ns::Value());
    group.setAt(2, chapter);
    data.set("group", group);
    web.catalogue.detail.set("data", data);
    // Two chapters are stored and the index holds two records, so the update starts at chapter 2,
    // the untitled one.
    DataController::updateBookDownloadStatus(web.row->bookPK, 2, 0);
    ASSERT_TRUE(web.folder().writeIndex(BookFolder::indexRecord("一", 0) + BookFolder::indexRecord("二", 1)));
    update(web);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(web.folder().readIndex().back(), (BookIndexRecord{"章节错误", "2.txt"}));
}

TEST_F(UpdateEngineTest, WithoutTheStoredCountNothingIsFetchedOrWritten) {
    const Book book = storedBook(sample(5, FixedBook::Standard), 20, 12);
    const std::string before = *ns::readFile(book.folder().indexPath());
    const std::string database = ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite");
    // The database is moved aside and a directory is put at its path so it cannot be opened; it is
    // put back before the checks.
    fs::rename(database, database + ".away");
    fs::create_directory(database);
    stub().requests().clear();
    update(book);
    ASSERT_TRUE(waitIdle());
    fs::remove(database);
    fs::rename(database + ".away", database);

    // Without the stored count the update sends nothing, writes nothing, posts no progress or
    // finish and leaves no download key.
    EXPECT_EQ(stub().requests().count(), 0u);
    EXPECT_EQ(ns::readFile(book.folder().indexPath()), before);
    EXPECT_EQ(DataController::getBookDownloadStatus(book.row->bookPK), 12);
    EXPECT_TRUE(eventsNamed(NetWork::kBookUpdateFinishedNotification).empty());
    EXPECT_TRUE(eventsNamed(NetWork::kDownloadProgressNotification).empty());
    EXPECT_TRUE(downloadKeys().empty());
}

TEST_F(UpdateEngineTest, AnIndexThatCannotBeReadGetsNoCountsAhead) {
    const Book book = storedBook(sample(4, FixedBook::Standard), 15, 10);
    // Bytes that cannot be read as an index: the update must not write past them or move the
    // counts.
    ASSERT_TRUE(ns::writeFileAtomically(book.folder().indexPath(), "\xff\xfe broken"));
    update(book);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(ns::readFile(book.folder().indexPath()), std::optional<std::string>("\xff\xfe broken"));
    EXPECT_EQ(DataController::getBookDownloadStatus(book.row->bookPK), 10);
    EXPECT_EQ(DataController::getBookSubCount(book.row->bookPK), 10);
    // Even so the update finishes and announces once.
    EXPECT_EQ(eventsNamed(NetWork::kBookUpdateFinishedNotification).size(), 1u);
    ASSERT_EQ(notifications().size(), 1u);
}

TEST_F(UpdateEngineTest, TheKeptFetchHandlerIsDroppedWithoutACall) {
    bool called = false;
    // The engine is expected to drop this handler without calling it, which the wait below sees as
    // an empty handler.
    delegate->setCompletionHandler([&called](ui::BackgroundFetchResult) { called = true; });
    update(storedBook(sample(6, FixedBook::Small), 3, 3));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(download_support::runUntil([&] { return !delegate->completionHandler(); }, 60));
    EXPECT_FALSE(called);
}

TEST_F(UpdateEngineTest, DeletingTheBookStopsItsUpdate) {
    // While the requests are still being built: no batch is left behind and nothing is posted.
    {
        // 3000 chapters with none stored keep the engine building requests long enough for the
        // delete to land first.
        const Book book = storedBook(sample(6, FixedBook::Large), 3000, 0);
        stub().requests().clear();
        std::size_t posts = 0;
        {
            // The engine is held from the start to the delete, so the delete lands before the
            // chapter loop has queued its first group, however the threads are scheduled.
            std::lock_guard hold(download_engine::lock());
            update(book);
            postDelete(book.row->bookName, book.row->BookAuthor);
            // Counted while the lock is still held; no further progress post may appear once the
            // engine runs again.
            posts = progressOf(book.row->bookName).size();
        }
        ASSERT_TRUE(waitIdle());
        ns::RunLoop::main().runFor(0.3);
        EXPECT_EQ(stub().requests().count(), 0u);
        EXPECT_EQ(progressOf(book.row->bookName).size(), posts);
        // No download queue is left behind.
        EXPECT_FALSE(NetWork::createNetWork().downLoadQue());
    }
    // While its requests run: the progress stops and the finishing work does not run.
    {
        // Every LeiDian chapter answer is delayed, so requests are still running once ten have
        // been sent.
        stub().faults().failPath("appNovelContent", {FaultKind::Delay, 200, 0.05}, -1, ServiceRole::LeiDian);
        const Book book = storedBook(sample(6, FixedBook::Large), 200, 100);
        update(book);
        ASSERT_TRUE(stub().requests().waitForCount(10, std::chrono::seconds(60), ServiceRole::LeiDian));
        postDelete(book.row->bookName, book.row->BookAuthor);
        const std::size_t posts = progressOf(book.row->bookName).size();
        ASSERT_TRUE(waitIdle());
        ns::RunLoop::main().runFor(0.3);
        EXPECT_EQ(progressOf(book.row->bookName).size(), posts);
        EXPECT_TRUE(eventsNamed(NetWork::kBookUpdateFinishedNotification).empty());
        // The index and status keep the 100 chapters stored before the update, with nothing added
        // by the stopped one.
        EXPECT_EQ(book.folder().readIndex().size(), 100u);
        EXPECT_EQ(DataController::getBookDownloadStatus(book.row->bookPK), 100);
    }
}

TEST_F(UpdateEngineTest, OneAnnouncementNamesEveryBookUpdatedInAPass) {
    const Book a = storedBook(sample(3, FixedBook::Small), 3, 2);
    const Book b = storedBook(sample(4, FixedBook::Single), 1, 1);

    // Two books, one pass: one notification, the badge 1, silent without the sound setting.
    ns::UserDefaults::standard().removeObjectForKey("UpBookPushSound");
    update(a);
    update(b);
    ASSERT_TRUE(waitIdle());
    auto shown = notifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].alertBody, "2本书有更新 《三章小书》《一章完》");
    EXPECT_EQ(shown[0].soundName, "");
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 1);
    EXPECT_EQ(ui::Application::shared().registeredUserNotificationTypes(), 7u);
    // The list of updated names is empty again once the announcement is made.
    EXPECT_FALSE(NetWork::createNetWork().updateBookArry());

    // The same book twice before the queue empties is named twice; the sound follows the setting.
    forgetNotifications();
    ns::UserDefaults::standard().setBool("UpBookPushSound", true);
    update(a);
    // Two updates of the same book before the queue empties put its name in the list twice.
    update(a);
    ASSERT_TRUE(waitIdle());
    shown = notifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].alertBody, "2本书有更新 《三章小书》《三章小书》");
    EXPECT_EQ(shown[0].soundName, ui::LocalNotificationDefaultSoundName);

    // A whole download last in the queue announces nothing; its names wait for the next update.
    forgetNotifications();
    ns::UserDefaults::standard().setBool("UpBookPushSound", false);
    const Book fresh = shelve(5, FixedBook::Small);
    update(a);
    // The download is last in the queue, so nothing is announced and the update's name waits in
    // updateBookArry.
    download(fresh);
    ASSERT_TRUE(waitIdle());
    // An announcement would have come within this while.
    ns::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(madeNotifications().empty());
    EXPECT_EQ(NetWork::createNetWork().updateBookArry(),
              std::optional<std::vector<std::string>>({"三章小书"}));
    // The next update announces the waiting name together with its own.
    update(b);
    ASSERT_TRUE(waitIdle());
    shown = notifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].alertBody, "2本书有更新 《三章小书》《一章完》");
    EXPECT_EQ(shown[0].soundName, "");
    // The setting is removed again so later cases start without it.
    ns::UserDefaults::standard().removeObjectForKey("UpBookPushSound");
}

}  // namespace
