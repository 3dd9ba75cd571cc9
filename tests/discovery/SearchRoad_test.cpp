// The road through the search tab as a person takes it, in the whole application against the
// stand-in services: the search tab, "修真" typed, the three services' rows, a source-5 row opening
// its detail screen. (The detail screen is a recording stand-in when its scene is not built.) And the
// main road whole with the real screens: from that row's detail page into the reading screen and
// back, the cache action's download to its end, and the book on the shelf; and a book read from
// the results leading the browse history of the settings tab.
#include <gtest/gtest.h>

#include <set>

#include "core/BookDetailOpening.h"
#include "core/DataController.h"
#include "detail/DetailCollectionViewController.h"
#include "detail/DetailFirstCollectionViewCell.h"
#include "discovery/BookBrowseTableViewController.h"
#include "discovery/SearchResultTableViewController.h"
#include "discovery/SearchViewController.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/Strings.h"
#include "platform/kit/HUD.h"
#include "reader/PageReadingViewController.h"
#include "shelf/DLViewController.h"
#include "shelf/ShelfCells.h"
#include "support/ReaderOpeners.h"
#include "support/RunLoopWait.h"
#include "support/ScreensApp.h"
#include "support/ServicesFixture.h"

namespace {

class DetailStandIn : public ui::ViewController, public BookDetailScreen {
public:
    void setOpening(const BookDetailOpening& given) override { opening = given; }
    BookDetailOpening opening;
};

// Searches "修真" from the search tab; the results screen once the three services' rows are in.
SearchResultTableViewController* searchXiuZhen(ScreensApp& app) {
    app.selectTab("搜索");
    EXPECT_NE(dynamic_cast<SearchViewController*>(app.top(3)), nullptr);
    EXPECT_TRUE(app.ui().tapText("请输入书名/关键词或作者"));
    EXPECT_TRUE(app.ui().type("修真"));
    EXPECT_TRUE(app.ui().key("return"));
    app.settle();
    auto* results = dynamic_cast<SearchResultTableViewController*>(app.top(3));
    if (!results) {
        ADD_FAILURE() << "no results screen";
        return nullptr;
    }
    EXPECT_EQ(results->keyword(), "修真");
    const bool all = testsupport::runUntil([&] {
        std::set<int> seen;
        for (const auto& row : results->booksList) {
            seen.insert(row.source);
        }
        return seen.size() == 3;
    });
    EXPECT_TRUE(all) << "the three services' rows";
    app.ui().pump();
    return all ? results : nullptr;
}

// Brings the first source-5 row on screen and taps it; its index, -1 when there is none.
int tapFirstSourceFiveRow(ScreensApp& app, SearchResultTableViewController& results) {
    int index = 0;
    while (index < static_cast<int>(results.booksList.size()) && results.booksList[index].source != 5) {
        ++index;
    }
    if (index == static_cast<int>(results.booksList.size())) {
        ADD_FAILURE() << "no source-5 row";
        return -1;
    }
    ui::TableView& table = results.tableView();
    table.scrollToRow({0, index}, ui::TableViewScrollPosition::Middle, false);
    app.ui().pump();
    ui::TableViewCell* cell = table.cellForRow({0, index});
    if (!cell || !app.ui().tapView(*cell)) {
        ADD_FAILURE() << "the row cannot be tapped";
        return -1;
    }
    app.settle();
    return index;
}

// The real detail page in front of the search tab, once its catalogue has come from the service;
// nullptr when it is not there or the catalogue does not come.
DetailCollectionViewController* loadedDetail(ScreensApp& app) {
    auto* detail = dynamic_cast<DetailCollectionViewController*>(app.top(3));
    if (!detail || !testsupport::runUntil([&] { return !detail->bookChapterListArry().empty(); }, 60)) {
        ADD_FAILURE() << "no detail page with its catalogue";
        return nullptr;
    }
    app.ui().pump();
    detail->collectionView().layoutIfNeeded();
    return detail;
}

DetailFirstCollectionViewCell* headOf(DetailCollectionViewController& detail) {
    return dynamic_cast<DetailFirstCollectionViewCell*>(detail.collectionView().cellForItem({0, 0}));
}

bool hudShown(const std::string& text) {
    for (const auto& shown : kit::HUD::history()) {
        if (shown.text == text) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(SearchRoad, FromTheSearchTabToASourceFiveBooksDetail) {
    ScopedStandInServices services;
    ASSERT_TRUE(services.started());
    ScreensApp::Options options;
    if (!mainStoryboard().hasScene("zhuiShuDetailCollectionViewController")) {
        options.scenes.push_back(
            {"zhuiShuDetailCollectionViewController", [] { return std::make_shared<DetailStandIn>(); }});
    }
    ScreensApp app(options);
    SearchResultTableViewController* results = searchXiuZhen(app);
    ASSERT_NE(results, nullptr);
    const int index = tapFirstSourceFiveRow(app, *results);
    ASSERT_GE(index, 0);
    const std::string title = results->booksList[index].book["title"].stringValue();
    ui::ViewController* detail = app.top(3);
    ASSERT_NE(detail, results);
    if (auto* standIn = dynamic_cast<DetailStandIn*>(detail)) {
        EXPECT_EQ(standIn->opening.bookName, title);
        EXPECT_TRUE(standIn->opening.bookTocID.has_value());
    }
    EXPECT_EQ(app.tab(3).viewControllers().size(), 3u);
}

// The main road with the application's own screens from the row to the shelf.
TEST(SearchRoad, FromASourceFiveRowThroughReadingAndCachingToTheShelf) {
    ScopedStandInServices services;
    ASSERT_TRUE(services.started());
    ScreensApp app;
    reader_support::readingDefaults();
    SearchResultTableViewController* results = searchXiuZhen(app);
    ASSERT_NE(results, nullptr);

    const int index = tapFirstSourceFiveRow(app, *results);
    ASSERT_GE(index, 0);
    const std::string title = results->booksList[index].book["title"].stringValue();
    const services::SampleBook* sample =
        services.services().library().find(5, results->booksList[index].book["_id"].stringValue());
    ASSERT_NE(sample, nullptr);

    // The real detail screen, its catalogue read from the service.
    auto* detail = loadedDetail(app);
    ASSERT_NE(detail, nullptr);
    auto* head = headOf(*detail);
    ASSERT_NE(head, nullptr);

    // Read: the reading screen shows the first chapter as the service has it.
    ASSERT_TRUE(app.ui().tapView(head->btnReadBook()));
    app.settle();
    auto* reader = dynamic_cast<LookChapterViewController*>(app.top(3));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->bookName, title);
    EXPECT_EQ(reader->currentChapter, 0);
    ASSERT_TRUE(testsupport::runUntil([&] { return reader->pageOnScreen() != nullptr; }, 60));
    app.ui().pump();
    EXPECT_EQ(reader->pageOnScreen()->chapterNameLabel()->text(),
              services.services().library().chapterTitle(*sample, 1));
    const std::u16string shown = reader_support::pageText(*reader);
    ASSERT_FALSE(shown.empty());
    std::string firstWords;
    for (const auto& paragraph : services.services().library().chapterParagraphs(*sample, 1)) {
        if (!paragraph.advertising) {
            firstWords = paragraph.text;
            break;
        }
    }
    const std::u16string words = ns::toUtf16(firstWords).substr(0, 6);
    ASSERT_FALSE(words.empty());
    EXPECT_NE(shown.find(words), std::u16string::npos);
    reader->comeBackBeforeviewController();
    app.ui().wait(0.6);
    ASSERT_EQ(app.top(3), detail);

    // Cache the whole book: the download runs to its end and says so.
    kit::HUD::clearHistory();
    ASSERT_TRUE(app.ui().tapView(head->btnHuanCunload()));
    ASSERT_TRUE(testsupport::runUntil([&] { return hudShown("下载完成"); }, 60));
    app.ui().pump();
    const std::int64_t pk = DataController::haveDL(title, sample->author, 5);
    ASSERT_GT(pk, 0);
    EXPECT_EQ(DataController::getBookDownloadStatus(pk),
              static_cast<std::int64_t>(detail->bookChapterListArry().size()));

    // Back to the results, which show the tab bar again, and to the shelf tab: it lists the book.
    ASSERT_TRUE(testsupport::runUntil([] { return !kit::HUD::isVisible(); }, 60));
    app.tab(3).popViewController(true);
    app.settle();
    app.selectTab("书架");
    auto* shelf = dynamic_cast<DLViewController*>(app.top(0));
    ASSERT_NE(shelf, nullptr);
    ASSERT_TRUE(std::any_of(shelf->booksList.begin(), shelf->booksList.end(),
                            [&](const auto& book) { return book->bookPK == pk; }));
    shelf->collectionView().layoutIfNeeded();
    bool named = false;
    for (int i = 0; i < static_cast<int>(shelf->booksList.size()) && !named; ++i) {
        auto* cell = dynamic_cast<ShelfBookCell*>(shelf->collectionView().cellForItem({0, i}));
        named = cell && cell->lblBookName->text() == title;
    }
    EXPECT_TRUE(named);
}

// A book read from the search results leads the browse history: settings → "浏览历史" lists it
// first, its row opens its detail page again, a swipe deletes it and "清空" empties the list.
TEST(SearchRoad, ABookReadFromTheResultsLeadsTheBrowseHistory) {
    ScopedStandInServices services;
    ASSERT_TRUE(services.started());
    ScreensApp app;
    reader_support::readingDefaults();
    // A book browsed earlier.
    ASSERT_TRUE(DataController::upBookbBrowseList("旧书", "某人", "http://book/old", 6, "ld-old", "ld-old"));
    {
        auto db = ns::SqliteDatabase::openExisting(DataController::getDBPath());
        ASSERT_TRUE(db && db->execute("UPDATE BrowseBook SET BrowseBookOpenTime = '16-01-01 08:00'"));
    }
    SearchResultTableViewController* results = searchXiuZhen(app);
    ASSERT_NE(results, nullptr);
    const int index = tapFirstSourceFiveRow(app, *results);
    ASSERT_GE(index, 0);
    const std::string title = results->booksList[index].book["title"].stringValue();
    auto* detail = loadedDetail(app);
    ASSERT_NE(detail, nullptr);
    auto* head = headOf(*detail);
    ASSERT_NE(head, nullptr);
    const std::string tocId = detail->openingIds()[0];
    ASSERT_TRUE(app.ui().tapView(head->btnReadBook()));
    app.settle();
    auto* reader = dynamic_cast<LookChapterViewController*>(app.top(3));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return reader->pageOnScreen() != nullptr; }, 60));
    reader->comeBackBeforeviewController();
    app.ui().wait(0.6);
    app.tab(3).popViewController(true);
    app.settle();
    ASSERT_EQ(app.top(3), results);

    app.selectTab("设置");
    app.tapAndSettle("浏览历史");
    auto* history = dynamic_cast<BookBrowseTableViewController*>(app.top(4));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->title(), "最近浏览记录");
    ASSERT_EQ(history->browseArry.size(), 2u);
    EXPECT_EQ(history->browseArry[0]->bookName, title);
    EXPECT_EQ(history->browseArry[0]->bookSource, 5);
    EXPECT_EQ(history->browseArry[1]->bookName, "旧书");

    // Its row opens the book's detail page again, by the id the reading screen recorded.
    app.tapAndSettle(title);
    auto* again = dynamic_cast<DetailCollectionViewController*>(app.top(4));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->source(), BookSource::ZhuiShu);
    EXPECT_EQ(again->bookName, title);
    EXPECT_EQ(again->openingIds()[0], tocId);
    ASSERT_TRUE(testsupport::runUntil([&] { return !again->bookChapterListArry().empty(); }, 60));
    app.tab(4).popViewController(true);
    app.settle();
    ASSERT_EQ(app.top(4), history);

    // Swiped away: only the older book stays.
    ui::TableView& table = history->tableView();
    table.layoutIfNeeded();
    const gfx::Rect rect = table.convertRectToView(table.rectForRow({0, 0}), nullptr);
    app.ui().swipe({rect.maxX() - 20, rect.midY()}, {rect.x() + 40, rect.midY()});
    app.ui().pump();
    auto* swiped = table.cellForRow({0, 0});
    ASSERT_TRUE(swiped && swiped->isShowingDeleteConfirmation());
    ASSERT_TRUE(app.ui().tapView(*swiped->deleteButton()));
    app.ui().pump();
    ASSERT_EQ(history->browseArry.size(), 1u);
    EXPECT_EQ(history->browseArry[0]->bookName, "旧书");

    kit::HUD::clearHistory();
    ASSERT_TRUE(app.ui().tapText("清空"));
    app.ui().pump();
    EXPECT_TRUE(history->browseArry.empty());
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    EXPECT_TRUE(hudShown("删除完成"));
}
