// The reader's chapter and bookmark list: rows by segment, the current chapter, the hand-over to
// the reading screen, the folder catalogue, bookmarks in a real database and their deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/AppSession.h"
#include "core/MainStoryboard.h"
#include "core/ThemeColor.h"
#include "core/db/DbFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "reader/ChapterListCells.h"
#include "reader/ChapterListViewController.h"
#include "reader/ReaderScenes.h"
#include "support/UiDriver.h"

namespace {

// An application delegate holding the shared state, as the running application has.
struct StateDelegate : ui::ApplicationDelegate, AppStateOwner {
    AppState state;
    AppState& appState() override { return state; }
};

// The reading screen's side of the hand-over, recorded.
struct Receiver : ChapterListDelegate {
    std::vector<std::string> reports;
    void readingSpecifiedSection(std::int64_t chapter, bool isLocalBook) override {
        reports.push_back("chapter " + std::to_string(chapter) + (isLocalBook ? " local" : " online"));
    }
    void readingBookMark(const DataController::BookRef& mark) override {
        reports.push_back("bookmark " + std::to_string(mark->bookMarksID));
    }
};

std::vector<ChapterListItem> titles(int count) {
    std::vector<ChapterListItem> items;
    for (int i = 1; i <= count; ++i) {
        items.emplace_back("第" + std::to_string(i) + "章");
    }
    return items;
}

std::shared_ptr<ChapterListViewController> makeList() {
    registerReaderScenes(mainStoryboard());
    return std::dynamic_pointer_cast<ChapterListViewController>(mainStoryboard().instantiate("ChapterList"));
}

// A list of `chapters` titles, the current one marked, handing its choice to `receiver`.
std::shared_ptr<ChapterListViewController> listOf(int chapters,
                                                  bool local,
                                                  int current,
                                                  const std::shared_ptr<Receiver>& receiver) {
    auto list = makeList();
    list->bookCellDetail = titles(chapters);
    list->isLocalChapter = local;
    list->currentChapter = current;
    list->delegate = receiver;
    return list;
}

// Presents the list in a navigation controller over a plain screen, as the reading screen does.
struct Presented {
    std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
    std::shared_ptr<ChapterListViewController> list;
    Presented(UiDriver& ui, std::shared_ptr<ChapterListViewController> l) : list(std::move(l)) {
        ui.show(host);
        host->presentViewController(std::make_shared<ui::NavigationController>(list), false);
        ui.pump();
    }
    ui::TableView& table() { return *list->tableView(); }
};

std::string titleAt(ui::TableView& table, int row) {
    table.scrollToRow({0, row}, ui::TableViewScrollPosition::Middle, false);
    table.layoutIfNeeded();
    auto* cell = dynamic_cast<ChapterListCell*>(table.cellForRow({0, row}));
    return cell ? cell->chapterContentLabel->text() : "<no cell>";
}

// Bookmarks stored in a real database under the book's title, author and address key.
class ChapterListDb : public DbTest {
protected:
    void SetUp() override { removeDatabase(); }
    void TearDown() override {
        kit::HUD::reset();
        removeDatabase();
    }

    static DataController::BookRef shelfRecord() {
        auto book = std::make_shared<BookModel>(shelfBook("书", "作者", "http://example.test/book/1"));
        book->bookPK = 1;
        return book;
    }
    static std::int64_t addMark(std::int64_t chapter, const std::string& excerpt) {
        return DataController::addBookMark(bookmarkRecord(chapter, 0, excerpt));
    }
};

}  // namespace

// Each case builds a fresh list on the given device profile, presents it and checks the row count,
// the first row's height, which row is selected and where it sits, the slider, the last row's
// title, the current-chapter marker, and then a round trip through the bookmark segment.
TEST(ChapterList, RowsHeightsTitlesAndTheCurrentChapter) {
    // Wraps a chapter name in a shared ChapterEntry, the record form of a row that the "source
    // record" case lists under type 6.
    auto entry = [](const std::string& name) {
        auto e = std::make_shared<ChapterEntry>();
        e->chapterName = name;
        return ChapterListItem{e};
    };
    // `type` goes to chapterListType, `rows` and `height` are the expected row count and first-row
    // height (45 on a phone, 70 on a pad), `selected` is the expected selected row (nullopt means
    // no selection), and `slider` says whether the progress slider exists.
    struct Case {
        const char* name;
        const char* profile;
        std::vector<ChapterListItem> items;
        bool local;
        int type;
        int current;
        int rows;
        double height;
        std::string lastTitle;
        std::optional<int> selected;
        bool slider;
    };
    const Case cases[] = {
        {"empty list: one empty row", "phone", {}, true, 0, 0, 1, 45, "", 0, false},
        {"one chapter", "phone", titles(1), true, 0, 0, 1, 45, "第1章", 0, false},
        {"99 chapters: no slider", "phone", titles(99), true, 0, 50, 99, 45, "第99章", 50, false},
        {"100 chapters: slider", "pad", titles(100), true, 0, 99, 100, 70, "第100章", 99, true},
        {"3,000 chapters", "phone", titles(3000), true, 0, 2999, 3000, 45, "第3000章", 2999, true},
        {"2,000 chapters, the first current", "phone", titles(2000), true, 0, 0, 2000, 45, "第2000章", 0,
         true},
        {"2,000 chapters, the middle current", "phone", titles(2000), true, 0, 1000, 2000, 45, "第2000章",
         1000, true},
        {"2,000 chapters, the last current", "phone", titles(2000), true, 0, 1999, 2000, 45, "第2000章", 1999,
         true},
        {"2,000 chapters on a pad, the last current", "pad", titles(2000), true, 0, 1999, 2000, 70,
         "第2000章", 1999, true},
        {"source record", "phone", {entry("甲"), entry("乙")}, false, 6, 1, 2, 45, "乙", 1, false},
        {"first-service dictionary",
         "phone",
         {ns::Value::dictionary({{"text", ns::Value("一")}}),
          ns::Value::dictionary({{"text", ns::Value("二")}})},
         false,
         1,
         0,
         2,
         45,
         "二",
         0,
         false},
        {"record under a dictionary type", "phone", {entry("甲")}, false, 1, 0, 1, 45, "", 0, false},
        {"current past the list", "phone", titles(5), true, 0, 5, 5, 45, "第5章", std::nullopt, false},
        {"negative current", "phone", titles(5), true, 0, -1, 5, 45, "第5章", std::nullopt, false},
    };
    // A new UiDriver per case gives each case its own device profile and window, so no layout
    // carries over from the previous case.
    for (const Case& c : cases) {
        UiDriver ui(c.profile);
        auto list = makeList();
        ASSERT_TRUE(list);
        list->bookCellDetail = c.items;
        list->isLocalChapter = c.local;
        list->chapterListType = c.type;
        list->currentChapter = c.current;
        Presented p(ui, list);
        ui::TableView& table = p.table();
        // The empty list still reports one row, an empty one, and the titleAt check below then
        // expects "" for it.
        EXPECT_EQ(table.numberOfRowsInSection(0), c.rows) << c.name;
        EXPECT_EQ(table.rectForRow({0, 0}).height(), c.height) << c.name;
        // Only the presence of a selection is compared here, so a current chapter past the end (5
        // of 5) or negative (-1) must leave no row selected at all.
        EXPECT_EQ(table.indexPathForSelectedRow().has_value(), c.selected.has_value()) << c.name;
        if (c.selected && table.indexPathForSelectedRow()) {
            EXPECT_EQ(table.indexPathForSelectedRow()->row, *c.selected) << c.name;
            // Under the navigation bar, the selected row in full view: in the middle where the list
            // scrolls that far, else at its end.
            EXPECT_EQ(table.convertRectToView(table.bounds(), nullptr).y(), 64) << c.name;
            // The selected row must lie wholly inside the visible band, with 0.01 of slack for
            // rounding.
            const gfx::Rect row = table.rectForRow(*table.indexPathForSelectedRow());
            const double top = table.contentOffset().y;
            const double height = table.bounds().height();
            EXPECT_GE(row.y(), top - 0.01) << c.name;
            EXPECT_LE(row.maxY(), top + height + 0.01) << c.name;
            // The offset must equal the centring offset clamped to the scroll range. With 2,000
            // rows and row 0 current, midY minus half the height is negative and clamps to the
            // minimum. With row 1999 current it clamps to the maximum, so the row sits at the end
            // rather than in the middle.
            EXPECT_NEAR(top,
                        std::clamp(row.midY() - height / 2, table.minimumContentOffset().y,
                                   table.maximumContentOffset().y),
                        0.01)
                << c.name;
        }
        // The cases show the threshold: 99 chapters give no slider and 100 give one, on phone and
        // pad alike.
        EXPECT_EQ(static_cast<bool>(list->progressSlider()), c.slider) << c.name;
        // On the chapter segment, both the edit button and the background picture start hidden.
        EXPECT_TRUE(list->upOrDownLoadButton()->isHidden()) << c.name;
        EXPECT_TRUE(list->backgroundImageview()->isHidden()) << c.name;
        // For the empty case this reads row 0, whose cell exists but carries an empty title. A
        // dictionary type holding a ChapterEntry record also yields "".
        EXPECT_EQ(titleAt(table, c.rows - 1), c.lastTitle) << c.name;

        // Only the current chapter's row carries the marker, in the theme's title colour.
        if (c.current >= 0 && c.current < c.rows) {
            table.scrollToRow({0, c.current}, ui::TableViewScrollPosition::Middle, false);
            table.layoutIfNeeded();
            // Only visible cells can be checked, so the table is first scrolled to centre the
            // current row. Every visible cell must be a ChapterListCell, and its marker shows
            // exactly when its row is the current one.
            for (ui::TableViewCell* cell : table.visibleCells()) {
                auto* row = dynamic_cast<ChapterListCell*>(cell);
                ASSERT_TRUE(row);
                const bool current = table.indexPathForCell(*cell)->row == c.current;
                EXPECT_EQ(!row->flagLabel->isHidden(), current) << c.name;
            }
        }

        // The bookmark segment of a book without a shelf record lists nothing.
        ui::SegmentedControl& segments = *list->chapterOrBookMark();
        // The action method is then called by hand with the same control, so the switch does not
        // depend on the control firing its own event.
        segments.setSelectedSegmentIndex(1);
        list->segmentAction(segments);
        // No markBookModel is set here, so the bookmark list is empty. The table hides, the
        // background picture and the 46 by 46 edit button show, and any slider hides.
        EXPECT_TRUE(list->isBookMarkList());
        EXPECT_EQ(table.numberOfRowsInSection(0), 0) << c.name;
        EXPECT_TRUE(table.isHidden());
        EXPECT_FALSE(list->backgroundImageview()->isHidden());
        EXPECT_FALSE(list->upOrDownLoadButton()->isHidden());
        EXPECT_EQ(list->upOrDownLoadButton()->frame().size, (gfx::Size{46, 46}));
        if (list->progressSlider()) {
            EXPECT_TRUE(list->progressSlider()->isHidden());
        }
        // Going back to the chapter segment must show the table again and bring back the same
        // selection as before.
        segments.setSelectedSegmentIndex(0);
        list->segmentAction(segments);
        EXPECT_FALSE(table.isHidden());
        EXPECT_EQ(table.indexPathForSelectedRow().has_value(), c.selected.has_value()) << c.name;
    }
}

// The tap shows the loading notice at once. Nothing reaches the receiver at 0.69 s, and at 0.71 s
// the choice has arrived and the list is gone. Row 0 comes back as chapter 1.
TEST(ChapterList, HandsTheChoiceBackAfterSevenTenthsOfASecond) {
    UiDriver ui;
    auto receiver = std::make_shared<Receiver>();
    Presented p(ui, listOf(10, true, 3, receiver));
    auto& list = p.list;

    list->didSelectRow(p.table(), {0, 0});
    ASSERT_TRUE(kit::HUD::current());
    EXPECT_EQ(kit::HUD::current()->text, "玩命加载中..");
    ui.advance(0.69);
    EXPECT_TRUE(receiver->reports.empty());
    ui.advance(0.02);
    // Row 0 of a local list is reported as "chapter 1 local".
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{"chapter 1 local"}));
    EXPECT_EQ(p.host->presentedViewController(), nullptr);

    // A "pageDidFish" after the list closed dismisses nothing the reading screen shows since.
    auto other = std::make_shared<ui::ViewController>();
    p.host->presentViewController(other, false);
    ui.pump();
    // Once the hand-over has dismissed the list, this notification must not dismiss `other`.
    ns::NotificationCenter::defaultCenter().post(ChapterListViewController::kPageDidFinishNotification);
    ui.pump();
    EXPECT_EQ(p.host->presentedViewController(), other.get());
    // The HUD is shared between tests, so it is cleared before the next one starts.
    kit::HUD::reset();
}

// Each way of closing the list runs while a tap's hand-over is still pending, 0.2 s into the 0.7 s
// delay.
TEST(ChapterList, AListClosedBeforeItsHandOverIsFreedAtOnceAndHandsNothingOver) {
    const std::pair<const char*, std::function<void(Presented&)>> closings[] = {
        {"its back button", [](Presented& p) { p.list->comeBack(*p.list->dismissButton()); }},
        {"the reading screen", [](Presented& p) { p.host->dismissViewController(false); }},
    };
    for (const auto& [who, close] : closings) {
        SCOPED_TRACE(who);
        UiDriver ui;
        auto receiver = std::make_shared<Receiver>();
        Presented p(ui, listOf(10, true, 3, receiver));
        // The weak pointer watches the list without keeping it alive.
        std::weak_ptr<ChapterListViewController> weak = p.list;
        p.list->didSelectRow(p.table(), {0, 0});
        ui.advance(0.2);
        close(p);
        // With the test's own strong reference dropped, at 0.6 s in total, still before the 0.7 s
        // hand-over, the list must already be freed. The pending hand-over therefore holds no
        // strong reference to it.
        p.list.reset();
        ui.advance(0.4);
        EXPECT_TRUE(weak.expired());
        // Well past the delay, the receiver still has nothing, and the closed list's loading
        // notice is gone too.
        ui.advance(1);
        EXPECT_TRUE(receiver->reports.empty());
        // The tap's loading notice went with the list.
        EXPECT_FALSE(kit::HUD::isVisible());
        kit::HUD::reset();
    }
}

// An online list with no network shows the network notice, hands nothing over and stays presented.
// A later page-finished notification closes it and removes its observer.
TEST(ChapterList, OnlineChapterWithoutNetworkStaysOpenAndClosesOnPageDidFinish) {
    UiDriver ui;
    auto receiver = std::make_shared<Receiver>();
    auto& center = ns::NotificationCenter::defaultCenter();
    // Taken before presenting, so the final check can require the dismissed list to leave no
    // observers behind.
    const std::size_t withoutList = center.observerCount();
    Presented p(ui, listOf(3, false, 0, receiver));
    auto& list = p.list;

    // Repeated taps keep one observation; no network in the tests.
    const std::size_t before = center.observerCount();
    list->didSelectRow(p.table(), {0, 1});
    list->didSelectRow(p.table(), {0, 2});
    ASSERT_TRUE(kit::HUD::current());
    EXPECT_EQ(kit::HUD::current()->text, "请检查您的网络");
    // A full second after the taps, still nothing has been handed over and the list is still
    // shown.
    ui.advance(1);
    EXPECT_TRUE(receiver->reports.empty());
    EXPECT_NE(p.host->presentedViewController(), nullptr);
    EXPECT_EQ(center.observerCount(), before + 1);

    // This notification is what closes an online list whose chapter is still pending.
    center.post(ChapterListViewController::kPageDidFinishNotification);
    ui.pump();
    EXPECT_EQ(p.host->presentedViewController(), nullptr);
    // The dismissed list observes nothing any more, though the test still holds it.
    EXPECT_EQ(center.observerCount(), withoutList);
    kit::HUD::reset();
}

// A list of 120 chapters, which has a slider, is tapped and dismissed with its hand-over still
// pending. The application delegate is cleared and every strong reference ends with the block.
TEST(ChapterList, ADroppedListIsFreedAndNeverCalled) {
    UiDriver ui;
    std::weak_ptr<ChapterListViewController> weak;
    {
        auto list = makeList();
        list->bookCellDetail = titles(120);
        list->bookName = "书";
        list->isLocalChapter = true;
        Presented p(ui, list);
        list->didSelectRow(p.table(), {0, 0});
        weak = list;
        p.host->dismissViewController(false);
        ui.pump();
        ui::Application::shared().setDelegate(nullptr);
    }
    // One second takes the clock past the 0.7 s delay. The list must have been freed in that time.
    ui.advance(1);
    EXPECT_TRUE(weak.expired());
    // Each notification the list could observe is posted after it is gone. The test passes only if
    // none of them reaches the freed list.
    auto& center = ns::NotificationCenter::defaultCenter();
    center.post(ChapterListViewController::kPageDidFinishNotification);
    center.post("aBookDownloadFinished", ns::Value::array({ns::Value("书"), ns::Value("作者")}));
    center.post(ui::ApplicationDidChangeStatusBarOrientationNotification);
    center.post(ChapterListViewController::kDeleteBookMarkNotification, ns::Value(1));
    ui.pump();
    kit::HUD::reset();
}

// The address key is the host part of an address, with or without a scheme. A string with no slash
// comes back unchanged, and an empty string stays empty.
TEST(ChapterList, AddressKeysAndExcerpts) {
    struct Case {
        const char* in;
        const char* key;
    };
    for (const Case& c : {Case{"http://example.test/book/1", "example.test"},
                          Case{"example.test/x", "example.test"}, Case{"SouGou", "SouGou"}, Case{"", ""}}) {
        EXPECT_EQ(ChapterListViewController::interceptionLink(c.in), c.key) << c.in;
    }
    // In the excerpt, "\n\r" and a lone "\r" vanish, a lone "\n" stays, and "\r\n" becomes "\n".
    EXPECT_EQ(ChapterListViewController::stringReplace("甲\n\r乙\r丙\n丁\r\n"), "甲乙丙\n丁\n");
}

// Three bookmarks are stored under the shelf record, and the list is switched to its bookmark
// segment before the checks.
TEST_F(ChapterListDb, BookmarksListedChosenAndDeletedBySwipeAndEditMode) {
    prepare();
    UiDriver ui;
    // The first two excerpts carry the line breaks that stringReplace removes, so their cells must
    // show "第一页" and "第二页".
    const auto first = addMark(1, "第一\n\r页");
    const auto second = addMark(2, "第二\r页");
    const auto third = addMark(3, "第三页");
    auto receiver = std::make_shared<Receiver>();
    auto list = listOf(5, true, 0, receiver);
    list->markBookModel = shelfRecord();
    Presented p(ui, list);
    ui::TableView& table = p.table();
    ui::SegmentedControl& segments = *list->chapterOrBookMark();
    segments.setSelectedSegmentIndex(1);
    list->segmentAction(segments);

    // Bookmark rows are 70 high, the first bookmark is selected, and the table gets a footer view.
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_EQ(table.rectForRow({0, 0}).height(), 70);
    EXPECT_EQ(table.indexPathForSelectedRow()->row, 0);
    EXPECT_TRUE(table.tableFooterView());
    table.layoutIfNeeded();
    auto* cell = dynamic_cast<BookMarkListCell*>(table.cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->bookMarkLabel->text(), "第1章");
    EXPECT_EQ(cell->bookMarkPercentage->text(), "12.5％");
    EXPECT_EQ(cell->bookMarkContentLabel->text(), "第一页");
    EXPECT_EQ(dynamic_cast<BookMarkListCell*>(table.cellForRow({0, 1}))->bookMarkContentLabel->text(),
              "第二页");

    // The database answering NO keeps the bookmark listed.
    {
        // Renaming the table makes the deletion fail in the database. The list must then keep all
        // three bookmarks in its array and in its rows.
        auto db = ns::SqliteDatabase::openExisting(dbPath());
        ASSERT_TRUE(db && db->execute("ALTER TABLE BookMarks RENAME TO BookMarksAway"));
    }
    list->commitEditingStyle(table, ui::TableViewCellEditingStyle::Delete, {0, 1});
    EXPECT_EQ(list->bookMarkArry().size(), 3u);
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    {
        // The table's old name is restored so the deletions below reach the real rows.
        auto db = ns::SqliteDatabase::openExisting(dbPath());
        ASSERT_TRUE(db && db->execute("ALTER TABLE BookMarksAway RENAME TO BookMarks"));
    }

    // Swipe: the row's delete button commits the deletion.
    const gfx::Rect row = table.convertRectToView(table.rectForRow({0, 1}), nullptr);
    ui.swipe({row.maxX() - 20, row.midY()}, {row.x() + 40, row.midY()});
    ui.pump();
    auto* swiped = table.cellForRow({0, 1});
    ASSERT_TRUE(swiped && swiped->isShowingDeleteConfirmation());
    ASSERT_TRUE(ui.tapView(*swiped->deleteButton()));
    ui.pump();
    // The deletion reached both the database and the list. The former third bookmark now sits at
    // index 1.
    EXPECT_EQ(countRows("select count(*) from BookMarks"), 2);
    ASSERT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(list->bookMarkArry()[1]->bookMarksID, third);

    // Edit mode: the button toggles it and its title; a deletion ends it.
    list->upOrDownLoadButtonClick(*list->upOrDownLoadButton());
    EXPECT_TRUE(table.isEditing());
    EXPECT_EQ(list->upOrDownLoadButton()->currentTitle(), "完成");
    list->commitEditingStyle(table, ui::TableViewCellEditingStyle::Delete, {0, 1});
    EXPECT_FALSE(table.isEditing());
    EXPECT_EQ(list->upOrDownLoadButton()->currentTitle(), "编辑");
    ASSERT_EQ(list->bookMarkArry().size(), 1u);
    EXPECT_EQ(list->bookMarkArry()[0]->bookMarksID, first);

    // Choosing a bookmark hands its record back 0.7 s later.
    list->didSelectRow(table, {0, 0});
    ui.advance(0.7);
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{"bookmark " + std::to_string(first)}));
    EXPECT_EQ(p.host->presentedViewController(), nullptr);

    // The last bookmark gone, the table hides and the picture shows.
    list->deleteBookMark(first);
    EXPECT_TRUE(table.isHidden());
    EXPECT_FALSE(list->backgroundImageview()->isHidden());
    (void)second;
}

// On the bookmark segment the edit button stands at the bar's right: a tap on the back button
// leaves the list instead of turning edit mode on, and the edit button still toggles it.
TEST_F(ChapterListDb, TheEditButtonStaysClearOfTheBackButton) {
    // One bookmark is stored so the bookmark segment has a row. The segment is chosen by a real
    // tap at its centre, so the control's own action runs.
    prepare();
    UiDriver ui;
    addMark(1, "第一页");
    auto receiver = std::make_shared<Receiver>();
    auto list = listOf(5, true, 0, receiver);
    list->markBookModel = shelfRecord();
    Presented p(ui, list);
    ui::SegmentedControl& segments = *list->chapterOrBookMark();
    const gfx::Rect bookmarks = segments.segmentRect(1);
    ui.tap(segments.convertPointToView({bookmarks.midX(), bookmarks.midY()}, nullptr));
    ui.pump();
    ASSERT_TRUE(list->isBookMarkList());

    ui::Button& edit = *list->upOrDownLoadButton();
    ui::Button& back = *list->dismissButton();
    ASSERT_FALSE(edit.isHidden());
    // Both frames are taken in window coordinates so they can be compared and tapped directly.
    const gfx::Rect editFrame = edit.convertRectToView(edit.bounds(), nullptr);
    const gfx::Rect backFrame = back.convertRectToView(back.bounds(), nullptr);
    EXPECT_FALSE(editFrame.intersects(backFrame));
    EXPECT_GT(editFrame.midX(), ui::Screen::main().bounds().width() / 2);
    ui::Window& window = ui.window();
    // Hit tests at each centre must land on that very button, so neither button covers the other.
    EXPECT_EQ(window.hitTest({backFrame.midX(), backFrame.midY()}, nullptr), &back);
    EXPECT_EQ(window.hitTest({editFrame.midX(), editFrame.midY()}, nullptr), &edit);

    // Two taps on the edit button turn editing on and off again. The tap on the back button leaves
    // editing off, and within a second the list is gone.
    ui.tap({editFrame.midX(), editFrame.midY()});
    EXPECT_TRUE(p.table().isEditing());
    ui.tap({editFrame.midX(), editFrame.midY()});
    EXPECT_FALSE(p.table().isEditing());
    ui.tap({backFrame.midX(), backFrame.midY()});
    EXPECT_FALSE(p.table().isEditing());
    ui.wait(1);
    EXPECT_EQ(p.host->presentedViewController(), nullptr);
}

// Each case writes, or leaves out, an index file in the book's download folder, then posts
// download-finished notices from a background thread. It checks whether the catalogue was reloaded
// from the file or the old titles were kept.
TEST_F(ChapterListDb, DownloadFinishedFromABackgroundThreadReadsTheFolderCatalogue) {
    struct Case {
        const char* name;
        std::string bookPath;
        // With `index` absent, no index.txt is written at all.
        std::optional<std::string> index;  // nothing: index.txt is unreadable
        std::vector<std::string> expected;
    };
    const std::vector<std::string> old{"旧1", "旧2"};
    // The first case keeps only lines with exactly two "|||" parts and trims the title: "序" has
    // one part, "第二章" has three, and " 第三章\n" becomes "第三章". Unreadable bytes, a missing file, or
    // an empty bookPath leave the old titles in place.
    const Case cases[] = {
        {"one, two and three parts",
         "BooksDownloads/书",
         "序\r第一章 |||1.txt\r第二章|||2.txt|||x\r\n 第三章\n|||3.txt\r",
         {"第一章", "第三章"}},
        {"unreadable index", "BooksDownloads/书", std::string("\xff\xfe|||1.txt\r"), old},
        {"no index file", "BooksDownloads/书", std::nullopt, old},
        {"online book: no folder", "", std::string("a|||1.txt\r"), old},
    };
    for (const Case& c : cases) {
        UiDriver ui;
        // The list reads the shared state through the application delegate. Presenting it must set
        // the session's view type to ChapterList.
        auto delegate = std::make_shared<StateDelegate>();
        ui::Application::shared().setDelegate(delegate);
        // The folder sits under the Library directory and is recreated empty for each case, even
        // for the online case whose bookPath is empty.
        const std::string folder = ns::appendingPathComponent(ns::libraryDirectory(), "BooksDownloads/书");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (c.index) {
            std::ofstream(folder + "/index.txt", std::ios::binary) << *c.index;
        }
        auto list = makeList();
        list->bookCellDetail.assign(old.begin(), old.end());
        list->bookName = "书";
        list->bookPath = c.bookPath;
        list->isLocalChapter = true;
        Presented p(ui, list);
        EXPECT_EQ(delegate->state.session().currentviewType(), ViewType::ChapterList);

        // Another book's notice changes nothing.
        std::thread([] {
            ns::NotificationCenter::defaultCenter().post(
                "aBookDownloadFinished", ns::Value::array({ns::Value("别的书"), ns::Value("作者")}));
        }).join();
        ui.advance(2);
        EXPECT_TRUE(list->upOrDownLoadButton()->isHidden()) << c.name;

        // The notice for this book's title makes the edit button show after one pump. The
        // catalogue is read within the next second.
        std::thread([] {
            ns::NotificationCenter::defaultCenter().post(
                "aBookDownloadFinished", ns::Value::array({ns::Value("书"), ns::Value("作者")}));
        }).join();
        ui.pump();
        EXPECT_FALSE(list->upOrDownLoadButton()->isHidden()) << c.name;
        ui.advance(1);
        std::vector<std::string> got;
        for (const ChapterListItem& item : list->bookCellDetail) {
            // std::get throws if an item does not hold a string, so after the reload every row
            // must be a plain title.
            got.push_back(std::get<std::string>(item));
        }
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(p.table().numberOfRowsInSection(0), static_cast<int>(c.expected.size())) << c.name;
        // The list is dismissed and the delegate, folder and HUD are cleared, so the next case
        // starts from nothing.
        p.host->dismissViewController(false);
        ui.pump();
        ui::Application::shared().setDelegate(nullptr);
        std::filesystem::remove_all(folder);
        kit::HUD::reset();
    }
}

// 30 chapters with row 4 current. Only row 4's marker centre, a kMarkerWidth by 4 strip at the
// cell's vertical middle, may show the theme's title colour. Rows 3 and 5 must not.
TEST(ChapterList, TheCurrentRowsMarkerIsDrawnInTheThemesTitleColour) {
    UiDriver ui;
    Presented p(ui, listOf(30, true, 4, nullptr));
    ui::TableView& table = p.table();
    table.layoutIfNeeded();
    const gfx::Color title = ThemeColor::colorNamed(std::nullopt, "Title");
    const gfx::ImagePtr screen = ui.render(ui.window());
    for (int row : {3, 4, 5}) {
        auto* cell = dynamic_cast<ChapterListCell*>(table.cellForRow({0, row}));
        ASSERT_TRUE(cell);
        const gfx::Rect marker = cell->convertRectToView(
            {0, cell->bounds().height() / 2 - 2, ChapterListCell::kMarkerWidth, 4}, nullptr);
        const gfx::Point centre{marker.x() + marker.width() / 2, marker.y() + marker.height() / 2};
        EXPECT_EQ(UiDriver::near(UiDriver::pixelAt(screen, centre), title), row == 4) << row;
    }
}

// The way out of the list is the chevron on its light bar: drawn in the theme's "Title" colour, the
// bar's tint, as the "编辑" title is, on each device, in two themes, whether the page behind is
// read by day or at night.
TEST(ChapterList, TheBackChevronTakesTheBarsTintColour) {
    // 3 devices, 2 themes and 2 reading modes make 12 runs. Each saves the theme name and the
    // night setting before presenting, and waits 0.6 s for the presentation to settle.
    for (const char* profile : {"phone", "phone-se", "pad"}) {
        for (std::size_t theme : {0u, 5u}) {
            for (const char* night : {"ThemeName_Normal", "ThemeName_Night"}) {
                SCOPED_TRACE(std::string(profile) + " theme " + std::to_string(theme) + " " + night);
                UiDriver ui(profile);
                // themeNames().at throws if fewer than six themes exist, so both theme indices
                // must name real themes.
                ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey,
                                                       ThemeColor::themeNames().at(theme));
                ns::UserDefaults::standard().setString("NightModelKey", night);
                Presented p(ui, listOf(30, true, 4, nullptr));
                ui.wait(0.6);
                const ui::Button& back = *p.list->dismissButton();
                const gfx::Rect frame = back.convertRectToView(back.bounds(), nullptr);
                const gfx::ImagePtr shot = ui.screenshot();
                // The bar colour and the tint are read after the theme is saved, so they are the
                // current theme's.
                const gfx::Color bar = ThemeColor::at("comicCellBG");
                const gfx::Color tint = ThemeColor::at("Title");
                // The chevron's ink: what stands out from the bar, and in the tint where it is solid.
                int ink = 0;
                int tinted = 0;
                // One sample per point, at pixel centres. Ink means more than 0.15 away from the
                // bar colour, and tinted means within 0.06 of the tint.
                for (double y = frame.y() + 0.5; y < frame.maxY(); y += 1) {
                    for (double x = frame.x() + 0.5; x < frame.maxX(); x += 1) {
                        const gfx::Color c = UiDriver::pixelAt(shot, {x, y});
                        ink += UiDriver::near(c, bar, 0.15) ? 0 : 1;
                        tinted += UiDriver::near(c, tint, 0.06) ? 1 : 0;
                    }
                }
                // Both counts must pass their thresholds: more than 20 ink samples and more than
                // 10 tinted ones.
                EXPECT_GT(ink, 20);
                EXPECT_GT(tinted, 10);
            }
        }
    }
    // Both defaults are restored so later tests start in the first theme by day.
    ns::UserDefaults::standard().removeObjectForKey(ThemeColor::kThemeSaveKey);
    ns::UserDefaults::standard().setString("NightModelKey", "ThemeName_Normal");
}
