/*
 * Runs background fetches against the services from stub() and checks how the app answers the
 * system's completion handler and which shelf books it queues for update. Before each case
 * BackgroundFetchTest launches the app, turns Search_Update_Open on, registers the
 * DLViewControllerNav scene and switches to WiFi; cases that need another state change it
 * afterwards. shelve() adds a bare shelf row, while shelveDownloaded() also writes the book's
 * folder index and stored counts so the update engine can extend the book. fetch() and waitFor()
 * start a fetch and spin the main run loop until its first answer. The catalogue request counts,
 * the queue keys and the download_support reports then show what the fetch did.
 */
#include "app/lifecycle/LifecycleFixture.h"

#include "core/DataController.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "shelf/DLViewController.h"
#include "sources/download/BookFolder.h"
#include "support/DownloadBooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

using services::FixedBook;
using services::ServiceRole;
using Results = std::vector<ui::BackgroundFetchResult>;

class BackgroundFetchTest : public LifecycleFixture {
protected:
    // The launch settles before updates are switched on. The registered scene is what a fetch
    // needs to build the shelf screen; the last case removes it and the fetch fails.
    void SetUp() override {
        LifecycleFixture::SetUp();
        launchAndSettle();
        ns::UserDefaults::standard().setBool("Search_Update_Open", true);
        ui::Storyboard::named("Main").registerScene("DLViewControllerNav",
                                                    [] { return std::make_shared<DLViewController>(); });
        setNetwork(ns::ReachabilityKind::WiFi);
    }

    void setNetwork(ns::ReachabilityKind kind) {
        // Copies the current profile so that only reachability changes, then refresh() makes the
        // monitor take up the new kind.
        ns::DeviceProfile profile = ns::DeviceProfile::current();
        profile.reachability = kind;
        ns::DeviceProfile::setCurrent(profile);
        net::ReachabilityMonitor::shared().refresh();
    }

    // A shelf row for one of the stand-in's books, stored with `storedChapters` chapters.
    void shelve(int source, FixedBook which, std::int64_t storedChapters) {
        const services::SampleBook& sample = stub().library().fixed(source, which);
        BookModel book;
        book.bookSource = source;
        book.bookName = sample.title;
        book.BookAuthor = sample.author;
        book.bookDownloadWebPath = stub().library().catalogueAddress(sample);
        book.bookDownloadLocalPath = "BooksDownloads/" + sample.title;
        // Both counts start at storedChapters; for example, 18 stored for the source-5 book
        // against the 20 its source offers.
        book.bookDownloadStatus = storedChapters;
        book.bookSubCount = storedChapters;
        book.souGouBookID = sample.id;
        book.souGouBookMD = sample.secondId;
        // addDL returns the new row's key, which must be positive.
        ASSERT_GT(DataController::addDL(book), 0);
    }

    // A shelf book downloaded with its first `storedChapters` chapters: its folder, index and row.
    std::shared_ptr<BookModel> shelveDownloaded(int source, FixedBook which, std::int64_t storedChapters) {
        const services::SampleBook& sample = stub().library().fixed(source, which);
        auto row = download_support::shelve(sample);
        // Returns nullptr when download_support::shelve cannot create the row; the caller asserts
        // that every row it needs exists.
        if (!row) {
            return nullptr;
        }
        std::string index;
        // Writes one index record per stored chapter. The position k counts from zero while
        // chapter titles count from one, so storedChapters 18 writes positions 0 to 17 for
        // chapters 1 to 18.
        for (std::int64_t k = 0; k < storedChapters; ++k) {
            const int chapter = static_cast<int>(k) + 1;
            index += BookFolder::indexRecord(stub().library().chapterTitle(sample, chapter), k);
        }
        BookFolder::atRelativePath(row->bookDownloadLocalPath).writeIndex(index);
        // Brings the row's counts in line with the index, so the folder, the index and the
        // database agree before the fetch.
        DataController::updateBookDownloadStatus(row->bookPK, storedChapters,
                                                 static_cast<float>(ns::Date::now()));
        DataController::updateBookSubCount(row->bookPK, storedChapters);
        return row;
    }

    void shelveBuiltInBook() {
        BookModel book;
        book.bookSource = 2;
        book.bookName = "内置书";
        book.BookAuthor = "佚名";
        book.bookDownloadWebPath = "neizhiBooks";
        book.bookDownloadLocalPath = "BookCase_Local/内置书";
        ASSERT_GT(DataController::addDL(book), 0);
    }

    // Starts a background fetch; its answers collect in the list returned.
    std::shared_ptr<Results> fetch() {
        // The list is shared with the handler, so answers that arrive after fetch() returns still
        // land in it. Each answer appends, so a second answer would show as a second element.
        auto results = std::make_shared<Results>();
        ui::Application::shared().performBackgroundFetch(
            [results](ui::BackgroundFetchResult result) { results->push_back(result); });
        return results;
    }

    bool waitFor(const std::shared_ptr<Results>& results) {
        // Spins the main run loop until the first answer, with a limit of 60; it returns false if
        // no answer came.
        return ns::RunLoop::main().runUntil([&] { return !results->empty(); }, 60);
    }

    std::size_t catalogueRequests() {
        std::size_t n = 0;
        // Sums the requests over the five catalogue roles, so a total of zero means no book was
        // checked at all.
        for (ServiceRole role : {ServiceRole::WebSearch, ServiceRole::SouGou, ServiceRole::YiSou,
                                 ServiceRole::ZhuiShu, ServiceRole::LeiDian}) {
            n += stub().requests().forRole(role).size();
        }
        return n;
    }

    std::vector<std::string> queuedKeys() { return delegate().downloadList(); }
};

TEST_F(BackgroundFetchTest, WithAutomaticUpdatesOffTheFetchAnswersNewDataAtOnce) {
    shelve(5, FixedBook::Standard, 18);
    // With Search_Update_Open off, NewData is already in the list right after fetch() returns,
    // before the run loop turns. The two seconds that follow confirm that nothing was requested
    // and no shelf list was loaded.
    ns::UserDefaults::standard().setBool("Search_Update_Open", false);
    const auto results = fetch();
    EXPECT_EQ(*results, Results{ui::BackgroundFetchResult::NewData});
    ns::RunLoop::main().runFor(2);
    EXPECT_EQ(catalogueRequests(), 0u);
    EXPECT_EQ(delegate().booksList(), nullptr);
}

TEST_F(BackgroundFetchTest, OverWiFiTheBooksWithNewChaptersAreQueuedAndUpdated) {
    // Each book is stored below its source's count: 18 of 20, 17 of 20 and 2 of 3.
    const auto zhuiShu = shelveDownloaded(5, FixedBook::Standard, 18);  // 20 at the source
    const auto souGou = shelveDownloaded(3, FixedBook::Standard, 17);   // 20
    const auto leiDian = shelveDownloaded(6, FixedBook::Small, 2);      // 3
    ASSERT_TRUE(zhuiShu && souGou && leiDian);
    shelve(4, FixedBook::Standard, 20);  // up to date
    shelve(1, FixedBook::Standard, 0);   // the first service's answers are not read
    shelveBuiltInBook();                 // nothing to ask
    {
        // A screen has queued the SouGou book already.
        DownloadQueue& queue = delegate().downloads();
        std::vector<std::string> keys = queue.keys();
        // Queueing the source-3 book's key beforehand marks it as busy elsewhere. The fetch must
        // keep that key first in the queue and must not update the book, which is why its stored
        // count stays at 17.
        keys.push_back("墨页试读_试读者_3");
        queue.setKeys(std::move(keys));
    }

    auto results = std::make_shared<Results>();
    std::vector<std::string> queuedWhenAnswered;
    // Captures the queue at the moment of the answer, to show the books were queued before NewData
    // was reported.
    ui::Application::shared().performBackgroundFetch([&, results](ui::BackgroundFetchResult result) {
        results->push_back(result);
        queuedWhenAnswered = queuedKeys();
    });
    ASSERT_TRUE(waitFor(results));
    EXPECT_EQ(*results, Results{ui::BackgroundFetchResult::NewData});
    EXPECT_EQ(queuedWhenAnswered,
              (std::vector<std::string>{"墨页试读_试读者_3", "墨页试读_试读者_5", "三章小书_小墨_6"}));
    ASSERT_NE(delegate().booksList(), nullptr);
    // All six rows are loaded, but only five catalogue requests are made, because the built-in
    // book has nothing to ask.
    EXPECT_EQ(delegate().booksList()->size(), 6u);
    EXPECT_EQ(catalogueRequests(), 5u);

    // Each service was asked with the header fields it expects.
    EXPECT_EQ(stub().requests().last(ServiceRole::ZhuiShu)->header("User-Agent"),
              delegate().zhuiShuUserAgent());
    EXPECT_EQ(stub().requests().last(ServiceRole::SouGou)->header("User-Agent"),
              delegate().souGouUserAgent());
    EXPECT_EQ(stub().requests().last(ServiceRole::LeiDian)->header("Connection"), "keep-alive");

    // The update engine fetches the new chapters of the two queued books, one after the other.
    ASSERT_TRUE(download_support::runUntil([] { return download_support::engineIdle(); }, 60));
    // For each of the two newly queued books, the engine must end with the source's chapter count
    // in the folder index, with records in order, and in the row's stored and sub counts: 20 for
    // source 5 and 3 for source 6.
    for (const auto& [row, chapters] : {std::pair{zhuiShu, 20}, std::pair{leiDian, 3}}) {
        const auto report = download_support::inspect(*row);
        EXPECT_EQ(report.records, static_cast<std::size_t>(chapters)) << row->bookSource;
        EXPECT_TRUE(report.recordsInOrder);
        EXPECT_EQ(report.storedCount, chapters);
        EXPECT_EQ(DataController::getBookSubCount(row->bookPK), chapters);
    }
    EXPECT_EQ(download_support::inspect(*souGou).storedCount, 17);
    ASSERT_TRUE(download_support::runUntil(
        [] { return ui::Application::shared().applicationIconBadgeNumber() == 1; }, 10));
    const auto announced = ui::Application::shared().deliveredLocalNotifications();
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back().alertBody, "2本书有更新 《墨页试读》《三章小书》");
    // The engine lets go of the fetch's handler once its queue is empty (it was answered already).
    EXPECT_TRUE(download_support::runUntil([&] { return !delegate().completionHandler(); }, 60));
    EXPECT_EQ(results->size(), 1u);

    // The next check finds nothing new but the book that stays queued elsewhere.
    const auto again = fetch();
    ASSERT_TRUE(waitFor(again));
    EXPECT_EQ(*again, Results{ui::BackgroundFetchResult::NoData});
    EXPECT_EQ(queuedKeys(), std::vector<std::string>{"墨页试读_试读者_3"});
}

TEST_F(BackgroundFetchTest, WithoutWiFiTheFetchFailsAndALaterWiFiStillRunsTheCheck) {
    shelve(5, FixedBook::Standard, 18);
    // Over WWAN the check does not run: the fetch answers Failed and no catalogue is requested.
    setNetwork(ns::ReachabilityKind::WWAN);
    const auto results = fetch();
    ASSERT_TRUE(waitFor(results));
    EXPECT_EQ(*results, Results{ui::BackgroundFetchResult::Failed});
    EXPECT_EQ(catalogueRequests(), 0u);

    // Switching back to WiFi starts the check by itself, without a new fetch, and queues the
    // source-5 book. The earlier handler is not called a second time.
    setNetwork(ns::ReachabilityKind::WiFi);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !queuedKeys().empty(); }, 60));
    EXPECT_EQ(queuedKeys(), std::vector<std::string>{"墨页试读_试读者_5"});
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(results->size(), 1u);
}

TEST_F(BackgroundFetchTest, ASecondFetchReplacesTheFirstWithoutLosingIt) {
    shelve(5, FixedBook::Standard, 20);
    // Two fetches are started back to back. Each must get exactly one answer, NoData here because
    // the book's 20 chapters are current.
    const auto first = fetch();
    const auto second = fetch();
    ASSERT_TRUE(waitFor(second));
    ASSERT_TRUE(waitFor(first));
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(*first, Results{ui::BackgroundFetchResult::NoData});
    EXPECT_EQ(*second, Results{ui::BackgroundFetchResult::NoData});
}

TEST_F(BackgroundFetchTest, WithoutTheShelfSceneTheFetchFails) {
    // Without the scene the fetch answers Failed, sends no request and queues nothing.
    ui::Storyboard::named("Main").unregisterScene("DLViewControllerNav");
    shelve(5, FixedBook::Standard, 18);
    const auto results = fetch();
    ASSERT_TRUE(waitFor(results));
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(*results, Results{ui::BackgroundFetchResult::Failed});
    EXPECT_EQ(catalogueRequests(), 0u);
    EXPECT_TRUE(queuedKeys().empty());
}

}  // namespace
