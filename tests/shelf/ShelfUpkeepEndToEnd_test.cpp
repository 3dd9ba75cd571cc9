// The shelf's upkeep in the running interface against the stand-in services: the services add
// chapters to three shelf books and a pull on the shelf updates them one after another; a long press
// clears a book away and downloads another again; the background fetch runs the shelf's check and
// hears once how it went.
#include "ShelfUpkeepFixture.h"

#include "core/Common.h"
#include "platform/kit/StatusBarMessage.h"
#include "platform/ui/ActionSheet.h"

namespace {

using services::FixedBook;

class ShelfUpkeepEndToEndTest : public ShelfUpkeepFixture {
protected:
    // A cover for the book, saved where the shelf row says.
    static std::string giveCover(const BookModel& book) {
        // saveCover returns a name, not a path. The caller joins it to Common::BookLocalPicDir()
        // to find the file.
        BookFolder folder = BookFolder::atRelativePath(book.bookDownloadLocalPath);
        return folder.saveCover(gfx::Image::withColor(gfx::Color(0.2, 0.4, 0.8)));
    }
};

TEST_F(ShelfUpkeepEndToEndTest, PullUpdatesThreeBooksThenClearAndDownloadAgain) {
    std::vector<std::shared_ptr<BookModel>> books;
    start(
        [&] {
            // Sources 3, 5 and 6 hold 20, 3 and 1 stored chapters, so after growing by 2 each
            // expects 22, 5 and 3.
            books.push_back(shelveStored(3, FixedBook::Standard, 20, stub()));
            books.push_back(shelveStored(5, FixedBook::Small, 3, stub()));
            books.push_back(shelveStored(6, FixedBook::Single, 1, stub()));
        },
        {{"DLBOOK_TYPE", ns::Value(1)}});
    app().selectTab("书架");
    for (const auto& book : books) {
        // The nested conditional maps each source back to the FixedBook it was shelved with, so
        // the services grow the same sample by two chapters.
        stub().library().grow(stub().library().fixed(static_cast<int>(book->bookSource),
                                                     book->bookSource == 3   ? FixedBook::Standard
                                                     : book->bookSource == 5 ? FixedBook::Small
                                                                             : FixedBook::Single),
                              2);
    }
    std::vector<std::string> finished;
    auto observer = std::make_shared<int>(0);
    ns::NotificationCenter::defaultCenter().addObserverForName(
        NetWork::kBookUpdateFinishedNotification, ns::NotificationCenter::Queue::Main,
        [&](const ns::Notification& notification) {
            const ns::Value* name = notification.objectAs<ns::Value>();
            finished.push_back(name ? name->stringValue() : "");
        },
        observer);
    kit::StatusBarMessage::reset();

    // The books are asked about in shelf order, and the engine takes them in that order.
    std::vector<std::string> order;
    // The shelf order is taken before the pull, because the finish notifications are expected to
    // arrive in that order.
    for (const auto& book : shelf().booksList) {
        order.push_back(book->bookName);
    }
    // The pull, as the user makes it.
    app().ui().swipe({187, 200}, {187, 480}, 0.5);
    app().ui().pump();
    EXPECT_TRUE(shown(ShelfUpkeep::kCheckingText));
    // The ASSERT ends the test if three finish notifications do not come within 60 seconds.
    ASSERT_TRUE(testsupport::runUntil([&] { return finished.size() == 3; }, 60));
    ASSERT_TRUE(waitEngineIdle());
    EXPECT_EQ(finished, order);
    EXPECT_FALSE(hudShows(ShelfUpkeep::kCheckingText));
    std::vector<std::string> said;
    for (const auto& record : kit::StatusBarMessage::history()) {
        said.push_back(record.text);
    }
    for (const auto& book : books) {
        SCOPED_TRACE(book->bookName);
        EXPECT_EQ(std::count(finished.begin(), finished.end(), book->bookName), 1);
        EXPECT_EQ(std::count(said.begin(), said.end(), book->bookName + "更新完成"), 1);
        // book->bookSubCount still holds the count set by shelveStored, so this expects the stored
        // count plus the two grown chapters.
        EXPECT_EQ(DataController::getBookSubCount(book->bookPK), book->bookSubCount + 2);
        const auto report = download_support::inspect(*book);
        EXPECT_EQ(report.records, static_cast<std::size_t>(book->bookSubCount + 2));
        EXPECT_TRUE(report.recordsInOrder);
        // The UI is pumped before each cell lookup so the new-chapter tag reflects the finished
        // update.
        app().ui().pump();
        ShelfBookCell* shownCell = cellOf(*book);
        ASSERT_NE(shownCell, nullptr);
        EXPECT_FALSE(shownCell->haveNewSubTag->isHidden());
    }
    ns::NotificationCenter::defaultCenter().removeObserver(observer);

    // "清除缓存" takes the row, the folder and the cover away.
    const auto& cleared = books[1];
    // A cover is saved so a real file sits under the cover directory before the clear.
    const std::string cover = giveCover(*cleared);
    ASSERT_FALSE(cover.empty());
    const std::string coverPath = Common::BookLocalPicDir() + "/" + cover;
    const std::string folder = Common::saveBookPath(cleared->bookDownloadLocalPath);
    ASSERT_TRUE(ns::FileManager::defaultManager().exists(coverPath));
    longPress(*cleared);
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1U);
    ASSERT_TRUE(app().ui().tapText("清除缓存"));
    app().ui().advance(1.5);
    ASSERT_TRUE(testsupport::runUntil([&] { return !ns::FileManager::defaultManager().exists(folder); }));
    // A bookPK of 0 from the lookup means the download row is gone.
    EXPECT_EQ(DataController::getABookDataFromDL(cleared->bookName, cleared->BookAuthor, cleared->bookSource)
                  ->bookPK,
              0);
    // One of the three books was cleared, leaving two shelf items.
    EXPECT_EQ(collection().numberOfItemsInSection(0), 2);
    EXPECT_EQ(cellOf(*cleared), nullptr);

    // "重新缓存" downloads a book again from its first chapter.
    const auto& again = books[0];
    longPress(*again);
    ASSERT_TRUE(app().ui().tapText("重新缓存"));
    app().ui().pump();
    // Waiting first for the engine to turn busy keeps waitEngineIdle from returning before the new
    // download has started.
    ASSERT_TRUE(testsupport::runUntil([&] { return !download_support::engineIdle(); }, 60));
    ASSERT_TRUE(waitEngineIdle());
    const auto report = download_support::inspect(*again);
    // The Standard book had 20 chapters plus 2 grown, so a download from the first chapter stores
    // 22 records.
    EXPECT_EQ(report.records, 22U);
    EXPECT_TRUE(report.recordsInOrder);
    EXPECT_EQ(report.goodChapters, 22U);
    EXPECT_EQ(DataController::getBookDownloadStatus(again->bookPK), 22);
}

TEST_F(ShelfUpkeepEndToEndTest, TheFetchRunsTheShelfCheckAndAnswersOnce) {
    std::shared_ptr<BookModel> book;
    // Search_Update_Open is set true before the shelf starts, and the background fetch then runs
    // the shelf check.
    start([&] { book = shelveStored(4, FixedBook::Standard, 20, stub()); },
          {{"Search_Update_Open", ns::Value(true)}});
    stub().library().grow(stub().library().fixed(4, FixedBook::Standard), 1);
    std::vector<ui::BackgroundFetchResult> results;
    ui::Application::shared().performBackgroundFetch(
        [&](ui::BackgroundFetchResult result) { results.push_back(result); });
    ASSERT_TRUE(testsupport::runUntil([&] { return !results.empty(); }, 60));
    EXPECT_EQ(results, std::vector<ui::BackgroundFetchResult>{ui::BackgroundFetchResult::NewData});
    ASSERT_TRUE(waitEngineIdle());
    EXPECT_EQ(DataController::getBookSubCount(book->bookPK), 21);
    // Running the main loop one more second gives a second completion call time to arrive, so the
    // size check shows the fetch answered once.
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(results.size(), 1U);
}

}  // namespace
