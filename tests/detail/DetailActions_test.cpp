// The detail screens' actions against the stand-in services: what the reading screen receives from
// the read, latest-chapter and catalogue actions, the catalogue screen's order, jump and scroll
// state, the cache action's branches and its clean-up, and the reading screen's download request.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>

#include "DetailFixture.h"
#include "IndexWriteFails.h"
#include "RecordingReaderScene.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "detail/BookCaching.h"
#include "detail/MuLuTableViewController.h"
#include "detail/ReaderOpening.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Color.h"
#include "platform/kit/Toast.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/LookChapterViewController.h"
#include "sources/NetWork.h"
#include "sources/download/BookFolder.h"
#include "sources/download/BookRemoval.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/YiSouChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"
#include "support/ReaderOpeners.h"

namespace fs = std::filesystem;

namespace {

// A ChapterEntry of no source's own kind; the catalogue tests need only its chapterName and its
// identity.
class NamedEntry : public ChapterEntry {};

// Names run 第1章 to 第count章 and each entry is a new object, so pointer comparisons find the exact
// entry; chapters(120)[10] is 第11章.
ChapterList chapters(int count) {
    ChapterList list;
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_shared<NamedEntry>();
        entry->chapterName = "第" + std::to_string(i + 1) + "章";
        list.push_back(entry);
    }
    return list;
}

// The first service's chapter dictionaries, as its detail answer lists them.
ns::Value chapterDicts(int count) {
    ns::Value list = ns::Value::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i + 1);
        list.append(ns::Value::dictionary({{"text", "第" + n + "章"},
                                           {"href", "http://www.site.test/" + n + ".html"},
                                           {"cid", n},
                                           {"index", n}}));
    }
    return list;
}

std::shared_ptr<BookModel> position(std::int64_t id,
                                    std::int64_t chapter,
                                    std::string name,
                                    std::string percent) {
    // Only the reading-position fields are set: id, zero-based chapter, its name and the
    // percentage, which is all startChapter is given here.
    auto saved = std::make_shared<BookModel>();
    saved->RScheduleID = id;
    saved->rScheduleChapter = chapter;
    saved->rScheduleChapterName = std::move(name);
    saved->rSchedulePercentage = std::move(percent);
    return saved;
}

// Empty when the record yields no text, so comparisons still run for a record of no kind.
std::string author(const DetailRecord& record) {
    auto text = detailRecordText(record);
    return text ? text->author : "";
}

std::string recordName(const DetailRecord& record) {
    auto text = detailRecordText(record);
    return text ? text->name : "";
}

}  // namespace

TEST(DetailReadAction, TheStartChapterComesFromACompleteSavedPositionWithinTheList) {
    struct Case {
        const char* what;
        std::shared_ptr<BookModel> saved;
        std::int64_t expected;
    };
    // With a list of 10 the start is the saved chapter only when id, name and percentage are all
    // present; any one missing gives 0. A chapter of 40 and one of -2 both give 9, the last index.
    const std::vector<Case> cases = {
        {"no database answer", nullptr, 0},
        {"no saved position", position(0, 7, "第8章", "0.5"), 0},
        {"no chapter name", position(3, 7, "", "0.5"), 0},
        {"no percentage", position(3, 7, "第8章", ""), 0},
        {"within the list", position(3, 7, "第8章", "0.5"), 7},
        {"the last chapter", position(3, 9, "第10章", "0.5"), 9},
        {"beyond the list", position(3, 40, "第41章", "0.5"), 9},
        {"negative", position(3, -2, "第1章", "0.5"), 9},
    };
    for (const auto& c : cases) {
        // startChapter takes a pointer, so the null case covers a missing database answer.
        EXPECT_EQ(DetailCollectionViewController::startChapter(c.saved.get(), 10), c.expected) << c.what;
    }
}

// The opening reaches the reading screen's fields: the chapter and the record of each source's kind
// go to that kind's fields and leave the others empty; the catalogue becomes the screen's entries in
// its order.
TEST(DetailReaderOpening, TheOpeningFillsTheReadingScreensFieldsOfTheSourcesKind) {
    struct Case {
        const char* what;
        std::shared_ptr<ChapterEntry> chapter;
        DetailRecord record;
        std::int32_t contentType;
    };
    // Content types 2, 4, 6 and 7 go with the SouGou, YiSou, ZhuiShu and LeiDian models.
    const std::vector<Case> cases = {
        {"SouGou", std::make_shared<ChapterModel>(), std::make_shared<BookDetailModel>(), 2},
        {"YiSou", std::make_shared<YiSouChapterModel>(), std::make_shared<YiSouBookDetailModel>(), 4},
        {"ZhuiShu", std::make_shared<ZhuiShuChapterModel>(), std::make_shared<ZhuiShuDetailModel>(), 6},
        {"LeiDian", std::make_shared<LeiDianChapterModel>(), std::make_shared<LeiDianDetailModel>(), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderOpening opening;
        opening.chapter = c.chapter;
        opening.detailRecord = c.record;
        opening.bookDetailSubDict = chapters(3);
        // Placing the chapter at index 1 lets the identity checks below see the same object as the
        // entry and as a list element.
        opening.bookDetailSubDict[1] = c.chapter;
        opening.currentChapter = 1;
        opening.contentType = c.contentType;
        opening.storing = 1;
        opening.shareImage = gfx::Image::blank(2, 2);
        opening.onLineBookModel = std::make_shared<BookModel>();
        opening.bookName = "书名";
        opening.bookAuthor = "作者";
        LookChapterViewController screen;
        // Set to true beforehand so the check below proves the opening clears it.
        screen.isLocalBookReading = true;
        applyReaderOpening(screen, opening);

        EXPECT_EQ(screen.contentType, c.contentType);
        EXPECT_FALSE(screen.isLocalBookReading);
        EXPECT_FALSE(screen.isNeiZhiLocalBook);
        EXPECT_EQ(screen.currentChapter, 1);
        EXPECT_EQ(screen.storing, 1);
        EXPECT_EQ(screen.shareImage, opening.shareImage);
        EXPECT_EQ(screen.onLineBookModel, opening.onLineBookModel);
        EXPECT_EQ(screen.bookName, "书名");
        EXPECT_EQ(screen.bookAuthor, "作者");
        ASSERT_EQ(screen.bookDetailSubDict.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            // Each element must be held as a ChapterEntry pointer, not as a dictionary, and be the
            // very object passed in.
            const auto* entry = std::get_if<std::shared_ptr<ChapterEntry>>(&screen.bookDetailSubDict[i]);
            ASSERT_TRUE(entry);
            EXPECT_EQ(*entry, opening.bookDetailSubDict[i]);
        }
        // The kind-specific fields receive the chapter and the record unchanged.
        EXPECT_EQ(screen.chapterEntry, c.chapter);
        EXPECT_EQ(screen.detailRecord, c.record);
    }
}

// The first service's chapters reach the reading screen as its dictionaries: the chapter to open
// and the whole catalogue, in order, beside no entry and no record.
TEST(DetailReaderOpening, TheFirstServicesDictionariesBecomeTheChapterAndTheCatalogue) {
    // The first service's opening: content type 1, source 1 and the given catalogue address in the
    // online book.
    ReaderOpening opening =
        onlineReaderOpening(BookSource::WebSearch, "书名", "作者", "http://m.site.test/b?gid=1");
    opening.chapterDicts = chapterDicts(3);
    // Element 2 is the third chapter, so its href ends in 3.html and currentChapter is 2.
    opening.chapterDict = opening.chapterDicts.elementAt(2);
    opening.currentChapter = 2;
    LookChapterViewController screen;
    applyReaderOpening(screen, opening);
    EXPECT_EQ(screen.contentType, 1);
    ASSERT_TRUE(screen.onLineBookModel);
    EXPECT_EQ(screen.onLineBookModel->bookSource, 1);
    EXPECT_EQ(screen.onLineBookModel->bookDownloadWebPath, "http://m.site.test/b?gid=1");
    EXPECT_EQ(screen.chapter["href"].stringValue(), "http://www.site.test/3.html");
    EXPECT_EQ(screen.currentChapter, 2);
    ASSERT_EQ(screen.bookDetailSubDict.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Here each element is held as a dictionary; the chapter entry stays empty and the record
        // holds monostate.
        const auto* dict = std::get_if<ns::Value>(&screen.bookDetailSubDict[i]);
        ASSERT_TRUE(dict);
        EXPECT_EQ(*dict, opening.chapterDicts.elementAt(i));
    }
    EXPECT_FALSE(screen.chapterEntry);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(screen.detailRecord));
}

class DetailActions : public WithRecordingReader<DetailFixture> {
protected:
    // Clears HUD history, builds the screen under the given name and opens it until its chapter
    // list is filled; the default name is the one later tests compare with.
    std::shared_ptr<DetailCollectionViewController> openStandard(const DetailCase& c,
                                                                 const std::string& name = "墨页试读") {
        kit::HUD::clearHistory();
        auto screen = make(c.source, idsOf(c.code), name);
        open(screen, [&] { return !screen->bookChapterListArry().empty(); });
        return screen;
    }
};

// Per source, what the read and latest-chapter actions hand the reading screen.
TEST_F(DetailActions, ReadAndLatestChapterHandTheReaderTheSourcesValues) {
    struct Expected {
        std::int32_t contentType;
        const char* readPath;    // part of the read action's web path
        const char* latestPath;  // part of the catalogue address
    };
    // One row per entry of detailCases(), read by index, so both lists must keep the same order.
    // YiSou is the case whose read and catalogue paths differ.
    const std::vector<Expected> expected = {
        {2, "/api/app/menu?id=", "/api/app/menu?id="},
        {4, "/api/bookapp/cover.m?gid=", "/api/bookapp/chapter_list.m?gid="},
        {6, "/mix-toc/", "/mix-toc/"},
        {7, "/api/search/appNovelChapter?bid=", "/api/search/appNovelChapter?bid="},
    };
    // subSort 0 is set for all sources; the read action still opens chapter 0 with storing 0.
    ns::UserDefaults::standard().setInteger("subSort", 0);
    for (std::size_t i = 0; i < detailCases().size(); ++i) {
        const DetailCase& member = detailCases()[i];
        SCOPED_TRACE(member.code);
        auto screen = openStandard(member, "书单里的名字");
        const std::size_t n = screen->bookChapterListArry().size();
        ASSERT_GT(n, 1u);
        auto cover = gfx::Image::blank(4, 4);

        // The read action hands chapter 0, the whole list, the given cover and the name the screen
        // was opened under, with the author from its record.
        screen->readBookAction(cover);
        ui().pump();
        auto read = reader().last();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->received.currentChapter, 0);
        EXPECT_EQ(read->received.chapter, screen->bookChapterListArry()[0]);
        EXPECT_EQ(read->received.bookDetailSubDict, screen->bookChapterListArry());
        EXPECT_EQ(read->received.contentType, expected[i].contentType);
        EXPECT_EQ(read->received.storing, 0);
        EXPECT_EQ(read->received.shareImage, cover);
        EXPECT_EQ(read->received.bookName, "书单里的名字");
        EXPECT_EQ(read->received.bookAuthor, author(screen->bookModel()));
        EXPECT_FALSE(read->received.isNeiZhiLocalBook);
        ASSERT_TRUE(read->received.onLineBookModel);
        EXPECT_EQ(read->received.onLineBookModel->bookSource, member.code);
        EXPECT_EQ(read->received.onLineBookModel->bookName, "书单里的名字");
        EXPECT_NE(read->received.onLineBookModel->bookDownloadWebPath.find(expected[i].readPath),
                  std::string::npos)
            << read->received.onLineBookModel->bookDownloadWebPath;
        // The reader is pushed on top and popped before the next action, so reader().last() then
        // returns a new screen.
        EXPECT_EQ(navigation().topViewController(), read.get());
        navigation().popViewController(false);
        ui().pump();

        // The latest-chapter action opens index n - 1 with the last entry; it is given no image,
        // so its share image differs from the cover.
        screen->jumpToFixedChapter();
        ui().pump();
        auto latest = reader().last();
        ASSERT_NE(latest, read);
        EXPECT_EQ(latest->received.currentChapter, static_cast<std::int64_t>(n - 1));
        EXPECT_EQ(latest->received.chapter, screen->bookChapterListArry().back());
        EXPECT_NE(latest->received.shareImage, cover);
        EXPECT_NE(latest->received.onLineBookModel->bookDownloadWebPath.find(expected[i].latestPath),
                  std::string::npos);
        leave();
    }
}

TEST_F(DetailActions, WithoutChaptersReadAsksToWaitAndLatestChapterDoesNothing) {
    // An unknown book id leaves the chapter list empty after the wait.
    auto screen = make(BookSource::ZhuiShu, {"unknown-book", ""});
    navigation().pushViewController(screen, false);
    ui().wait(1.0);
    ASSERT_TRUE(screen->bookChapterListArry().empty());
    kit::HUD::clearHistory();
    // With no chapters the latest-chapter action shows nothing at all, while read shows
    // kWaitForChapters and opens no reader.
    screen->jumpToFixedChapter();
    EXPECT_TRUE(kit::HUD::history().empty());
    screen->readBookAction(nullptr);
    ASSERT_FALSE(kit::HUD::history().empty());
    EXPECT_EQ(kit::HUD::history().back().text, BookCaching::kWaitForChapters);
    EXPECT_EQ(reader().count(), 0u);
    // A cache tap before the catalogue (or the record) came asks the same and writes nothing.
    kit::HUD::clearHistory();
    // The cache tap stops at the same message: no flag set, nothing queued (no holdQueue here, so
    // the queue stays empty), no toast and no folder.
    screen->downLoadBtnAction(nullptr);
    ASSERT_FALSE(kit::HUD::history().empty());
    EXPECT_EQ(kit::HUD::history().back().text, BookCaching::kWaitForChapters);
    EXPECT_FALSE(screen->haveDL);
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(kit::Toast::history().empty());
    EXPECT_EQ(foldersIn(BookFolder::downloadsDirectory()), 0u);
}

class CatalogueScreen : public DetailActions {
protected:
    // subSort is set before the screen is made because the rows are ordered by it from the start,
    // as the first-row checks show; this scene hands the reader content type 6 and source 5.
    std::shared_ptr<MuLuTableViewController> openCatalogue(const ChapterList& list, std::int64_t subSort) {
        ns::UserDefaults::standard().setInteger("subSort", subSort);
        auto screen = std::dynamic_pointer_cast<MuLuTableViewController>(
            mainStoryboard().instantiate("zhuiShuMuLuTableViewController"));
        EXPECT_TRUE(screen);
        screen->bookDetailChapterArry = list;
        screen->bookName = "目录书";
        navigation().pushViewController(screen, false);
        ui().pump();
        return screen;
    }
    static std::string row(MuLuTableViewController& screen, int r) {
        // Reads row r of section 0 through the data source, so it also works for rows not on
        // screen.
        return screen.cellForRow(screen.tableView(), {0, r})->textLabel().text();
    }
};

TEST_F(CatalogueScreen, SortOrderAndTappedRowGiveTheReaderTheAscendingListAndTheChapter) {
    const ChapterList list = chapters(120);
    struct Case {
        std::int64_t subSort;
        int row;
        std::int64_t chapter;
        const char* firstRow;
        const char* button;
    };
    // With subSort 0 the rows run from 第120章 down, so row 10 is chapter index 119 - 10 = 109; with
    // subSort 1 the row is the index. Either way the reader gets the ascending list, and storing
    // equals subSort.
    const std::vector<Case> cases = {
        {1, 0, 0, "第1章", "目录正序"},      {1, 119, 119, "第1章", "目录正序"},
        {0, 0, 119, "第120章", "目录倒序"},  {0, 119, 0, "第120章", "目录倒序"},
        {0, 10, 109, "第120章", "目录倒序"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.subSort) + " row " + std::to_string(c.row));
        auto screen = openCatalogue(list, c.subSort);
        EXPECT_EQ(screen->title(), "书籍目录 共120个章节");
        EXPECT_EQ(row(*screen, 0), c.firstRow);
        screen->tableView().reloadData();
        // The header is built by viewForHeader; only then does the sort button exist to be read.
        auto header = screen->viewForHeader(screen->tableView(), 0);
        ASSERT_TRUE(screen->sortButton());
        EXPECT_EQ(screen->sortButton()->currentTitle(), c.button);
        screen->didSelectRow(screen->tableView(), {0, c.row});
        ui().pump();
        auto read = reader().last();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->received.currentChapter, c.chapter);
        EXPECT_EQ(read->received.bookDetailSubDict, list);
        EXPECT_EQ(read->received.chapter, list[static_cast<std::size_t>(c.chapter)]);
        EXPECT_EQ(read->received.storing, c.subSort);
        EXPECT_EQ(read->received.contentType, 6);
        EXPECT_EQ(read->received.onLineBookModel->bookSource, 5);
        // Back to the root so the next case starts with an empty stack.
        navigation().popToRootViewController(false);
        ui().pump();
    }
}

TEST_F(CatalogueScreen, TwoSwitchesRestoreRowsAndOrderAndTheOpenersListKeepsItsOrder) {
    const ChapterList list = chapters(5);
    // A copy of the list, kept to show later that switching never reorders the caller's list.
    const ChapterList opener = list;
    auto screen = openCatalogue(list, 1);
    screen->viewForHeader(screen->tableView(), 0);
    auto button = screen->sortButton();
    ASSERT_TRUE(button);
    // One tap flips subSort from 1 to 0 and reverses the rows, so row 0 becomes 第5章.
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(ns::UserDefaults::standard().integerForKey("subSort"), 0);
    EXPECT_EQ(row(*screen, 0), "第5章");
    // The reload built a new header from the new order.
    screen->viewForHeader(screen->tableView(), 0);
    EXPECT_EQ(screen->sortButton()->currentTitle(), "目录倒序");
    // The second tap restores both the stored order and the rows.
    screen->sortButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(ns::UserDefaults::standard().integerForKey("subSort"), 1);
    EXPECT_EQ(row(*screen, 0), "第1章");
    EXPECT_EQ(list, opener);

    // An empty catalogue still switches and its jump button does nothing.
    navigation().popToRootViewController(false);
    // With no chapters, the switch still writes subSort and the jump item keeps its title.
    auto empty = openCatalogue({}, 1);
    EXPECT_EQ(empty->title(), "书籍目录 共0个章节");
    empty->viewForHeader(empty->tableView(), 0);
    empty->sortButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(ns::UserDefaults::standard().integerForKey("subSort"), 0);
    const std::string before = empty->scrollBarItem()->title();
    empty->scrollBarItem()->performAction();
    EXPECT_EQ(empty->scrollBarItem()->title(), before);
}

TEST_F(CatalogueScreen, JumpTitlesAndScrollDirections) {
    auto screen = openCatalogue(chapters(200), 1);
    auto& item = *screen->scrollBarItem();
    // The first press goes to the bottom, also from a title it does not know.
    EXPECT_EQ(item.title(), MuLuTableViewController::kToBottom);
    // An unknown title is treated like the to-bottom title.
    item.setTitle("跳转");
    item.performAction();
    EXPECT_EQ(item.title(), MuLuTableViewController::kToTop);
    ui().wait(0.5);
    // With 200 rows the offset must pass 100 rows' height after going to the bottom, and come back
    // within the header's height after going to the top.
    EXPECT_GT(screen->tableView().contentOffset().y, 100 * MuLuTableViewController::kRowHeight);
    item.performAction();
    EXPECT_EQ(item.title(), MuLuTableViewController::kToBottom);
    ui().wait(0.5);
    EXPECT_LE(screen->tableView().contentOffset().y, MuLuTableViewController::kHeaderHeight);

    // A quick swipe up decelerates further down the list; one down comes to rest higher.
    ui().swipe({200, 500}, {200, 200}, 0.1);
    ui().wait(1.0);
    EXPECT_EQ(item.title(), MuLuTableViewController::kToBottom);
    const double rested = screen->oldOffset;
    EXPECT_GT(rested, 0);
    ui().swipe({200, 200}, {200, 350}, 0.1);
    ui().wait(1.0);
    EXPECT_EQ(item.title(), MuLuTableViewController::kToTop);
    EXPECT_LT(screen->oldOffset, rested);
    // Reset so the first case compares against 0.
    screen->oldOffset = 0;

    struct Case {
        double restsAt;
        const char* title;
    };
    // Against oldOffset: 0 to 300 is larger, 300 to 300 equal, 300 to 120 smaller and 120 to 500
    // larger; only a larger offset gives the title the upward swipe gave, and an equal one counts
    // as not larger.
    const std::vector<Case> cases = {{300, "到底部"}, {300, "到顶部"}, {120, "到顶部"}, {500, "到底部"}};
    for (const auto& c : cases) {
        screen->tableView().setContentOffset({0, c.restsAt});
        // Calls the deceleration end directly so each offset is judged without any scrolling.
        screen->scrollViewDidEndDecelerating(screen->tableView());
        EXPECT_EQ(item.title(), c.title) << c.restsAt;
        EXPECT_EQ(screen->oldOffset, c.restsAt);
    }
}

// The first service's catalogue lists its dictionaries by "text" and hands the reading screen the
// tapped dictionary, the ascending list, source 1 and the opener's author ("未知" for none).
TEST_F(CatalogueScreen, TheFirstServicesCatalogueHandsOnItsDictionaries) {
    const ns::Value list = chapterDicts(120);
    const ns::Value opener = list;
    struct Case {
        std::int64_t subSort;
        int row;
        std::int64_t chapter;
        const char* author;
        const char* authorHandedOn;
    };
    // An empty author is handed on as 未知, to the opening and to the online book alike; row 57
    // ascending is chapter 57, and row 119 descending is chapter 0.
    const std::vector<Case> cases = {
        {1, 0, 0, "甲", "甲"},
        {1, 57, 57, "", "未知"},
        {0, 0, 119, "甲", "甲"},
        {0, 119, 0, "", "未知"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.subSort) + " row " + std::to_string(c.row));
        ns::UserDefaults::standard().setInteger("subSort", c.subSort);
        auto screen = std::dynamic_pointer_cast<MuLuTableViewController>(
            mainStoryboard().instantiate(MuLuTableViewController::kSourceOneScene));
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->source(), BookSource::WebSearch);
        screen->bookDetailSubDict = list;
        screen->bookName = "目录书";
        screen->bookAuthor = c.author;
        screen->detailListUrl = "http://m.site.test/book?gid=9";
        navigation().pushViewController(screen, false);
        ui().pump();
        EXPECT_EQ(screen->title(), "书籍目录 共120个章节");
        EXPECT_EQ(row(*screen, 0), c.subSort == 1 ? "第1章" : "第120章");
        screen->didSelectRow(screen->tableView(), {0, c.row});
        ui().pump();
        auto read = reader().last();
        ASSERT_TRUE(read);
        const ReaderOpening& got = read->received;
        // The helper is given the dictionary list, the chapter index and the catalogue address to
        // check the opening against.
        expectFirstServiceOpening(got, list, c.chapter, "http://m.site.test/book?gid=9");
        EXPECT_EQ(got.storing, c.subSort);
        EXPECT_EQ(got.bookAuthor, c.authorHandedOn);
        ASSERT_TRUE(got.onLineBookModel);
        EXPECT_EQ(got.onLineBookModel->BookAuthor, c.authorHandedOn);
        navigation().popToRootViewController(false);
        ui().pump();
    }
    // Switching the order builds new arrays: the opener's keeps its order.
    ns::UserDefaults::standard().setInteger("subSort", 1);
    auto screen = std::dynamic_pointer_cast<MuLuTableViewController>(
        mainStoryboard().instantiate(MuLuTableViewController::kSourceOneScene));
    screen->bookDetailSubDict = list;
    navigation().pushViewController(screen, false);
    ui().pump();
    screen->viewForHeader(screen->tableView(), 0);
    screen->sortButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // After one switch the first row is the last chapter, while the caller's list still starts
    // with 第1章.
    EXPECT_EQ(row(*screen, 0), "第120章");
    EXPECT_EQ(list, opener);
    EXPECT_EQ(list.elementAt(0)["text"].stringValue(), "第1章");
}

TEST_F(CatalogueScreen, OneOrientationObserverMovesTheCurrentSortButton) {
    auto screen = openCatalogue(chapters(3), 1);
    // Three headers are built, and with them three sort buttons; one notification must then place
    // the current button at y 0 and x of the screen width minus 100.
    for (int i = 0; i < 3; ++i) {
        screen->viewForHeader(screen->tableView(), 0);
    }
    ns::NotificationCenter::defaultCenter().post(
        std::string(ui::ApplicationDidChangeStatusBarOrientationNotification));
    ui().pump();
    auto button = screen->sortButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().y(), 0);
    EXPECT_EQ(button->frame().x(), ui::Screen::main().bounds().width() - 100);
    // After the pop and reset, the weak pointer expiring shows that neither the observer nor the
    // headers keep the screen alive.
    std::weak_ptr<MuLuTableViewController> weak = screen;
    navigation().popToRootViewController(false);
    screen.reset();
    ui().pump();
    EXPECT_TRUE(weak.expired());
}

// The catalogue action hands the catalogue screen the detail screen's list and values.
TEST_F(DetailActions, TheCatalogueButtonOpensTheSourcesCatalogue) {
    for (const auto& member : detailCases()) {
        SCOPED_TRACE(member.code);
        auto screen = openStandard(member);
        // The catalogue screen gets the detail screen's source, the name it was opened with, the
        // record's author and its catalogue address.
        screen->lookMuLuBtnAction(nullptr);
        ui().pump();
        auto* catalogue = dynamic_cast<MuLuTableViewController*>(navigation().topViewController());
        ASSERT_TRUE(catalogue);
        EXPECT_EQ(catalogue->source(), member.source);
        EXPECT_EQ(catalogue->bookName, "墨页试读");
        EXPECT_EQ(catalogue->bookAuthor, author(screen->bookModel()));
        EXPECT_EQ(catalogue->detailListUrl, screen->catalogueUrl());
        leave();
    }
}

// A new cache puts the book on the shelf once: row, folder with its empty index, cover, key and
// task, the toast after the start; a second tap and a second screen of the same book add nothing.
TEST_F(DetailActions, ANewCacheShelvesTheBookOnceAcrossTapsAndScreens) {
    for (const auto& member : detailCases()) {
        SCOPED_TRACE(member.code);
        // holdQueue leaves one task in the queue, so the new cache shows up as the second task.
        holdQueue();
        kit::Toast::reset();
        auto first = openStandard(member);
        auto second = openStandard(member);
        const std::string name = recordName(first->bookModel());
        const std::string writer = author(first->bookModel());
        const std::string key = NetWork::downloadKey(name, writer, member.code);

        // The first tap queues, sets haveDL, stores the shelf row's key in PK, turns the button to
        // 缓存中 and shows one toast.
        first->downLoadBtnAction(nullptr);
        EXPECT_EQ(first->lastCacheResult.outcome, CacheOutcome::Queued);
        EXPECT_TRUE(first->haveDL);
        const std::int64_t pk = DataController::haveDL(name, writer, member.code);
        EXPECT_EQ(first->PK, pk);
        EXPECT_EQ(head(*first)->btnHuanCunload().currentTitle(), "缓存中");
        ASSERT_EQ(kit::Toast::history().size(), 1u);
        EXPECT_EQ(kit::Toast::history()[0].text, BookCaching::kStarted);

        // A second tap, a second screen and the source's download notice with this title and
        // author add nothing: the outcome is AlreadyQueued and the toast count stays 1.
        first->downLoadBtnAction(nullptr);
        second->downLoadBtnAction(nullptr);
        EXPECT_EQ(second->lastCacheResult.outcome, CacheOutcome::AlreadyQueued);
        // The notice name follows the source: SouGou by role, code 4 YiSou, code 5 ZhuiShu, any
        // other LeiDian.
        ns::NotificationCenter::defaultCenter().post(member.role == services::ServiceRole::SouGou
                                                         ? "SouGouBookDetailDownLoad"
                                                     : member.code == 4 ? "YiSouBookDetailDownLoad"
                                                     : member.code == 5 ? "ZhuiShuBookDetailDownLoad"
                                                                        : "leiDianBookDetailDownLoad",
                                                     ns::Value::array({"墨页试读", writer}));
        ui().pump();
        EXPECT_EQ(kit::Toast::history().size(), 1u);

        // The key must appear once among the queued keys, not once per tap.
        std::size_t keys = 0;
        for (const auto& queued : queue().keys()) {
            keys += queued == key ? 1 : 0;
        }
        EXPECT_EQ(keys, 1u);
        ASSERT_EQ(queue().size(), 2u);
        auto task = queue().tasks()[1];
        EXPECT_EQ(task->bookPK, pk);
        EXPECT_EQ(task->downLoadType, 0);
        EXPECT_EQ(task->bookSource, member.code);
        EXPECT_EQ(task->arrayOfChapterDetail, first->bookChapterListArry());
        // The row's relative path is the task's and lies inside the downloads folder, with its
        // index file and cover; the row's chapter count is the catalogue's length.
        auto row = DataController::getBookDownloadLocalPath(pk);
        ASSERT_TRUE(row);
        EXPECT_EQ(*row, task->bookDownloadLocalPath);
        BookFolder folder = BookFolder::atRelativePath(*row);
        EXPECT_TRUE(folder.isInsideDownloads());
        EXPECT_TRUE(fs::is_regular_file(folder.indexPath()));
        EXPECT_TRUE(folder.hasCover());
        EXPECT_EQ(DataController::getBookSubCount(pk),
                  static_cast<std::int64_t>(first->bookChapterListArry().size()));

        // Queue, row and folder are removed so the next source starts without this book.
        queue().setTasks({});
        queue().setKeys({});
        DataController::delDL(pk);
        folder.remove();
        leave();
    }
}

// When the empty index cannot be written, or the title is hostile, nothing is left outside the
// book's place and a failed cache leaves no row, no key and the button as it was.
TEST_F(DetailActions, AFailedCacheRemovesWhatItWroteAndHostileTitlesStayInTheirFolder) {
    // Index 2 of detailCases() is the ZhuiShu case.
    const DetailCase& zhuiShu = detailCases()[2];
    holdQueue();
    auto screen = openStandard(zhuiShu);
    const std::string name = recordName(screen->bookModel());
    const std::string writer = author(screen->bookModel());
    const std::string downloads = BookFolder::downloadsDirectory();
    fs::create_directories(downloads);
    const std::size_t before = foldersIn(downloads);
    {
        // The guard lives only for this block, around the one tap; the caches further down write
        // their index normally.
        IndexWriteFails failing;
        screen->downLoadBtnAction(nullptr);
    }
    // A failed cache leaves no row, no queued key, the button title 缓存全本, a kFailed HUD and no
    // toast; the folder count and the dated cover name show nothing was left behind.
    EXPECT_EQ(screen->lastCacheResult.outcome, CacheOutcome::Failed);
    EXPECT_FALSE(screen->haveDL);
    EXPECT_EQ(DataController::haveDL(name, writer, zhuiShu.code), 0);
    EXPECT_FALSE(queue().containsKey(NetWork::downloadKey(name, writer, zhuiShu.code)));
    EXPECT_EQ(head(*screen)->btnHuanCunload().currentTitle(), "缓存全本");
    EXPECT_EQ(kit::HUD::history().back().text, BookCaching::kFailed);
    EXPECT_TRUE(kit::Toast::history().empty());
    EXPECT_EQ(foldersIn(downloads), before);
    EXPECT_FALSE(fs::exists(ns::appendingPathComponent(
        Common::BookLocalPicDir(), BookFolder::folderName(name, ns::Date::now()) + ".jpg")));

    // Titles that would leave the folder: the names written are those of the rows.
    for (std::string hostile :
         {std::string("../x"), std::string("a/b"), std::string("nul\0in", 6), std::string(300, 'z')}) {
        // Each title would escape or break a path: a parent step, a separator, an embedded NUL
        // (the length-6 constructor keeps it) and 300 characters.
        SCOPED_TRACE(hostile);
        CacheBook book = screen->cacheBook(gfx::Image::blank(4, 4));
        book.bookName = hostile;
        BookCaching::Hooks hooks;
        // With default hooks each cache queues, yet its folder sits directly in the downloads
        // folder with a name of at most 255 bytes, while the task keeps the raw title.
        CacheResult result = BookCaching::cache(book, hooks);
        ASSERT_EQ(result.outcome, CacheOutcome::Queued);
        auto row = DataController::getBookDownloadLocalPath(result.bookPK);
        ASSERT_TRUE(row);
        BookFolder folder = BookFolder::atRelativePath(*row);
        EXPECT_TRUE(folder.isInsideDownloads());
        EXPECT_EQ(fs::path(folder.path()).parent_path(), fs::path(downloads));
        EXPECT_TRUE(fs::is_regular_file(folder.indexPath()));
        EXPECT_LE(folder.name().size(), 255u);
        auto task = queue().tasks().back();
        EXPECT_EQ(task->bookName, hostile);
        DataController::delDL(result.bookPK);
        folder.remove();
    }
    // The ../x title created no folder named x beside the downloads folder.
    EXPECT_FALSE(fs::exists(fs::path(downloads).parent_path() / "x"));
}

// The same novel from two services, cached in the same second (the virtual clock does not move
// here): each row gets a folder and a cover of its own, caching the second leaves the first's index
// as it was, and deleting the second, as the shelf deletes, leaves the first whole.
TEST_F(DetailActions, BooksOfOneTitleCachedInTheSameSecondKeepTheirOwnFolders) {
    holdQueue();
    auto screen = openStandard(detailCases()[2]);
    // The clock does not move here, so both caches date their folders from this same second.
    const double now = ns::Date::now();
    CacheBook zhuiShu = screen->cacheBook(gfx::Image::withColor(gfx::Color::fromHex("cc0000")));
    zhuiShu.bookName = "同名之书";
    // A copy that differs in source, author and cover colour and shares the title.
    CacheBook leiDian = zhuiShu;
    leiDian.source = 6;
    leiDian.author = "另一位作者";
    leiDian.cover = gfx::Image::withColor(gfx::Color::fromHex("0000cc"));
    // Scans every shelf row for the key; a failed read counts as no rows.
    auto rowOf = [](std::int64_t pk) {
        std::shared_ptr<BookModel> found;
        for (const auto& row : DataController::getDataFromDL().value_or(DataController::BookList{})) {
            if (row->bookPK == pk) {
                found = row;
            }
        }
        return found;
    };

    const CacheResult first = BookCaching::cache(zhuiShu, {});
    ASSERT_EQ(first.outcome, CacheOutcome::Queued);
    const auto firstRow = rowOf(first.bookPK);
    ASSERT_TRUE(firstRow);
    const BookFolder firstFolder = BookFolder::atRelativePath(firstRow->bookDownloadLocalPath);
    // The first book gets a one-chapter index and a body, so later steps can show both stay
    // untouched.
    const std::string index = BookFolder::indexRecord("第一章", 0);
    ASSERT_TRUE(firstFolder.writeIndex(index));
    ASSERT_TRUE(firstFolder.commitChapterBody(0, reader_support::webSearchBody("正文"), 1));
    const std::string firstCover =
        ns::readFile(ns::appendingPathComponent(Common::BookLocalPicDir(), firstRow->bookCoverLocalPath))
            .value_or("");
    ASSERT_FALSE(firstCover.empty());

    const CacheResult second = BookCaching::cache(leiDian, {});
    ASSERT_EQ(second.outcome, CacheOutcome::Queued);
    ASSERT_EQ(ns::Date::now(), now);
    const auto secondRow = rowOf(second.bookPK);
    ASSERT_TRUE(secondRow);
    EXPECT_NE(secondRow->bookDownloadLocalPath, firstRow->bookDownloadLocalPath);
    // The second folder takes the same dated name with -2 appended.
    EXPECT_EQ(secondRow->bookDownloadLocalPath,
              BookFolder::relativePath(BookFolder::folderName("同名之书", now)) + "-2");
    EXPECT_FALSE(secondRow->bookCoverLocalPath.empty());
    EXPECT_NE(secondRow->bookCoverLocalPath, firstRow->bookCoverLocalPath);
    EXPECT_EQ(ns::readFile(firstFolder.indexPath()), index);

    // The removal is made from the row before the row is deleted, then takes folder and cover away
    // and empties what was taken.
    BookRemoval removal(*secondRow);
    ASSERT_TRUE(DataController::delDL(second.bookPK));
    const BookRemoval::Removed removed = removal.takeAway();
    BookRemoval::emptyTaken();
    EXPECT_TRUE(removed.folder);
    EXPECT_TRUE(removed.cover);
    // Only the second folder is gone; the first's index, chapter and cover bytes are as they were.
    EXPECT_FALSE(fs::exists(Common::saveBookPath(secondRow->bookDownloadLocalPath)));
    EXPECT_EQ(ns::readFile(firstFolder.indexPath()), index);
    EXPECT_EQ(firstFolder.readChapter(0, 1), std::optional<std::string>("正文"));
    EXPECT_EQ(
        ns::readFile(ns::appendingPathComponent(Common::BookLocalPicDir(), firstRow->bookCoverLocalPath)),
        firstCover);

    DataController::delDL(first.bookPK);
    firstFolder.remove();
}

// Without the shelf's table nothing can be stored: neither cache action queues anything, and no
// folder is left behind.
TEST_F(DetailActions, WithoutTheShelfTableNothingIsQueuedAndNoFolderStays) {
    holdQueue();
    auto screen = openStandard(detailCases()[3]);
    // Dropping the books table leaves no place to store the shelf row.
    ns::SqliteDatabase::openExisting(DataController::getDBPath())->execute("DROP TABLE books");
    const std::string downloads = BookFolder::downloadsDirectory();
    fs::create_directories(downloads);
    const std::size_t before = foldersIn(downloads);
    kit::HUD::clearHistory();
    screen->downLoadBtnAction(nullptr);
    // Whatever the outcome, it is not Queued; the queue keeps only the held task and key, no
    // folder stays, no toast shows, the button keeps its title and the HUD shows an error.
    EXPECT_NE(screen->lastCacheResult.outcome, CacheOutcome::Queued);
    EXPECT_FALSE(screen->haveDL);
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue().keys().size(), 1u);
    EXPECT_EQ(foldersIn(downloads), before);
    EXPECT_TRUE(kit::Toast::history().empty());
    EXPECT_EQ(head(*screen)->btnHuanCunload().currentTitle(), "缓存全本");
    ASSERT_FALSE(kit::HUD::history().empty());
    EXPECT_EQ(kit::HUD::history().back().kind, kit::HUDKind::Error);
}

// Taps before the catalogue has come: read asks to wait, the catalogue opens empty with a list of
// its own, and the answer that arrives afterwards fills the detail screen only; the catalogue, the
// reader and the cache then work with it.
TEST_F(DetailActions, ACatalogueArrivingAfterEarlyTaps) {
    const DetailCase& zhuiShu = detailCases()[2];
    // Delays the ZhuiShu catalogue answer, so the taps below come before it.
    stub().faults().failPath("/mix-toc/", {services::FaultKind::Delay, 200, 1.0}, 1, zhuiShu.role);
    holdQueue();
    kit::HUD::clearHistory();
    auto screen = make(zhuiShu.source, idsOf(zhuiShu.code));
    navigation().pushViewController(screen, false);
    ui().pump();
    ASSERT_TRUE(screen->bookChapterListArry().empty());
    // Read and cache before the answer open no reader and queue nothing beyond the held task.
    screen->readBookAction(nullptr);
    screen->downLoadBtnAction(nullptr);
    EXPECT_EQ(reader().count(), 0u);
    EXPECT_EQ(queue().size(), 1u);
    // The catalogue opened now shows no rows.
    screen->lookMuLuBtnAction(nullptr);
    ui().pump();
    auto early = std::dynamic_pointer_cast<MuLuTableViewController>(
        navigation().topViewController()->sharedFromThis());
    ASSERT_TRUE(early);
    EXPECT_EQ(early->tableView().numberOfRowsInSection(0), 0);

    ASSERT_TRUE(testsupport::runUntil([&] { return !screen->bookChapterListArry().empty(); }, 60));
    ui().pump();
    // It keeps its own empty list after the answer comes, so a tap there opens nothing.
    EXPECT_EQ(early->tableView().numberOfRowsInSection(0), 0);
    early->didSelectRow(early->tableView(), {0, 0});
    EXPECT_EQ(reader().count(), 0u);
    navigation().popViewController(false);
    ui().pump();
    // The detail screen itself has the list now: read opens with it and the cache queues it.
    screen->readBookAction(nullptr);
    ui().pump();
    ASSERT_EQ(reader().count(), 1u);
    EXPECT_EQ(reader().last()->received.bookDetailSubDict, screen->bookChapterListArry());
    navigation().popViewController(false);
    ui().pump();
    screen->downLoadBtnAction(nullptr);
    EXPECT_EQ(screen->lastCacheResult.outcome, CacheOutcome::Queued);
    EXPECT_EQ(queue().tasks().back()->arrayOfChapterDetail, screen->bookChapterListArry());
    queue().setTasks({});
    queue().setKeys({});
}

// A shelf book: nothing fetched → a whole download again (toast only with the reader in front);
// a longer catalogue → an update; the same count → "暂无更新"; its key queued → nothing.
TEST_F(DetailActions, ShelfBookBranches) {
    const DetailCase& leiDian = detailCases()[3];
    auto screen = openStandard(leiDian);
    const std::string name = recordName(screen->bookModel());
    const std::string writer = author(screen->bookModel());
    // n is the chapter count the screen fetched; the cases that stage n - 1 read as a catalogue
    // one chapter longer than stored, and those that stage n as unchanged.
    const std::int64_t n = static_cast<std::int64_t>(screen->bookChapterListArry().size());
    const std::vector<ShelfBranch> cases = {
        {"nothing fetched", 0, n, false, false, CacheOutcome::Queued, 0, nullptr},
        {"nothing fetched, reader in front", 0, n, false, true, CacheOutcome::Queued, 0, "墨页试读开始下载"},
        {"nothing fetched, queued", 0, n, true, true, CacheOutcome::AlreadyQueued, std::nullopt,
         "墨页试读开始下载"},
        {"catalogue grew", 3, n - 1, false, false, CacheOutcome::Queued, 1, nullptr},
        {"catalogue grew, queued", 3, n - 1, true, false, CacheOutcome::AlreadyQueued, std::nullopt, nullptr},
        {"no change", 3, n, false, false, CacheOutcome::NoUpdate, std::nullopt, nullptr},
        {"stopped part-way, no change", 1, n, false, true, CacheOutcome::NoUpdate, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // prepareShelfBranch stages the shelf row for the case and returns its key; the screen
        // must adopt that key as PK.
        const std::int64_t pk = prepareShelfBranch(c, name, writer, leiDian.code);
        screen->downLoadBtnAction(nullptr);
        EXPECT_EQ(screen->lastCacheResult.outcome, c.outcome);
        EXPECT_EQ(screen->PK, pk);
        expectShelfBranch(c, pk);
        DataController::delDL(pk);
    }

    // A shelf row without a folder is a database fault: an error, nothing queued.
    auto broken = std::make_shared<BookModel>();
    // A row added with no local path stands for a shelf book without a folder; the cache reports
    // DatabaseError with an error HUD and queues nothing beyond the held task.
    broken->bookName = name;
    broken->BookAuthor = writer;
    broken->bookSource = leiDian.code;
    const std::int64_t pk = DataController::addDL(*broken);
    ASSERT_GT(pk, 0);
    holdQueue();
    kit::HUD::clearHistory();
    screen->downLoadBtnAction(nullptr);
    EXPECT_EQ(screen->lastCacheResult.outcome, CacheOutcome::DatabaseError);
    EXPECT_EQ(queue().size(), 1u);
    ASSERT_FALSE(kit::HUD::history().empty());
    EXPECT_EQ(kit::HUD::history().back().kind, kit::HUDKind::Error);
    DataController::delDL(pk);
}

TEST_F(DetailActions, DownloadRequestsActOnlyOnTheirOwnBookAndWellFormedObjects) {
    const DetailCase& souGou = detailCases()[0];
    holdQueue();
    auto screen = openStandard(souGou, "甲书");
    const std::string writer = author(screen->bookModel());
    // None of these match: no object, a plain string, a single value, a one-element array,
    // numbers, another title, or the right title with another author.
    const std::vector<std::any> objects = {
        std::any(),
        std::any(std::string("甲书")),
        std::any(ns::Value("甲书")),
        std::any(ns::Value::array({"甲书"})),
        std::any(ns::Value::array({ns::Value(1), ns::Value(2)})),
        std::any(ns::Value::array({"乙书", writer})),
        std::any(ns::Value::array({"甲书", "别人"})),
    };
    for (const auto& object : objects) {
        ns::NotificationCenter::defaultCenter().post("SouGouBookDetailDownLoad", object);
        ui().pump();
    }
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_FALSE(screen->haveDL);
    // Only an array of this title and this author queues, taking the queue from 1 to 2 and setting
    // haveDL.
    ns::NotificationCenter::defaultCenter().post("SouGouBookDetailDownLoad",
                                                 ns::Value::array({"甲书", writer}));
    ui().pump();
    EXPECT_EQ(queue().size(), 2u);
    EXPECT_TRUE(screen->haveDL);
}

TEST_F(DetailActions, ShareUsesTheOpenersTitleAndThePlaceholderCover) {
    sdk::SocialShare::shared().resetForTesting();
    auto screen = openStandard(detailCases()[1], "开书名");
    screen->shareBtnAction(nullptr);
    auto requests = sdk::SocialShare::shared().shareRequests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind from position 0 is a prefix test: the text must start with the opener's title in 《 》
    // followed by a link.
    EXPECT_EQ(requests[0].text.rfind("《 开书名 》不错，和我一块看看吧 http://", 0), 0u) << requests[0].text;
    EXPECT_TRUE(requests[0].image);
}

TEST(DetailToast, OptionsOfTheCacheToast) {
    // Fixed presentation: a navigation-bar toast pushed in from the left and out to the right, not
    // under the status bar, with a 0.5 interval, linear animation and left-aligned text.
    kit::ToastOptions options = BookCaching::options("开始下载，可以继续阅读");
    EXPECT_EQ(options.text, "开始下载，可以继续阅读");
    EXPECT_EQ(options.notificationType, kit::ToastType::NavigationBar);
    EXPECT_EQ(options.presentationType, kit::ToastPresentationType::Push);
    EXPECT_EQ(options.underStatusBar, false);
    EXPECT_EQ(options.timeInterval, 0.5);
    EXPECT_EQ(options.inDirection, kit::ToastDirection::Left);
    EXPECT_EQ(options.outDirection, kit::ToastDirection::Right);
    EXPECT_EQ(options.animationInType, kit::ToastAnimationType::Linear);
    EXPECT_EQ(options.textAlignment, ui::TextAlignment::Left);
}

// The whole way from a detail page to a shelf book against the stand-in: read in the reading screen
// at the saved chapter, back, cache; the
// engine fetches every chapter, the screen notes the end and offers the update; a grown catalogue
// queues an update, an unchanged one says there is none. The reading screen's request caches a book
// read online.
TEST_F(DetailActions, EndToEndFromTheDetailPageToTheShelf) {
    const DetailCase& zhuiShu = detailCases()[2];
    // The Growing fixed book can be lengthened later with grow().
    auto ids = idsOf(zhuiShu.code, services::FixedBook::Growing);
    kit::HUD::clearHistory();
    auto screen = make(zhuiShu.source, ids, "连载不停");
    open(screen, [&] { return !screen->bookChapterListArry().empty(); });
    const std::size_t n = screen->bookChapterListArry().size();
    ASSERT_GT(n, 0u);

    // A position saved at the third chapter: "read" opens the real reading screen there, filled with
    // the source's records, and it shows that chapter.
    const std::string writer = author(screen->bookModel());
    ASSERT_GT(n, 3u);
    BookModel saved;
    saved.bookName = "连载不停";
    saved.BookAuthor = writer;
    // The saved position carries the source's address key and chapter index 2 with its name and a
    // percentage, so read starts there.
    saved.bookDownloadFirstAddress = std::string(sourceInfo(zhuiShu.source).addressKey);
    saved.rScheduleChapter = 2;
    saved.rScheduleChapterName = screen->bookChapterListArry()[2]->chapterName;
    saved.rSchedulePercentage = "0.1";
    ASSERT_GT(DataController::addRschedule(saved), 0);
    // From here the read action opens the real reading screen instead of the recording one.
    useRealReader();
    head(*screen)->btnReadBook().sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ui().pump();
    auto read = std::dynamic_pointer_cast<LookChapterViewController>(
        navigation().topViewController()->sharedFromThis());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->contentType, 6);
    EXPECT_EQ(read->currentChapter, 2);
    EXPECT_EQ(read->bookName, "连载不停");
    EXPECT_EQ(read->bookAuthor, writer);
    EXPECT_EQ(read->chapterEntry, screen->bookChapterListArry()[2]);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<ZhuiShuDetailModel>>(screen->bookModel()));
    EXPECT_EQ(read->detailRecord, screen->bookModel());
    EXPECT_EQ(read->bookDetailSubDict.size(), n);
    ASSERT_TRUE(read->onLineBookModel);
    EXPECT_EQ(read->onLineBookModel->bookSource, zhuiShu.code);
    // Waits until a page shows, then checks that its chapter label names chapter 2.
    ASSERT_TRUE(testsupport::runUntil([&] { return read->pageOnScreen() != nullptr; }, 60));
    ui().pump();
    EXPECT_EQ(read->pageOnScreen()->chapterNameLabel()->text(),
              screen->bookChapterListArry()[2]->chapterName);
    EXPECT_FALSE(reader_support::pageText(*read).empty());
    read->comeBackBeforeviewController();
    ui().wait(0.6);
    EXPECT_EQ(navigation().topViewController(), screen.get());

    kit::HUD::clearHistory();
    // Tapping cache turns the button to 缓存中 and shows one toast; the key leaves the queue once the
    // engine has fetched everything.
    head(*screen)->btnHuanCunload().sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(head(*screen)->btnHuanCunload().currentTitle(), "缓存中");
    ASSERT_EQ(kit::Toast::history().size(), 1u);
    const std::string name = recordName(screen->bookModel());
    const std::string key = NetWork::downloadKey(name, writer, zhuiShu.code);
    ASSERT_TRUE(testsupport::runUntil([&] { return !queue().containsKey(key); }, 60));
    ui().pump();
    // The engine's notice comes on the main queue: the note, then the button from the new state.
    auto noted = [] {
        for (const auto& shown : kit::HUD::history()) {
            if (shown.text == "下载完成") {
                return true;
            }
        }
        return false;
    };
    // The button is read only after the 下载完成 note, and it then offers 更新章节.
    EXPECT_TRUE(testsupport::runUntil(noted, 60));
    ui().pump();
    EXPECT_EQ(head(*screen)->btnHuanCunload().currentTitle(), "更新章节");
    const std::int64_t pk = DataController::haveDL(name, writer, zhuiShu.code);
    ASSERT_GT(pk, 0);
    // Download status equals n, the index holds n entries and chapter 0 reads back.
    EXPECT_EQ(DataController::getBookDownloadStatus(pk), static_cast<std::int64_t>(n));
    BookFolder folder = BookFolder::atRelativePath(*DataController::getBookDownloadLocalPath(pk));
    EXPECT_EQ(folder.readIndex().size(), n);
    EXPECT_TRUE(folder.readChapter(0, zhuiShu.code).has_value());

    // Unchanged: no update.
    kit::HUD::clearHistory();
    screen->downLoadBtnAction(nullptr);
    EXPECT_EQ(screen->lastCacheResult.outcome, CacheOutcome::NoUpdate);

    // The service adds chapters; a new visit reads the longer catalogue and queues the update.
    const services::SampleBook* book = stub().library().find(zhuiShu.code, ids[0]);
    ASSERT_TRUE(book);
    // Three chapters are added; the new screen is opened until it holds n + 3 entries.
    stub().library().grow(*book, 3);
    leave();
    auto again = make(zhuiShu.source, ids, "连载不停");
    open(again, [&] { return again->bookChapterListArry().size() == n + 3; });
    holdQueue();
    // The reading screen asks for the book it shows.
    ns::NotificationCenter::defaultCenter().post("ZhuiShuBookDetailDownLoad",
                                                 ns::Value::array({"连载不停", writer}));
    ui().pump();
    // The notice queues an update: type 1 with all n + 3 chapters.
    EXPECT_EQ(again->lastCacheResult.outcome, CacheOutcome::Queued);
    ASSERT_EQ(queue().size(), 2u);
    EXPECT_EQ(queue().tasks()[1]->downLoadType, 1);
    EXPECT_EQ(queue().tasks()[1]->arrayOfChapterDetail.size(), n + 3);
    queue().setTasks({});
    queue().setKeys({});
    // resetGrowth returns the library to its fixed length for later tests.
    stub().library().resetGrowth();
}

// The cache toast as drawn: a bar of the navigation bar's height below the status bar, the white
// check mark at its left and the message beside it, inside the bar.
TEST_F(DetailActions, TheCacheToastShowsTheCheckMarkAndTheMessageInsideTheBar) {
    ASSERT_TRUE(gfx::Image::named("white_checkmark"));
    kit::Toast::show(BookCaching::options(BookCaching::kStarted));
    ui().wait(0.45);
    auto shot = ui().screenshot();
    // The bar is taken as 44 high below a 20-point status bar.
    const double top = 20;
    const double bottom = top + 44;
    auto text = ui().findText(BookCaching::kStarted);
    ASSERT_TRUE(text);
    EXPECT_GT(text->y, top);
    EXPECT_LT(text->y, bottom);
    // Some white of the check mark in the bar's left part, left of the message.
    bool white = false;
    // Searches left of the message, 4 inside the bar's top and bottom, for a pixel within 0.05 of
    // white.
    for (double x = 2; x < text->x && !white; x += 1) {
        for (double y = top + 4; y < bottom - 4 && !white; y += 1) {
            white = UiDriver::near(UiDriver::pixelAt(shot, {x, y}), gfx::Color::white(), 0.05);
        }
    }
    EXPECT_TRUE(white);
    // Nothing of the bar above it: the status bar strip keeps its colour.
    auto background = kit::Toast::history().back().backgroundColor;
    ASSERT_TRUE(background);
    // The bar's colour is sampled mid-bar at two x positions, either one matching, while 5 above
    // the bar the colour must differ from it.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {200, top + 22}), *background, 0.05) ||
                UiDriver::near(UiDriver::pixelAt(shot, {300, top + 22}), *background, 0.05));
    EXPECT_FALSE(UiDriver::near(UiDriver::pixelAt(shot, {300, top - 5}), *background, 0.02));
}
