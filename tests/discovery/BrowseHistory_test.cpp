// The browse history and the forum list, reached from the settings menu as a person reaches them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DataController.h"
#include "discovery/BookBrowseTableViewController.h"
#include "discovery/HuangTableViewController.h"
#include "platform/foundation/Sqlite.h"
#include "platform/gfx/Image.h"
#include "platform/kit/HUD.h"
#include "platform/kit/WebViewController.h"
#include "platform/ui/NavigationBar.h"
#include "support/DetailStandIns.h"
#include "support/RunLoopWait.h"
#include "support/ScreensApp.h"
#include "support/ServicesFixture.h"

namespace {

// Tab index of the settings stack; app.top and app.tab read that tab's navigation stack once the
// settings tab is selected.
constexpr size_t kSettingsTab = 4;

// The stand-ins also keep the real detail scenes out of the storyboard once the app is gone, as the
// other tests of this program expect.
ScreensApp::Options withDetailStandIns() {
    // Each scene named in kDetailScenes gets a factory that makes a DetailStandIn holding that
    // name. The lambda captures the name pointer by value, so each factory keeps its own scene.
    ScreensApp::Options options;
    for (const char* scene : kDetailScenes) {
        options.scenes.push_back({scene, [scene] { return std::make_shared<DetailStandIn>(scene); }});
    }
    return options;
}

// Writes one history row through DataController. The address is the fixed prefix followed by the
// name, so each name gives its own address. As a fatal gtest assertion inside a void helper, a
// failed write records the error and returns from this helper only.
void record(const std::string& name,
            const std::string& author,
            std::int64_t source,
            const std::string& id,
            const std::string& md = "") {
    ASSERT_TRUE(DataController::upBookbBrowseList(name, author, "http://book/" + name, source, id, md));
}

// Selects the settings tab, taps the history row and waits for the push to settle, then hands back
// the screen on top of the settings stack.
BookBrowseTableViewController& openHistory(ScreensApp& app) {
    app.selectTab("设置");
    app.tapAndSettle("浏览历史");
    auto* screen = dynamic_cast<BookBrowseTableViewController*>(app.top(kSettingsTab));
    EXPECT_NE(screen, nullptr);
    return *screen;
}

// Flattens each listed book to "name/author/source", so entries can be compared on all three
// fields. For example, 同名书, 乙, 5 gives "同名书/乙/5". The order follows browseArry.
std::vector<std::string> namesOf(const BookBrowseTableViewController& screen) {
    std::vector<std::string> names;
    for (const auto& book : screen.browseArry) {
        names.push_back(book->bookName + "/" + book->BookAuthor + "/" + std::to_string(book->bookSource));
    }
    return names;
}

}  // namespace

// One row per source 1 to 6. Each id lands in a different field of the opening, so each check
// shows which field its source's scene receives.
TEST(BrowseHistory, ARowOpensTheDetailScreenOfItsSource) {
    ScreensApp app(withDetailStandIns());
    record("一号书", "甲", 1, "0", "0");
    record("二号书", "乙", 2, "0");
    record("三号书", "丙", 3, "sg-3", "md-3");
    record("四号书", "丁", 4, "gid-4");
    record("五号书", "戊", 5, "toc-5");
    record("六号书", "己", 6, "ld-6");
    BookBrowseTableViewController& screen = openHistory(app);
    EXPECT_EQ(screen.title(), "最近浏览记录");
    // Six rows, one per recorded book.
    ASSERT_EQ(screen.tableView().numberOfRowsInSection(0), 6);
    EXPECT_TRUE(screen.tableView().tableFooterView());

    // A row whose scene is null opens nothing, and its empty check is never called.
    struct Case {
        const char* name;
        const char* server;
        const char* scene;  // nullptr: the row opens nothing
        std::function<void(const BookDetailOpening&)> check;
    };
    const Case cases[] = {
        {"一号书", "[服务器1]", nullptr, {}},
        {"二号书", "[服务器2]", nullptr, {}},
        {"三号书", "[服务器3]", "souGouDetailCollectionViewController",
         [](const BookDetailOpening& o) {
             EXPECT_EQ(o.bookId, "sg-3");
             EXPECT_EQ(o.bookMd, "md-3");
             EXPECT_EQ(o.bookName, "三号书");
         }},
        {"四号书", "[服务器4]", "yiSouDetailCollectionViewController",
         [](const BookDetailOpening& o) {
             EXPECT_EQ(o.bookGID, "gid-4");
             EXPECT_EQ(o.bookName, "四号书");
             EXPECT_FALSE(o.bookInfoDic);
         }},
        {"五号书", "[服务器5]", "zhuiShuDetailCollectionViewController",
         [](const BookDetailOpening& o) {
             EXPECT_EQ(o.bookTocID, "toc-5");
             EXPECT_EQ(o.bookName, "五号书");
         }},
        {"六号书", "[服务器6]", "leiDianDetailCollectionViewController",
         [](const BookDetailOpening& o) {
             EXPECT_EQ(o.bookLeiDianID, "ld-6");
             EXPECT_EQ(o.bookName, "六号书");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows are found by name in browseArry, so the test does not depend on the order the
        // screen lists them in.
        const auto it = std::find_if(screen.browseArry.begin(), screen.browseArry.end(),
                                     [&](const auto& book) { return book->bookName == c.name; });
        ASSERT_NE(it, screen.browseArry.end());
        const int row = static_cast<int>(it - screen.browseArry.begin());
        // Scrolling without animation and then pumping gives the row a laid-out cell that
        // cellForRow can return.
        screen.tableView().scrollToRow({0, row}, ui::TableViewScrollPosition::Middle, false);
        app.ui().pump();
        auto* cell = dynamic_cast<BrowseTableViewCell*>(screen.tableView().cellForRow({0, row}));
        ASSERT_NE(cell, nullptr);
        // The server label shows the source number in brackets. For example, source 3 gives
        // "[服务器3]".
        EXPECT_EQ(cell->bookSverNumLabel->text(), c.server);
        // Only the length of the time label is checked, because its value depends on when the test
        // runs. The reference is a two-digit year, month, day, hour and minute stamp of 14
        // characters.
        EXPECT_EQ(cell->bookLastTimeLabel->text().size(), std::string("26-12-12 23:59").size());

        app.tapAndSettle(c.name);
        // Tapping a row leaves no row selected afterwards.
        EXPECT_EQ(screen.tableView().indexPathForSelectedRow(), std::nullopt);
        // Sources 1 and 2 push nothing, so the history screen stays on top.
        if (!c.scene) {
            EXPECT_EQ(app.top(kSettingsTab), &screen);
            continue;
        }
        auto* detail = dynamic_cast<DetailStandIn*>(app.top(kSettingsTab));
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->scene, c.scene);
        c.check(detail->opening);
        // Popping without animation and settling returns to the history screen before the next
        // case looks up its row.
        app.tab(kSettingsTab).popViewController(false);
        app.settle();
    }
}

// All three rows share one name. Two share author 甲 and two share source 5, so only a delete that
// matches name, author and source together leaves exactly the other two.
TEST(BrowseHistory, DeletingRemovesExactlyThatEntryAndClearingAnnouncesItself) {
    ScreensApp app(withDetailStandIns());
    record("同名书", "甲", 5, "a");
    record("同名书", "甲", 6, "b");
    record("同名书", "乙", 5, "c");
    BookBrowseTableViewController& screen = openHistory(app);
    ui::TableView& table = screen.tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    const auto it = std::find_if(screen.browseArry.begin(), screen.browseArry.end(), [](const auto& book) {
        return book->BookAuthor == "甲" && book->bookSource == 6;
    });
    ASSERT_NE(it, screen.browseArry.end());
    const int row = static_cast<int>(it - screen.browseArry.begin());

    // A swipe and the delete button, as a person deletes a row.
    table.layoutIfNeeded();
    // The row's rectangle is converted to the coordinates that app.ui().swipe takes. The earlier
    // layoutIfNeeded gives rectForRow real geometry.
    const gfx::Rect rect = table.convertRectToView(table.rectForRow({0, row}), nullptr);
    // Drags from 20 points inside the row's right edge to 40 points inside its left edge along its
    // middle. This leftward swipe reveals the delete button.
    app.ui().swipe({rect.maxX() - 20, rect.midY()}, {rect.x() + 40, rect.midY()});
    app.ui().pump();
    auto* swiped = table.cellForRow({0, row});
    ASSERT_TRUE(swiped && swiped->isShowingDeleteConfirmation());
    ASSERT_TRUE(app.ui().tapView(*swiped->deleteButton()));
    app.ui().pump();
    std::vector<std::string> left = namesOf(screen);
    // Sorted because the listed order is not what this test checks.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"同名书/乙/5", "同名书/甲/5"}));
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);

    // Clears the HUD log so that only the two clear calls' messages are counted.
    kit::HUD::clearHistory();
    screen.clearBrowseList();
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    // Again on the empty list: the database still takes the statement, so the message shows again.
    screen.clearBrowseList();
    // Each clear call shows one success message, even the one on the already empty list.
    const auto shown = kit::HUD::history();
    ASSERT_EQ(shown.size(), 2u);
    for (const kit::HUDRecord& message : shown) {
        EXPECT_EQ(message.kind, kit::HUDKind::Success);
        EXPECT_EQ(message.text, "删除完成");
    }
    // The footer view stays set after the list empties.
    EXPECT_TRUE(table.tableFooterView());
}

TEST(BrowseHistory, WithoutItsTableTheListIsEmptyAndNothingIsAnnounced) {
    ScreensApp app(withDetailStandIns());
    record("一本书", "甲", 5, "a");
    {
        // The table is dropped in an inner scope, so db is gone before the screen reads the
        // database. The record above makes sure the file and the table exist first.
        auto db = ns::SqliteDatabase::openExisting(DataController::getDBPath());
        ASSERT_TRUE(db && db->execute("DROP TABLE BrowseBook"));
    }
    BookBrowseTableViewController& screen = openHistory(app);
    // With the table gone, the screen lists nothing. The following clear shows no message at all,
    // unlike the empty-list clear in the previous test.
    EXPECT_EQ(screen.tableView().numberOfRowsInSection(0), 0);
    kit::HUD::clearHistory();
    screen.clearBrowseList();
    EXPECT_TRUE(kit::HUD::history().empty());
}

TEST(BrowseHistory, ABookOpenedAgainMovesToTheTopWhenTheScreenReappears) {
    ScreensApp app(withDetailStandIns());
    record("旧书", "甲", 5, "a");
    BookBrowseTableViewController& screen = openHistory(app);
    ASSERT_EQ(screen.browseArry.size(), 1u);
    app.tapAndSettle("旧书");
    // Meanwhile the reading screen records another book, a minute later.
    app.ui().wait(61);
    record("新书", "乙", 6, "b");
    // Popping makes the history screen reappear and read the list again. The book recorded last
    // comes first.
    app.tab(kSettingsTab).popViewController(false);
    app.settle();
    ASSERT_EQ(screen.browseArry.size(), 2u);
    EXPECT_EQ(screen.browseArry[0]->bookName, "新书");
    // After the return, the app delegate reports the List view type.
    EXPECT_EQ(app.delegate().currentviewType(), ViewType::List);
}

// ---- The forum list ----

class ForumList : public ServicesFixture {};

// Ten boards, each shown as its name plus "吧", with an image named huang_ followed by the row
// index and a row height of 72.
TEST_F(ForumList, TenBoardsOpenTheirPagesWithTheNameEscapedAsUtf8) {
    ScreensApp app(withDetailStandIns());
    app.selectTab("设置");
    app.tapAndSettle("书荒诊所");
    auto* forum = dynamic_cast<HuangTableViewController*>(app.top(kSettingsTab));
    ASSERT_NE(forum, nullptr);
    EXPECT_EQ(forum->title(), "书荒诊所");
    ui::TableView& table = forum->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 10);
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table.rectForRow({0, row}).height(), 72);
        table.scrollToRow({0, row}, ui::TableViewScrollPosition::Middle, false);
        app.ui().pump();
        auto* cell = dynamic_cast<HuangTableViewCell*>(table.cellForRow({0, row}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->huangName->text(), forum->huangNameArry[static_cast<size_t>(row)] + "吧");
        ASSERT_TRUE(cell->huangImage->image());
        EXPECT_EQ(cell->huangImage->image(), gfx::Image::named("huang_" + std::to_string(row)));
    }
    EXPECT_EQ(forum->huangContentArry[3], "恐怖，因人而异");

    // boardAddress percent-escapes the UTF-8 bytes of the name. "yy" stays as is, and each of the
    // two CJK characters becomes three escaped bytes.
    EXPECT_EQ(HuangTableViewController::boardAddress("yy小说"),
              "http://tieba.novelforum.test/f?ie=utf-8&kw=yy%E5%B0%8F%E8%AF%B4");

    // Tapping a board's text pushes a web page with the same escaped address, titled with the
    // shown board name.
    ASSERT_TRUE(app.ui().tapText("yy小说吧"));
    app.settle();
    auto* page = dynamic_cast<kit::WebViewController*>(app.top(kSettingsTab));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->address(), "http://tieba.novelforum.test/f?ie=utf-8&kw=yy%E5%B0%8F%E8%AF%B4");
    EXPECT_EQ(page->title(), "yy小说吧");
    EXPECT_FALSE(page->leavesNavigationBarHidden());
    // Waits until loading ends and the page reports a non-empty title of its own.
    ASSERT_TRUE(testsupport::runUntil([&] { return !page->isLoading() && !page->pageTitle().empty(); }));
    EXPECT_EQ(page->pageTitle(), "yy小说吧");

    // After an animated pop, the forum list is on top again with its navigation bar visible.
    app.tab(kSettingsTab).popViewController(true);
    app.settle();
    EXPECT_EQ(app.top(kSettingsTab), forum);
    EXPECT_FALSE(app.tab(kSettingsTab).isNavigationBarHidden());
}
