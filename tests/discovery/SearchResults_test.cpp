// The search results: the three services' requests and counters, rows as they arrive, the row
// content and the detail screen each row opens, against the stand-in services.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MainStoryboard.h"
#include "core/ThemeColor.h"
#include "discovery/BookInfoTableViewCell.h"
#include "discovery/DiscoveryListFixture.h"
#include "discovery/DiscoveryScenes.h"
#include "discovery/SearchResultTableViewController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/kit/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/RunLoopWait.h"
#include "support/ServicesFixture.h"
#include "support/UiDriver.h"

using services::Fault;
using services::FaultKind;
using services::FaultRule;
using services::ServiceRole;
using Row = SearchResultTableViewController::Row;

namespace {

ns::Value parse(const std::string& json) {
    auto value = ns::parseJson(json);
    return value ? std::move(*value) : ns::Value();
}

}  // namespace

class SearchResultsTest : public DiscoveryListFixture {
protected:
    // Opens the results for `keyword` and waits for the three first answers.
    SearchResultTableViewController& open(const std::string& keyword, bool waitForAnswers = true) {
        m_screen = std::dynamic_pointer_cast<SearchResultTableViewController>(
            mainStoryboard().instantiate(SearchResultTableViewController::kSceneIdentifier));
        EXPECT_NE(m_screen, nullptr);
        m_screen->setKeyword(keyword);
        m_nav = std::make_shared<ui::NavigationController>(m_screen);
        m_ui.show(m_nav);
        if (waitForAnswers) {
            settle();
        }
        return *m_screen;
    }

    static bool done(const net::DataTask::Ptr& task) {
        return task && task->state() == net::DataTask::State::Completed;
    }
    // Waits until every started request of the screen has completed.
    void settle() {
        // The requests are scheduled on the main queue: let them start first.
        m_ui.pump();
        ASSERT_TRUE(testsupport::runUntil([&] {
            return done(m_screen->zhuiShuSearchResultTask) && done(m_screen->getSearchResultTask) &&
                   done(m_screen->leiDianSearchResultTask) && !m_screen->refreshHeader->isRefreshing() &&
                   !m_screen->refreshFooter->isRefreshing();
        }));
        m_ui.pump();
    }
    std::string lastTarget(ServiceRole role) {
        auto request = stub().requests().last(role);
        return request ? request->target : "";
    }
    size_t rowsOf(int source) const {
        return static_cast<size_t>(std::count_if(m_screen->booksList.begin(), m_screen->booksList.end(),
                                                 [source](const Row& row) { return row.source == source; }));
    }

    std::shared_ptr<SearchResultTableViewController> m_screen;
};

// The address each service is asked for, per counter: source 5 by offsets of 20, source 4 by page
// numbers that advance only on an answer with its list, source 6 by the named entries received.
TEST_F(SearchResultsTest, AsksEachServiceForItsNextPageByItsOwnCounter) {
    // "小说" finds every book of the stand-in: 54 hits a service, filtered titles included.
    const std::string q = "%E5%B0%8F%E8%AF%B4";
    SearchResultTableViewController& screen = open("小说");

    // Each load-more, in order. The third meets a source-4 answer without its list: that page is
    // asked again. A service whose page comes back empty is asked no more (nothing: not asked).
    struct Step {
        std::optional<int> start;
        std::optional<int> page;
        int s;
    };
    const Step steps[] = {
        {0, 1, 0},   {20, 2, 10},           {40, 3, 20},
        {60, 3, 30}, {std::nullopt, 4, 40}, {std::nullopt, std::nullopt, 50},
    };
    const std::string yiSouEnd = "&count=20&cid=eef_&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001";
    size_t asked[2] = {0, 0};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            if (i == 2) {
                stub().faults().add(
                    {{FaultKind::Body, 200, 0, {}, R"({"success":1})"}, ServiceRole::YiSou, "search.m"});
            }
            screen.footerRereshing();
            settle();
        }
        const Step& step = steps[i];
        const size_t zhuiShu = stub().requests().forRole(ServiceRole::ZhuiShu).size();
        const size_t yiSou = stub().requests().forRole(ServiceRole::YiSou).size();
        EXPECT_EQ(zhuiShu, asked[0] + (step.start ? 1 : 0));
        EXPECT_EQ(yiSou, asked[1] + (step.page ? 1 : 0));
        asked[0] = zhuiShu;
        asked[1] = yiSou;
        if (step.start) {
            EXPECT_EQ(lastTarget(ServiceRole::ZhuiShu),
                      "/book/fuzzy-search?query=" + q + "&limit=20&start=" + std::to_string(*step.start));
        }
        if (step.page) {
            EXPECT_EQ(lastTarget(ServiceRole::YiSou),
                      "/api/bookapp/search.m?word=" + q +
                          "&type=0&sort_type=0&page_id=" + std::to_string(*step.page) + yiSouEnd);
        }
        EXPECT_EQ(lastTarget(ServiceRole::LeiDian), "/api/search/appNovelList?from=main&n=10&q=" + q +
                                                        "&s=" + std::to_string(step.s) + "&src=leidain");
    }
    EXPECT_EQ(screen.resultPageOfZhuShu, SearchResultTableViewController::kExhausted);
    EXPECT_EQ(screen.resultPageOfYiSou, SearchResultTableViewController::kExhausted);
    // 54 hits a service, every third filtered.
    EXPECT_EQ(rowsOf(5), 36u);
    EXPECT_EQ(rowsOf(4), 36u);

    // A restart asks everyone again from the start.
    screen.headerRereshing();
    settle();
    EXPECT_EQ(lastTarget(ServiceRole::ZhuiShu), "/book/fuzzy-search?query=" + q + "&limit=20&start=0");
    EXPECT_EQ(screen.resultPageOfZhuShu, 1);

    // Source 6 sends its five fields first, in this order.
    std::vector<std::string> names = stub().requests().last(ServiceRole::LeiDian)->headerNames();
    std::erase(names, "Host");  // the client's, ahead of the request's own fields
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"User-Agent", "Accept", "Accept-Language", "Connection",
                                        "Accept-Encoding"}));
    EXPECT_EQ(stub().requests().last(ServiceRole::LeiDian)->header("User-Agent"),
              "VavozUzadod/1.20 (iPhone; iOS 9.3.1; Scale/2.00)");
}

// Ten named source-6 entries of which three hold filter words add seven rows and move the offset
// by ten; entries without a name, or that are not dictionaries, count for nothing.
TEST_F(SearchResultsTest, FilteredEntriesCountTowardTheOffsetButAreNotListed) {
    std::string data;
    for (int i = 0; i < 10; ++i) {
        std::string name = i % 3 == 1 ? "艳史第" + std::to_string(i) : "书" + std::to_string(i);
        data += R"({"id":")" + std::to_string(600 + i) + R"(","name":")" + name + R"("},)";
    }
    data += R"({"id":"699"}, "not a book", 7)";
    stub().faults().add(
        {{FaultKind::Body, 200, 0, {}, R"({"errno":0,"data":[)" + data + "]}"}, ServiceRole::LeiDian});
    stub().faults().add({{FaultKind::Status, 404}, ServiceRole::ZhuiShu});
    stub().faults().add({{FaultKind::Status, 404}, ServiceRole::YiSou});
    SearchResultTableViewController& screen = open("书");
    EXPECT_EQ(screen.booksList.size(), 7u);
    EXPECT_EQ(screen.resultFromNumberOfLeiDian, 10);
    EXPECT_EQ(screen.tableView().numberOfRowsInSection(0), 7);
    // The 404 answers parse to nothing: their counters stay.
    EXPECT_EQ(screen.resultPageOfZhuShu, 0);
    EXPECT_EQ(screen.resultPageOfYiSou, 1);
}

// No title holding a filter word is listed, from any service, and every row remembers its service.
TEST_F(SearchResultsTest, ListsTheThreeServicesRowsWithoutFilteredTitles) {
    SearchResultTableViewController& screen = open("仙侠");
    EXPECT_GT(rowsOf(5), 0u);
    EXPECT_GT(rowsOf(4), 0u);
    EXPECT_GT(rowsOf(6), 0u);
    for (const Row& row : screen.booksList) {
        const char* key = row.source == 5 ? "title" : "name";
        EXPECT_EQ(row.book[key].stringValue().find("艳史"), std::string::npos);
    }
    EXPECT_FALSE(kit::HUD::current().has_value());
}

// A restart while a slow source-4 page is still on its way: the old answer lists nothing, the new
// first page is listed once and the next load-more asks for page 2.
TEST_F(SearchResultsTest, ARestartDropsTheSlowPageOfTheSearchBefore) {
    stub().faults().add({{FaultKind::Delay, 200, 0.8}, ServiceRole::YiSou, "search.m"});
    SearchResultTableViewController& screen = open("仙侠", false);
    ASSERT_TRUE(
        testsupport::runUntil([&] { return stub().requests().forRole(ServiceRole::YiSou).size() == 1; }));
    screen.headerRereshing();
    settle();
    const size_t firstPage = rowsOf(4);
    ASSERT_GT(firstPage, 0u);
    // Long enough for the slow answer to have come.
    testsupport::runUntil([] { return false; }, 1.0);
    m_ui.pump();
    EXPECT_EQ(rowsOf(4), firstPage);
    EXPECT_EQ(screen.resultPageOfYiSou, 2);
    screen.footerRereshing();
    settle();
    EXPECT_NE(lastTarget(ServiceRole::YiSou).find("&page_id=2&"), std::string::npos);
}

// A source-4 answer that is not UTF-8 shows the parse error and adds nothing.
TEST_F(SearchResultsTest, ASourceFourAnswerThatIsNotUtf8ShowsTheParseError) {
    stub().faults().add({{FaultKind::Garble}, ServiceRole::YiSou});
    SearchResultTableViewController& screen = open("仙侠");
    ASSERT_TRUE(kit::HUD::current().has_value());
    EXPECT_EQ(kit::HUD::current()->text, "数据解析错误，请稍后再试");
    EXPECT_EQ(kit::HUD::current()->kind, kit::HUDKind::Error);
    EXPECT_NE(kit::HUD::current()->mask, kit::HUDMask::None);
    EXPECT_EQ(rowsOf(4), 0u);
    EXPECT_EQ(screen.resultPageOfYiSou, 1);
    EXPECT_GT(rowsOf(5), 0u);
}

// Three failed answers: an empty table, the controls stopped, no message.
TEST_F(SearchResultsTest, ThreeFailedAnswersLeaveAnEmptyTableQuietly) {
    stub().faults().failNext(3, {FaultKind::Drop});
    SearchResultTableViewController& screen = open("仙侠");
    EXPECT_TRUE(screen.booksList.empty());
    EXPECT_EQ(screen.tableView().numberOfRowsInSection(0), 0);
    EXPECT_FALSE(screen.refreshHeader->isRefreshing());
    EXPECT_FALSE(kit::HUD::current().has_value());
}

// Keywords holding "&", "#" or "+" reach the services whole; an ordinary one as the template gives it.
TEST_F(SearchResultsTest, KeywordsReachTheServicesAsOneQueryValue) {
    struct Case {
        std::string keyword;
        std::string query;
    };
    const Case cases[] = {
        {"a&b", "query=a%26b&limit=20"},
        {"c#d", "query=c%23d&limit=20"},
        {"1+1", "query=1%2B1&limit=20"},
        {"x=y?", "query=x%3Dy%3F&limit=20"},
        {"斗破 苍穹", "query=%E6%96%97%E7%A0%B4%20%E8%8B%8D%E7%A9%B9&limit=20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        open(c.keyword);
        EXPECT_NE(lastTarget(ServiceRole::ZhuiShu).find(c.query), std::string::npos)
            << lastTarget(ServiceRole::ZhuiShu);
        EXPECT_NE(lastTarget(ServiceRole::LeiDian)
                      .find("&q=" + c.query.substr(6, c.query.find("&limit") - 6) + "&s=0"),
                  std::string::npos)
            << lastTarget(ServiceRole::LeiDian);
    }
}

// What a row shows, by its service, with the fallbacks for missing, null and non-text values.
TEST(SearchResultRows, ShowEachServicesFieldsAndFallbacks) {
    struct Case {
        int source;
        std::string json;
        std::string title, author, summary, category;
        bool placeholderCover;
        const char* mark;    // nullptr: hidden
        const char* server;  // nullptr: hidden
    };
    const Case cases[] = {
        {5,
         R"({"_id":"a","title":"书甲","author":"甲","shortIntro":"简介","cat":"玄幻","cover":"/agent/http://img/x.png"})",
         "书甲", "甲", "简介", "玄幻 | 服务器5", false, nullptr, nullptr},
        {5, R"({"_id":"a","title":"书乙","cover":"http://img/x.png","cat":""})", "书乙", "未知", "暂无",
         "未知 | 服务器5", true, nullptr, nullptr},
        {5,
         R"({"_id":"a","title":"书丙","author":null,"shortIntro":[1],"cat":12,"cover":"/agent/a/agent/b"})",
         "书丙", "未知", "暂无", "12 | 服务器5", true, nullptr, nullptr},
        {6,
         R"({"id":1,"name":"<em>修真</em>&amp;仙","author":"乙","desc":"说明","classify":"仙侠","status":1,"cover":"http://c"})",
         "修真&仙", "乙", "说明", "仙侠 | 服务器6", false, "wanben_flag", nullptr},
        {6, R"({"id":1,"name":"书","status":"1"})", "书", "未知", "暂无", "未知 | 服务器6", true,
         "wanben_flag", nullptr},
        {6, R"({"id":1,"name":"书","status":0})", "书", "未知", "暂无", "未知 | 服务器6", true,
         "lianzai_flag", nullptr},
        {4, R"({"gid":"g","name":"书丁","imgUrl":"http://c","desc":"d","category":"都市","status":"完本"})",
         "书丁", "未知", "d", "都市 | 服务器4", false, "wanben_flag", nullptr},
        {4, R"({"gid":"g","name":"书戊"})", "书戊", "未知", "暂无", "未知 | 服务器4", true, "lianzai_flag",
         nullptr},
        {3, R"({"id":"3","book":"书己","type":"武侠","status":"连载中","icon":"http://c"})", "书己", "未知",
         "暂无", "武侠 | 连载中", false, nullptr, "服务器3"},
        {3, R"({"id":"3","book":"书庚"})", "书庚", "未知", "暂无", "未知 | 推荐", true, nullptr, "服务器3"},
    };
    UiDriver ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto cell = BookInfoTableViewCell::make();
        SearchResultTableViewController::fillCell(*cell, {parse(c.json), c.source});
        EXPECT_EQ(cell->bookNameLable->text(), c.title);
        EXPECT_EQ(cell->bookauthorLable->text(), c.author);
        EXPECT_EQ(cell->bookSummayLable->text(), c.summary);
        EXPECT_EQ(cell->bookTypeLable->text(), c.category);
        if (c.placeholderCover) {
            EXPECT_EQ(cell->bookCover->image(), gfx::Image::named("book_Cover"));
        }
        EXPECT_EQ(cell->bookhotImageView->isHidden(), c.mark == nullptr);
        if (c.mark) {
            EXPECT_EQ(cell->bookhotImageView->image(), gfx::Image::named(c.mark));
        }
        EXPECT_EQ(cell->bookSeverLabel->isHidden(), c.server == nullptr);
        if (c.server) {
            EXPECT_EQ(cell->bookSeverLabel->text(), c.server);
        }
    }
}

// The scene each row opens and the properties it hands over.
TEST(SearchResultRows, OpenTheDetailScreenOfTheirService) {
    struct Case {
        int source;
        std::string json;
        std::string scene;
        BookDetailOpening opening;
        bool wholeRow;
    };
    const Case cases[] = {
        {5,
         R"({"_id":"5f01","title":"书甲"})",
         "zhuiShuDetailCollectionViewController",
         {.bookTocID = "5f01", .bookName = "书甲"},
         false},
        {6,
         R"({"id":6001,"name":"<em>书</em>乙&amp;丙"})",
         "leiDianDetailCollectionViewController",
         {.bookLeiDianID = "6001", .bookName = "书乙&丙"},
         false},
        {4,
         R"({"gid":"4001","name":"书丁"})",
         "yiSouDetailCollectionViewController",
         {.bookGID = "4001", .bookName = "书丁"},
         true},
        {3,
         R"({"id":"3001","book":"书戊","bookMd":"md"})",
         "souGouDetailCollectionViewController",
         {.bookId = "3001", .bookMd = "md", .bookName = "书戊"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ns::Value book = parse(c.json);
        auto [scene, opening] = SearchResultTableViewController::detailFor({book, c.source});
        EXPECT_EQ(scene, c.scene);
        EXPECT_EQ(opening.bookId, c.opening.bookId);
        EXPECT_EQ(opening.bookMd, c.opening.bookMd);
        EXPECT_EQ(opening.bookGID, c.opening.bookGID);
        EXPECT_EQ(opening.bookTocID, c.opening.bookTocID);
        EXPECT_EQ(opening.bookLeiDianID, c.opening.bookLeiDianID);
        EXPECT_EQ(opening.bookName, c.opening.bookName);
        EXPECT_EQ(opening.bookInfoDic.has_value(), c.wholeRow);
        if (c.wholeRow) {
            EXPECT_EQ(*opening.bookInfoDic, book);
        }
    }
}

// A tap is handled on the next turn: a restart in between opens the tapped book, never another
// one, and never indexes the emptied list.
TEST_F(SearchResultsTest, ATapFollowedByARestartOpensTheTappedBook) {
    SearchResultTableViewController& screen = open("仙侠");
    ASSERT_FALSE(screen.booksList.empty());
    const Row tapped = screen.booksList.back();
    const ui::IndexPath last{0, static_cast<int>(screen.booksList.size()) - 1};
    screen.didSelectRow(screen.tableView(), last);
    screen.headerRereshing();
    EXPECT_TRUE(screen.booksList.empty());
    // A row that is no longer there opens nothing. (Tapped before the restart's answers can come
    // back, which would fill the row again.)
    screen.didSelectRow(screen.tableView(), last);
    m_ui.pump();
    ASSERT_EQ(m_details->opened.size(), 1u);
    EXPECT_EQ(m_details->opened[0]->scene, SearchResultTableViewController::detailFor(tapped).first);
    EXPECT_EQ(m_details->opened[0]->opening.bookName,
              SearchResultTableViewController::detailFor(tapped).second.bookName);
    settle();
}

// After a theme change every visible row draws its category line in the new title colour, without
// the list being loaded again.
TEST_F(SearchResultsTest, CategoryLinesFollowTheThemeWithoutAReload) {
    SearchResultTableViewController& screen = open("仙侠");
    m_ui.pump();
    std::vector<ui::TableViewCell*> cells = screen.tableView().visibleCells();
    ASSERT_FALSE(cells.empty());
    const std::string before =
        ns::UserDefaults::standard().stringForKey(ThemeColor::kThemeSaveKey).value_or("");
    const std::string theme = ThemeColor::themeNames()[before == ThemeColor::themeNames()[3] ? 4 : 3];
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, theme);
    ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
    m_ui.pump();
    const gfx::Color title = ThemeColor::colorNamed(std::nullopt, "Title");
    EXPECT_EQ(screen.tableView().visibleCells(), cells);
    auto* cell = dynamic_cast<BookInfoTableViewCell*>(cells[0]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->bookTypeLable->textColor(), title);
    gfx::ImagePtr image = m_ui.render(*cell);
    gfx::Rect line = cell->bookTypeLable->convertRectToView(cell->bookTypeLable->bounds(), cell);
    bool found = false;
    for (double y = line.minY(); y < line.maxY() && !found; y += 0.5) {
        for (double x = line.minX(); x < line.maxX() && !found; x += 0.5) {
            found = UiDriver::near(UiDriver::pixelAt(image, {x, y}), title, 0.08);
        }
    }
    EXPECT_TRUE(found);
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, before);
}

// The source-3 search, which nothing starts: its page numbers, its filter and its rows.
TEST_F(SearchResultsTest, TheSourceThreeSearchWhenCalled) {
    SearchResultTableViewController& screen = open("仙侠");
    const size_t before = screen.booksList.size();
    for (int page = 1; page <= 2; ++page) {
        screen.getSearchResult();
        settle();
        EXPECT_EQ(lastTarget(ServiceRole::SouGou),
                  "/ajax/search?keyword=%E4%BB%99%E4%BE%A0&json=1&p=" + std::to_string(page));
        EXPECT_EQ(screen.resultPage, page + 1);
    }
    ASSERT_GT(rowsOf(3), 0u);
    EXPECT_EQ(screen.booksList.size(), before + rowsOf(3));
    for (const Row& row : screen.booksList) {
        EXPECT_EQ(row.book["book"].stringValue().find("艳史"), std::string::npos);
    }
}

// A cover that cannot be loaded leaves the placeholder in place.
TEST_F(SearchResultsTest, ACoverThatFailsToLoadKeepsThePlaceholder) {
    UiDriver& ui = m_ui;
    auto cell = BookInfoTableViewCell::make();
    const std::string missing = "http://img.novelcovers.test/4/0000000000.png";
    SearchResultTableViewController::fillCell(
        *cell, {parse(R"({"gid":"g","name":"书","imgUrl":")" + missing + R"("})"), 4});
    EXPECT_EQ(cell->bookCover->image(), gfx::Image::named("book_Cover"));
    ASSERT_TRUE(testsupport::runUntil([&] {
        for (const auto& request : stub().requests().forRole(ServiceRole::Covers)) {
            if (request.target == "/4/0000000000.png") {
                return true;
            }
        }
        return false;
    }));
    testsupport::runUntil([] { return false; }, 0.3);
    ui.pump();
    EXPECT_EQ(cell->bookCover->image(), gfx::Image::named("book_Cover"));
}
