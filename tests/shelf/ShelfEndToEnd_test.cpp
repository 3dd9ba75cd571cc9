// The shelf against the stand-in services: two books whose download never ran (as a cache action
// leaves them) are resumed by a tap and downloaded while their overlays follow; then, with the
// services gone and no network, a tap flies a cover into the reading screen, which shows the
// book's first chapter and turns into the next, and leaving it lands the cover on the first cell.
// And the background fetch's shelf scene runs the shelf's check.
#include "ShelfFixture.h"

#include "core/MainStoryboard.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Strings.h"
#include "platform/ui/ImageView.h"
#include "reader/E_SettingTopBar.h"
#include "reader/PageReadingViewController.h"
#include "sources/NetWork.h"
#include "support/ReaderOpeners.h"

namespace {

using services::FixedBook;

class ShelfEndToEndTest : public ShelfFixture {};

TEST_F(ShelfEndToEndTest, ResumeBothThenReadOffline) {
    std::shared_ptr<BookModel> souGou;
    std::shared_ptr<BookModel> yiSou;
    useRealReader();
    start([&] {
        souGou = shelve(3, FixedBook::Small, 0, 0, stub());
        yiSou = shelve(4, FixedBook::Standard, 0, 0, stub());
    });
    ASSERT_EQ(collection().numberOfItemsInSection(0), 2);
    auto rowOf = [&](const std::shared_ptr<BookModel>& book) {
        for (int i = 0; i < 2; ++i) {
            if (cell(i)->oneBook->bookPK == book->bookPK) {
                return i;
            }
        }
        return -1;
    };

    // Every progress report the cells take, seen by an observer registered after them.
    std::vector<double> seen;
    auto observer = std::make_shared<int>(0);
    ns::NotificationCenter::defaultCenter().addObserverForName(
        NetWork::kDownloadProgressNotification, ns::NotificationCenter::Queue::Main,
        [&](const ns::Notification&) {
            const int row = rowOf(yiSou);
            if (row >= 0 && !cell(row)->progressView->isHidden()) {
                seen.push_back(cell(row)->progressView->progress());
            }
        },
        observer);

    tap(rowOf(souGou));
    app().ui().advance(0.6);
    tap(rowOf(yiSou));
    ASSERT_TRUE(testsupport::runUntil(
        [&] {
            return DataController::getBookDownloadStatus(souGou->bookPK) == 3 &&
                   DataController::getBookDownloadStatus(yiSou->bookPK) == 20;
        },
        30));
    ASSERT_TRUE(testsupport::runUntil(
        [&] { return hudCount("下载完成") == 2 && download_support::engineIdle(); }, 60));
    ns::NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double p) { return p > 0.01 && p < 1; }));
    EXPECT_TRUE(cell(rowOf(yiSou))->progressView->isHidden());

    // Offline from here.
    stopServices();
    ns::DeviceProfile profile = ns::DeviceProfile::current();
    profile.reachability = ns::ReachabilityKind::None;
    ns::DeviceProfile::setCurrent(profile);

    app().ui().advance(0.6);
    const int row = rowOf(yiSou);
    reader_support::readingDefaults();
    tap(row);
    std::shared_ptr<LookChapterViewController> reader = shelf().coverFlight().reader();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->bookName, yiSou->bookName);
    app().ui().advance(0.1 + ShelfCoverFlight::kFlipDuration + 0.1);
    EXPECT_EQ(shelf().presentedViewController(), reader.get());
    EXPECT_FALSE(reader->dlDelegate.expired());

    // The book's first chapter, read from its folder.
    ASSERT_TRUE(reader->pageOnScreen());
    EXPECT_EQ(reader->currentChapter, 0);
    ASSERT_GT(reader->chapters().size(), 1U);
    EXPECT_NE(reader->contentText(), ns::toUtf16(LookChapterViewController::kLongMissingText));
    EXPECT_FALSE(reader_support::pageText(*reader).empty());

    // Taps on the page's right third turn its pages into the next chapter.
    tapPagesUntilChapter(*reader, 1, 400);
    ASSERT_EQ(reader->currentChapter, 1);
    EXPECT_EQ(reader->currentPage(), 0);
    EXPECT_EQ(reader->pageOnScreen()->chapterNameLabel()->text(), reader->chapters()[1]);

    // Leaving the reader hands the shelf its return: the book read last is first in the order by
    // last opening.
    reader->comeBackBeforeviewController();
    app().ui().advance(0.1 + ShelfCoverFlight::kFlipDuration + 0.5);
    EXPECT_EQ(shelf().presentedViewController(), nullptr);
    EXPECT_EQ(shelf().coverFlight().returnedBook().name, yiSou->bookName);
    EXPECT_EQ(shelf().coverFlight().returnedBook().author, yiSou->BookAuthor);
    // The reader hands back the source of its online record, which a book opened from the shelf
    // does not have.
    EXPECT_EQ(shelf().coverFlight().returnedBook().source, 0);
    EXPECT_EQ(shelf().coverFlight().flipImageView()->superview(), nullptr);
    EXPECT_EQ(cell(0)->oneBook->bookPK, yiSou->bookPK);
    EXPECT_EQ(session().currentviewType(), ViewType::Shelf);
}

TEST_F(ShelfEndToEndTest, LeaveByTheTopBarReopenWhereLeftAndOpenABookmark) {
    std::shared_ptr<BookModel> book;
    useRealReader();
    start([&] { book = shelve(3, FixedBook::Small, 0, 0, stub()); });
    tap(0);
    ASSERT_TRUE(testsupport::runUntil(
        [&] {
            return DataController::getBookDownloadStatus(book->bookPK) == 3 && download_support::engineIdle();
        },
        30));
    app().ui().advance(0.6);
    reader_support::readingDefaults();
    const auto openReader = [&] {
        tap(0);
        app().ui().advance(0.1 + ShelfCoverFlight::kFlipDuration + 0.1);
        return shelf().coverFlight().reader();
    };
    const auto turn = [&] {
        app().ui().advance(0.35);
        app().ui().tap({330, 300});
        app().ui().advance(0.6);
    };

    // Across the first chapter's end, then one page on.
    auto reader = openReader();
    ASSERT_TRUE(reader && reader->pageOnScreen());
    int taps = 0;
    while (reader->currentChapter == 0 && ++taps < 400) {
        turn();
    }
    ASSERT_EQ(reader->currentChapter, 1);
    turn();
    ASSERT_EQ(reader->currentPage(), 1);

    // A middle tap brings the bars; their back button leaves, and the cover flies back.
    app().ui().tap({187, 300});
    app().ui().advance(0.5);
    auto bar = reader->menus().topBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(app().ui().tapView(*bar->backButton()));
    app().ui().advance(0.1 + ShelfCoverFlight::kFlipDuration + 0.5);
    EXPECT_EQ(shelf().presentedViewController(), nullptr);
    EXPECT_EQ(shelf().coverFlight().returnedBook().name, book->bookName);
    EXPECT_EQ(shelf().coverFlight().flipImageView()->superview(), nullptr);

    // Reopened on the same chapter and page.
    app().ui().advance(0.6);
    reader = openReader();
    ASSERT_TRUE(reader && reader->pageOnScreen());
    EXPECT_EQ(reader->currentChapter, 1);
    EXPECT_EQ(reader->currentPage(), 1);

    // A bookmark from the top bar; a jump to the first chapter; the bookmark opens its page.
    app().ui().advance(0.6);
    app().ui().tap({187, 300});
    app().ui().advance(0.5);
    bar = reader->menus().topBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(app().ui().tapView(*bar->multifunctionBtn));
    ASSERT_GT(reader->position().bookmarkId(), 0);
    reader->readingSpecifiedSection(1, true);
    app().ui().advance(0.6);
    EXPECT_EQ(reader->currentChapter, 0);
    auto marks =
        DataController::queryBookMark(book->bookPK, book->bookName, book->BookAuthor,
                                      LookChapterViewController::interceptionLink(book->bookDownloadWebPath));
    ASSERT_TRUE(marks);
    ASSERT_EQ(marks->size(), 1u);
    reader->readingBookMark(marks->front());
    app().ui().advance(0.6);
    EXPECT_EQ(reader->currentChapter, 1);
    EXPECT_EQ(reader->currentPage(), 1);
    EXPECT_FALSE(reader->pageOnScreen()->bookMarkImageView()->isHidden());
}

TEST_F(ShelfEndToEndTest, TheFetchSceneRunsTheShelfCheck) {
    std::shared_ptr<BookModel> book;
    start([&] { book = shelve(3, FixedBook::Small, 1, 1, stub()); });
    auto controller = mainStoryboard().instantiate("DLViewControllerNav");
    auto* shelfScene = dynamic_cast<ShelfFetchResponder*>(controller.get());
    ASSERT_NE(shelfScene, nullptr);
    std::optional<ui::BackgroundFetchResult> result;
    shelfScene->updateVantrelForFetchWithCompletionHandler([&](ui::BackgroundFetchResult r) { result = r; });
    ASSERT_TRUE(testsupport::runUntil([&] { return result.has_value(); }, 60));
    EXPECT_EQ(*result, ui::BackgroundFetchResult::NewData);
}

}  // namespace
