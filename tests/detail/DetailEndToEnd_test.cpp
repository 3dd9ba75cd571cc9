// From a detail page to a shelf book in the whole application against the stand-in services, with
// the application's own reading screen: a catalogue row opens its chapter in the reading screen,
// the cache action's download runs to its end and the shelf tab lists the book. The first
// service's detail screen, which no list opens, is opened by a driver script.
#include <gtest/gtest.h>

#include <algorithm>

#include "DetailFixture.h"
#include "core/DataController.h"
#include "detail/BookDetailViewController.h"
#include "detail/MuLuTableViewController.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/Toast.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/LookChapterViewController.h"
#include "shelf/DLViewController.h"
#include "shelf/ShelfCells.h"
#include "sources/NetWork.h"
#include "sources/download/BookFolder.h"
#include "support/ReaderOpeners.h"

namespace {

using services::FixedBook;

class DetailEndToEnd : public DetailFixture {
protected:
    void SetUp() override {
        DetailFixture::SetUp();
        kit::Toast::reset();
        reader_support::readingDefaults();
    }

    void settle() { ui().wait(ui::NavigationController::kTransitionDuration + 0.1); }

    static bool hudShown(const std::string& text) {
        const auto history = kit::HUD::history();
        return std::any_of(history.begin(), history.end(),
                           [&](const auto& shown) { return shown.text == text; });
    }

    // The reading screen in front, once it shows a page.
    LookChapterViewController* readerOnScreen() {
        auto* reader = dynamic_cast<LookChapterViewController*>(navigation().topViewController());
        if (!reader || !testsupport::runUntil([&] { return reader->pageOnScreen() != nullptr; }, 60)) {
            return nullptr;
        }
        ui().pump();
        return reader;
    }

    // The catalogue, opened from the detail page's head.
    MuLuTableViewController* openCatalogue(DetailCollectionViewController& screen) {
        screen.collectionView().layoutIfNeeded();
        if (!head(screen) || !ui().tapView(head(screen)->btnMuluButton())) {
            return nullptr;
        }
        settle();
        return dynamic_cast<MuLuTableViewController*>(navigation().topViewController());
    }

    struct Cached {
        std::int64_t pk = 0;  // 0: no shelf row
        std::string name;
    };
    // Once the whole download has ended: the page's book on the shelf, its `n` chapters all
    // downloaded.
    Cached cachedWhole(DetailCollectionViewController& screen, std::int64_t source, std::size_t n) {
        if (!testsupport::runUntil([&] { return hudShown("下载完成"); }, 60)) {
            ADD_FAILURE() << "the download did not end";
            return {};
        }
        ui().pump();
        auto text = detailRecordText(screen.bookModel());
        if (!text) {
            ADD_FAILURE() << "the page has no record";
            return {};
        }
        const std::int64_t pk = DataController::haveDL(text->name, text->author, source);
        EXPECT_EQ(DataController::getBookDownloadStatus(pk), static_cast<std::int64_t>(n));
        return {pk, text->name};
    }

    // Back to the list under the detail page, then the shelf tab: whether one of its cells shows
    // `title` (and the shelf has the row once).
    bool shelfLists(std::int64_t pk, const std::string& title) {
        testsupport::runUntil([] { return !kit::HUD::isVisible(); }, 60);
        navigation().popToRootViewController(true);
        settle();
        // The lists under a detail page show the tab bar again as they appear; the first tab is the
        // shelf.
        app().tabs().setTabBarsHidden(false);
        app().selectTab("书架");
        settle();
        auto* shelf = dynamic_cast<DLViewController*>(app().top(0));
        if (!shelf) {
            ADD_FAILURE() << "the shelf is not in front";
            return false;
        }
        EXPECT_EQ(std::count_if(shelf->booksList.begin(), shelf->booksList.end(),
                                [&](const auto& book) { return book->bookPK == pk; }),
                  1);
        shelf->collectionView().layoutIfNeeded();
        for (int i = 0; i < static_cast<int>(shelf->booksList.size()); ++i) {
            auto* cell = dynamic_cast<ShelfBookCell*>(shelf->collectionView().cellForItem({0, i}));
            if (cell && cell->lblBookName->text() == title) {
                return true;
            }
        }
        return false;
    }
};

// A ZhuiShu book: the catalogue newest first, its third row opens that chapter in the reading screen,
// back through the catalogue to the detail page, "缓存全本", the whole download, the shelf.
TEST_F(DetailEndToEnd, ACatalogueRowOpensTheReaderAndTheCachedBookReachesTheShelf) {
    const DetailCase& zhuiShu = detailCases()[2];
    ns::UserDefaults::standard().setInteger("subSort", 0);
    auto screen = make(zhuiShu.source, idsOf(zhuiShu.code), "墨页试读");
    open(screen, [&] { return !screen->bookChapterListArry().empty(); });
    const ChapterList chapters = screen->bookChapterListArry();
    const std::size_t n = chapters.size();
    ASSERT_GT(n, 3u);
    auto* catalogue = openCatalogue(*screen);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->title(), ns::format("书籍目录 共%zd个章节", static_cast<std::int64_t>(n)));

    ui::TableViewCell* row = catalogue->tableView().cellForRow({0, 2});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textLabel().text(), chapters[n - 3]->chapterName);
    ASSERT_TRUE(ui().tapView(*row));
    settle();
    LookChapterViewController* reader = readerOnScreen();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->currentChapter, static_cast<std::int64_t>(n - 3));
    EXPECT_EQ(reader->storing, 0);
    EXPECT_EQ(reader->bookDetailSubDict.size(), n);
    EXPECT_EQ(reader->pageOnScreen()->chapterNameLabel()->text(), chapters[n - 3]->chapterName);
    EXPECT_FALSE(reader_support::pageText(*reader).empty());
    reader->comeBackBeforeviewController();
    ui().wait(0.6);
    ASSERT_EQ(navigation().topViewController(), catalogue);
    EXPECT_FALSE(navigation().isNavigationBarHidden());
    navigation().popViewController(true);
    settle();
    ASSERT_EQ(navigation().topViewController(), screen.get());

    kit::HUD::clearHistory();
    screen->collectionView().layoutIfNeeded();
    ASSERT_TRUE(ui().tapView(head(*screen)->btnHuanCunload()));
    ASSERT_EQ(kit::Toast::history().size(), 1u);
    const Cached cached = cachedWhole(*screen, zhuiShu.code, n);
    ASSERT_GT(cached.pk, 0);
    EXPECT_EQ(head(*screen)->btnHuanCunload().currentTitle(), "更新章节");
    EXPECT_TRUE(shelfLists(cached.pk, cached.name));
}

// A book read online from its detail page across two chapters: leaving offers to keep it, and "确定"
// has the detail page cache the whole book, which then stands on the shelf.
TEST_F(DetailEndToEnd, KeepingABookReadOnlineCachesItFromItsDetailPage) {
    const DetailCase& zhuiShu = detailCases()[2];
    ns::UserDefaults::standard().setInteger("subSort", 1);
    auto screen = make(zhuiShu.source, idsOf(zhuiShu.code), "墨页试读");
    open(screen, [&] { return !screen->bookChapterListArry().empty(); });
    const std::size_t n = screen->bookChapterListArry().size();
    auto* catalogue = openCatalogue(*screen);
    ASSERT_TRUE(catalogue);
    ui::TableViewCell* row = catalogue->tableView().cellForRow({0, 0});
    ASSERT_TRUE(row);
    ASSERT_TRUE(ui().tapView(*row));
    settle();
    ASSERT_TRUE(readerOnScreen());
    auto reader = std::dynamic_pointer_cast<LookChapterViewController>(navigation().viewControllers().back());
    ASSERT_TRUE(reader);
    for (int i = 0; i < 2; ++i) {
        const std::int64_t before = reader->onLineLookChapter();
        reader->gotoNextChapter();
        ASSERT_TRUE(testsupport::runUntil(
            [&] { return reader->onLineLookChapter() == before + 1 && !kit::HUD::isVisible(); }, 60));
    }
    reader->comeBackBeforeviewController();
    ASSERT_TRUE(reader->backAlert());
    kit::HUD::clearHistory();
    reader->backAlert()->dismissWithClickedButtonIndex(1, false);
    reader.reset();
    const Cached cached = cachedWhole(*screen, zhuiShu.code, n);
    ASSERT_GT(cached.pk, 0);
    navigation().popToViewController(screen.get(), false);
    settle();
    EXPECT_TRUE(shelfLists(cached.pk, cached.name));
}

// The first service: a script opens its detail screen, the catalogue and a chapter in the reading
// screen; back on the detail page it caches the book, which the engine downloads from the answer.
TEST_F(DetailEndToEnd, AScriptReadsAFirstServiceBookFromItsCatalogueAndCachesIt) {
    const services::SampleBook& book = stub().library().fixed(1, FixedBook::Standard);
    ns::UserDefaults::standard().setInteger("subSort", 1);
    std::shared_ptr<BookDetailViewController> screen;
    shell::HeadlessDriver::registerHook("open-first-service-book", [&] {
        screen = std::dynamic_pointer_cast<BookDetailViewController>(
            mainStoryboard().instantiate(BookDetailViewController::kSceneIdentifier));
        if (!screen) {
            return false;
        }
        screen->bookName = book.title;
        screen->detailListUrl = stub().library().catalogueAddress(book);
        navigation().pushViewController(screen, true);
        return testsupport::runUntil([&] { return screen->isShown() || screen->isFailed(); }, 60) &&
               screen->isShown();
    });
    const std::string third = stub().library().chapterTitle(book, 3);
    auto result = ui().runScript(
        "call open-first-service-book\nwait 0.6\ntap-text 查看目录\nwait 0.6\n"
        "tap-text " +
            third + "\nwait 0.6\n",
        "");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.error;
    LookChapterViewController* reader = readerOnScreen();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->contentType, 1);
    EXPECT_EQ(reader->currentChapter, 2);
    EXPECT_EQ(reader->chapter["index"].stringValue(), "3");
    ASSERT_TRUE(reader->onLineBookModel);
    EXPECT_EQ(reader->onLineBookModel->bookSource, 1);
    EXPECT_EQ(reader->pageOnScreen()->chapterNameLabel()->text(), third);
    EXPECT_FALSE(reader_support::pageText(*reader).empty());
    reader->comeBackBeforeviewController();
    ui().wait(0.6);
    navigation().popViewController(true);
    settle();
    ASSERT_EQ(navigation().topViewController(), screen.get());

    kit::HUD::clearHistory();
    result = ui().runScript("tap-text 缓存全本\n", "");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "缓存中");
    ASSERT_TRUE(testsupport::runUntil([&] { return hudShown("下载完成"); }, 60));
    ui().pump();
    const std::int64_t pk = DataController::haveDL(book.title, book.author, 1);
    ASSERT_GT(pk, 0);
    EXPECT_EQ(screen->PK, pk);
    EXPECT_EQ(DataController::getBookDownloadStatus(pk), 20);
    EXPECT_FALSE(queue().containsKey(NetWork::downloadKey(book.title, book.author, 1)));
    BookFolder folder = BookFolder::atRelativePath(*DataController::getBookDownloadLocalPath(pk));
    EXPECT_EQ(folder.readIndex().size(), 20u);
    EXPECT_TRUE(folder.readChapter(0, 1).has_value());
    EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "更新章节");

    // Unchanged on the service: nothing to update.
    kit::HUD::clearHistory();
    screen->downBookBtnClick();
    EXPECT_EQ(screen->lastCacheResult.outcome, CacheOutcome::NoUpdate);
    EXPECT_TRUE(shelfLists(pk, book.title));
    shell::HeadlessDriver::registerHook("open-first-service-book", {});
}

}  // namespace
