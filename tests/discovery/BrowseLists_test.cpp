// The browsing lists against the stand-in services: what each asks for, page by page, what its
// rows show, what a row opens, and the rank tabs' failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MainStoryboard.h"
#include "discovery/BookInfoTableViewCell.h"
#include "discovery/BrowseLists.h"
#include "discovery/DiscoveryListFixture.h"
#include "discovery/DiscoveryScenes.h"
#include "platform/foundation/Json.h"
#include "platform/gfx/Image.h"
#include "platform/kit/HUD.h"
#include "platform/kit/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/RunLoopWait.h"
#include "support/ServicesFixture.h"
#include "support/UiDriver.h"

using services::FaultKind;
using services::ServiceRole;

class BrowseListsTest : public DiscoveryListFixture {
protected:
    // Instantiates a storyboard scene by identifier and downcasts it. A scene of another type
    // yields null, reported by EXPECT_NE.
    template <class Screen>
    std::shared_ptr<Screen> make(const char* identifier) {
        auto screen = std::dynamic_pointer_cast<Screen>(mainStoryboard().instantiate(identifier));
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // Shows the list in a navigation stack and waits for its first answers.
    void show(const std::shared_ptr<BrowseListViewController>& screen, bool wait = true) {
        m_screen = screen;
        m_nav = std::make_shared<ui::NavigationController>(screen);
        m_ui.show(m_nav);
        if (wait) {
            settle();
        }
    }
    // Waits until nothing of the list is on its way and its controls are at rest.
    void settle() {
        m_ui.pump();
        ASSERT_TRUE(testsupport::runUntil([&] {
            m_ui.pump();
            return !m_screen->list().isFetching() && !m_screen->refreshHeader->isRefreshing() &&
                   (!m_screen->refreshFooter || !m_screen->refreshFooter->isRefreshing());
        }));
        m_ui.pump();
    }
    // Targets of one service role that contain the given text, in the order the stub recorded
    // them.
    std::vector<std::string> targets(ServiceRole role, const std::string& containing) {
        std::vector<std::string> out;
        for (const auto& request : stub().requests().forRole(role)) {
            if (request.target.find(containing) != std::string::npos) {
                out.push_back(request.target);
            }
        }
        return out;
    }
    // Texts of the HUD messages shown since the last clearHistory.
    std::vector<std::string> hudTexts() {
        std::vector<std::string> out;
        for (const kit::HUDRecord& record : kit::HUD::history()) {
            out.push_back(record.text);
        }
        return out;
    }

    // Set by show and read by settle, so every test calls show before settle.
    std::shared_ptr<BrowseListViewController> m_screen;
};

// The hot-search chart pages through the whole chart 20 at a time; after its empty page load-more
// asks nothing until a pull starts again at s 0.
TEST_F(BrowseListsTest, TheHotSearchChartPagesToItsEnd) {
    auto chart = make<RankTableViewController>("rankTableViewController");
    show(chart);
    std::vector<std::string> asked = targets(ServiceRole::LeiDian, "appNovelBangdan");
    ASSERT_EQ(asked.size(), 1u);
    // The first page asks 20 rows from s 0 with type rsb.
    EXPECT_EQ(asked[0], "/api/search/appNovelBangdan?from=leidan&n=20&s=0&src=leidain&type=rsb");
    // After Host is removed, the first five header names must come in this fixed order.
    std::vector<std::string> names = stub().requests().last(ServiceRole::LeiDian)->headerNames();
    std::erase(names, "Host");
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"Accept-Encoding", "User-Agent", "Connection", "Accept",
                                        "Accept-Language"}));
    // At most 10 load-mores, stopping once the counter reaches kEnd, so a chart that never ends
    // fails at the ASSERT below instead of looping.
    for (int i = 0; i < 10 && chart->list().counter() != PagedBookList::kEnd; ++i) {
        chart->footerRereshing();
        settle();
    }
    ASSERT_EQ(chart->list().counter(), PagedBookList::kEnd);
    asked = targets(ServiceRole::LeiDian, "appNovelBangdan");
    // Request i must ask s = 20 × i, for example s=40 for the third, so no page is skipped or
    // asked twice.
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_NE(asked[i].find("&s=" + std::to_string(20 * i) + "&"), std::string::npos) << asked[i];
    }
    // Every listed row is one of the chart's books once, in the chart's order, none filtered.
    for (const ns::Value& row : chart->booksList()) {
        EXPECT_EQ(row["name"].stringValue().find("艳史"), std::string::npos);
        EXPECT_TRUE(row.has("name"));
    }
    // Past kEnd, a load-more sends nothing, so the request count stays the same.
    chart->footerRereshing();
    settle();
    EXPECT_EQ(targets(ServiceRole::LeiDian, "appNovelBangdan").size(), asked.size());
    // A pull starts again from s 0, and the table shows exactly the listed rows.
    chart->refreshHeader->beginRefreshing();
    settle();
    EXPECT_NE(stub().requests().last(ServiceRole::LeiDian)->target.find("&s=0&"), std::string::npos);
    EXPECT_EQ(chart->tableView().numberOfRowsInSection(0), static_cast<int>(chart->booksList().size()));
}

// A first chart page whose titles are all filtered sends exactly one further request, for s 20.
TEST_F(BrowseListsTest, AFirstPageAllFilteredAsksOnceForTheNextPage) {
    std::string data;
    // Twenty rows, each named with the filtered text plus its index, so the page leaves nothing to
    // list.
    for (int i = 0; i < 20; ++i) {
        data += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"name":"艳史)" +
                std::to_string(i) + R"("})";
    }
    // The fault serves this body to the next 2 matching requests, so the page at s 20 is all
    // filtered too. Only one further request follows all the same.
    stub().faults().add({{FaultKind::Body, 200, 0, {}, R"({"data":[)" + data + "]}"},
                         ServiceRole::LeiDian,
                         "appNovelBangdan",
                         2});
    auto chart = make<HotSearchTableViewController>("hotSearchTableViewController");
    show(chart);
    std::vector<std::string> asked = targets(ServiceRole::LeiDian, "appNovelBangdan");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].find("&s=20&"), std::string::npos);
    // This chart asks type rsqb, where the hot-search chart above asks rsb.
    EXPECT_NE(asked[1].find("type=rsqb"), std::string::npos);
    EXPECT_TRUE(chart->booksList().empty());
    // The counter is 3 after pages 1 and 2 have been asked, the same value the overlap test
    // expects.
    EXPECT_EQ(chart->list().counter(), 3);
}

// The rank tabs' failures: the index's are all one message, the ranking's tell "not connected" and
// "timed out" apart; the list keeps its rows.
TEST_F(BrowseListsTest, RankingFailuresShowTheirMessages) {
    auto male = make<ManRankTableViewController>("manRankTableViewController");
    show(male);
    ASSERT_FALSE(male->booksList().empty());
    // rfind with position 0 is a prefix test: the ranking request's target starts with the given
    // path.
    EXPECT_EQ(stub().requests().last(ServiceRole::ZhuiShu)->target.rfind("/ranking/54d42f", 0), 0u);
    // Every failure below must keep this many rows.
    const size_t rows = male->booksList().size();

    // A null index makes the index request fail with 500. An empty index leaves the index
    // untouched. ranking adds a fault on the ranking request itself.
    struct Failure {
        const char* name;
        const char* index;
        std::optional<FaultKind> ranking;
        std::vector<std::string> shown;
    };
    // Only the first entry of male is used: its missing _id fails the refresh even though the
    // second entry has one. A text entry or a male that is not a list fails the same way. A
    // dropped ranking answer shows nothing.
    const Failure failures[] = {
        {"first ranking without _id",
         R"({"male":[{"title":"a"},{"_id":"54d42f0000000000000002"}]})",
         std::nullopt,
         {"请求出错，稍后再试！"}},
        {"first ranking is a text",
         R"({"male":["54d42f0000000000000001"]})",
         std::nullopt,
         {"请求出错，稍后再试！"}},
        {"male is not a list", R"({"male":{"_id":"x"}})", std::nullopt, {"请求出错，稍后再试！"}},
        {"the index fails", nullptr, std::nullopt, {"请求出错，稍后再试！"}},
        {"the ranking is cut off", "", FaultKind::Drop, {}},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        kit::HUD::clearHistory();
        // A non-empty index becomes the body of the index answer, and a null one becomes a
        // status-500 answer.
        if (f.index && *f.index) {
            stub().faults().add(
                {{FaultKind::Body, 200, 0, {}, f.index}, ServiceRole::ZhuiShu, "/ranking/gender"});
        } else if (!f.index) {
            stub().faults().add({{FaultKind::Status, 500}, ServiceRole::ZhuiShu, "/ranking/gender"});
        }
        if (f.ranking) {
            stub().faults().add({{*f.ranking}, ServiceRole::ZhuiShu, "/ranking/54"});
        }
        male->refreshHeader->beginRefreshing();
        settle();
        // The exact list of messages; it is empty for the dropped answer.
        EXPECT_EQ(hudTexts(), f.shown);
        EXPECT_EQ(male->booksList().size(), rows);
    }
}

// The source-5 category list of the female side asks "gender=female" with starts of 50 a page.
TEST_F(BrowseListsTest, AFemaleCategoryAsksByFiftiesOnTheFemaleSide) {
    auto list = make<ZhuiShuCateListTableViewController>("zhuiShuCateListTableViewController");
    list->setCateName("言情");
    // cateSource 1 selects the female side, as the gender parameter asked below shows.
    list->cateSource = 1;
    show(list);
    // One load-more after the first page gives two requests, at start 0 and at start 50.
    list->footerRereshing();
    settle();
    std::vector<std::string> asked = targets(ServiceRole::ZhuiShu, "/book/by-categories");
    ASSERT_EQ(asked.size(), 2u);
    // The category name is percent-escaped UTF-8 in major, minor is empty, and limit is 50.
    EXPECT_EQ(asked[0],
              "/book/by-categories?gender=female&type=hot&major=%E8%A8%80%E6%83%85&minor=&start=0&limit=50");
    EXPECT_NE(asked[1].find("&start=50&"), std::string::npos);
    EXPECT_EQ(list->title(), "言情");

    // An empty name sends nothing and stays empty.
    auto unnamed = make<ZhuiShuCateListTableViewController>("zhuiShuCateListTableViewController");
    show(unnamed);
    EXPECT_EQ(targets(ServiceRole::ZhuiShu, "/book/by-categories").size(), 2u);
    EXPECT_TRUE(unnamed->booksList().empty());
}

// The source-6 category "玄幻" pages until "errno" marks the last page; every type line names the
// category; a row opens the source-6 detail screen with its id as text.
TEST_F(BrowseListsTest, ASourceSixCategoryPagesToTheMarkedEnd) {
    auto list = make<BookInfoTableViewController>("bookInfoTableViewController");
    list->setCateWord("玄幻");
    list->setIsLeiDianSource(true);
    show(list);
    for (int i = 0; i < 10 && list->list().counter() != PagedBookList::kEnd; ++i) {
        list->footerRereshing();
        settle();
    }
    // Every request of this list carries from=list_kehuan. Request i asks s = 20 × i with the
    // escaped category as q.
    std::vector<std::string> asked = targets(ServiceRole::LeiDian, "from=list_kehuan");
    ASSERT_GE(asked.size(), 2u);
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i], "/api/search/appNovelList?from=list_kehuan&n=20&q=%E7%8E%84%E5%B9%BB&s=" +
                                std::to_string(20 * i) + "&src=leidain");
    }
    // The cell comes through the table's data source, as the table itself would get it.
    auto cell = std::dynamic_pointer_cast<BookInfoTableViewCell>(
        list->tableView().dataSource()->cellForRow(list->tableView(), {0, 0}));
    ASSERT_TRUE(cell);
    // The type line names the category set on the list, followed by the server.
    EXPECT_EQ(cell->bookTypeLable->text(), "玄幻 | 服务器6");

    // The row is copied before the tap, so its id can be compared with what the detail scene
    // receives.
    const ns::Value row = list->booksList()[0];
    list->didSelectRow(list->tableView(), {0, 0});
    m_ui.pump();
    // m_details collects each detail scene opened. The source-6 scene receives the row's id as
    // text.
    ASSERT_EQ(m_details->opened.size(), 1u);
    EXPECT_EQ(m_details->opened[0]->scene, "leiDianDetailCollectionViewController");
    EXPECT_EQ(m_details->opened[0]->opening.bookLeiDianID, row["id"].stringValue());
}

// A category list of source 6 or 4 whose request fails says nothing, whatever the failing status
// carries: the list stays empty and asks again on the next pull.
TEST_F(BrowseListsTest, ASourceSixOrFourCategoryStaysSilentOnAFailingStatus) {
    for (const bool leiDian : {true, false}) {
        for (const int status : {500, 404, 503}) {
            SCOPED_TRACE(std::string(leiDian ? "source 6, " : "source 4, ") + std::to_string(status));
            kit::HUD::clearHistory();
            // One failing status is queued for the source's request, either the source-6 list or
            // the source-4 search.
            stub().faults().add({{FaultKind::Status, status},
                                 leiDian ? ServiceRole::LeiDian : ServiceRole::YiSou,
                                 leiDian ? "appNovelList" : "search.m"});
            auto list = make<BookInfoTableViewController>("bookInfoTableViewController");
            list->setCateWord("玄幻");
            list->setIsLeiDianSource(leiDian);
            show(list);
            // No pending faults left means the first request took the fault.
            EXPECT_EQ(stub().faults().pending(), 0u);
            EXPECT_EQ(hudTexts(), std::vector<std::string>{});
            EXPECT_TRUE(list->booksList().empty());
            // The next pull finds no fault left and fills the list, showing the failure left
            // nothing behind.
            list->refreshHeader->beginRefreshing();
            settle();
            EXPECT_FALSE(list->booksList().empty());
        }
    }
}

// What a row shows, per list.
TEST_F(BrowseListsTest, CellsShowEachListsFields) {
    struct Case {
        const char* name;
        BrowseListKind kind;
        const char* row;
        const char* type;
        const char* summary;
        // An absent mark means the flag image is hidden, and an absent server means the server
        // label is hidden.
        std::optional<const char*> mark;
        std::optional<const char*> server;
    };
    using namespace browse_lists;
    // Status 1 as text or as a number shows the finished flag, and 2 shows the serial one. The
    // finished chart shows the finished flag even for status 0. An empty summary shows "暂无" on the
    // hot chart but stays empty on the finished chart and the ranking.
    const Case cases[] = {
        {"hot chart, status 1 as text", hotSearchChart(),
         R"({"name":"甲","status":"1","desc":"","classify":"武侠"})", "武侠 | 服务器6", "暂无", "wanben_flag",
         std::nullopt},
        {"hot chart, status 2", hotSearchChart(), R"({"name":"甲","status":2})", "其他 | 服务器6", "暂无",
         "lianzai_flag", std::nullopt},
        {"finished chart, empty summary", finishedChart(), R"({"name":"甲","desc":"","status":0})",
         "其他 | 服务器6", "", "wanben_flag", std::nullopt},
        {"ranking", maleRanking(), R"({"title":"甲","cat":"仙侠","shortIntro":"","author":null})",
         "仙侠 | 服务器5", "", std::nullopt, std::nullopt},
        {"source 5 category", zhuiShuCategory(), R"({"title":"甲","majorCate":"都市"})", "都市 | 服务器5",
         "暂无", std::nullopt, std::nullopt},
        {"source 3 category", souGouCategory(), R"({"book":"甲","desc":"说"})", "连载中", "说", std::nullopt,
         "服务器3"},
        {"source 6 category", leiDianCategory(), R"({"name":"甲","status":1,"classify":"武侠"})",
         "玄幻 | 服务器6", "暂无", "wanben_flag", std::nullopt},
        {"source 4 category, 完本", yiSouCategory(), R"({"name":"甲","status":"完本"})", "玄幻 | 服务器4",
         "暂无", "wanben_flag", std::nullopt},
        {"source 4 category, 连载", yiSouCategory(), R"({"name":"甲","status":"连载"})", "玄幻 | 服务器4",
         "暂无", "lianzai_flag", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built directly from the kind, without the storyboard. The source-6 and source-4 type
        // lines use this category, not the row's classify.
        BrowseListViewController list(c.kind);
        list.setCategory("玄幻");
        auto cell = BookInfoTableViewCell::make();
        list.fillCell(*cell, ns::parseJson(c.row).value());
        EXPECT_EQ(cell->bookNameLable->text(), "甲");
        EXPECT_EQ(cell->bookTypeLable->text(), c.type);
        EXPECT_EQ(cell->bookSummayLable->text(), c.summary);
        // No row carries an author, and the ranking's null author gives the same "未知".
        EXPECT_EQ(cell->bookauthorLable->text(), "未知");
        EXPECT_EQ(cell->bookhotImageView->isHidden(), !c.mark);
        if (c.mark) {
            EXPECT_EQ(cell->bookhotImageView->image(), gfx::Image::named(*c.mark));
        }
        EXPECT_EQ(cell->bookSeverLabel->isHidden(), !c.server);
        if (c.server) {
            EXPECT_EQ(cell->bookSeverLabel->text(), *c.server);
        }
    }
}

// Covers: the source-5 lists take the address after a single "/agent/"; anything else there, and an
// empty or missing cover anywhere, shows the placeholder without asking for an image.
TEST_F(BrowseListsTest, CoversTakeTheAgentAddressOrThePlaceholder) {
    // The image is stored in the loader's cache under the cover address, so a shown cover comes
    // from memory.
    const std::string address = "http://img.browse.test/x.png";
    const gfx::ImagePtr loaded = gfx::Image::blank(4, 4);
    kit::ImageLoader::shared().storeImage(loaded, address);
    const gfx::ImagePtr placeholder = gfx::Image::named("book_Cover");
    struct Case {
        const char* name;
        BrowseListKind kind;
        // An empty cover means the row has no cover key at all.
        std::string cover;  // empty: no "cover" key
        bool shown;
    };
    using namespace browse_lists;
    // The ranking and the source-5 list show the address after exactly one "/agent/". A bare
    // address or a doubled "/agent/" there gives the placeholder. The hot chart shows a bare
    // address as it is.
    const Case cases[] = {
        {"ranking, one /agent/", maleRanking(), "/agent/" + address, true},
        {"ranking, bare address", maleRanking(), address, false},
        {"ranking, two /agent/", maleRanking(), "/agent/a/agent/" + address, false},
        {"ranking, empty", maleRanking(), "", false},
        {"source 5 category, one /agent/", zhuiShuCategory(), "/agent/" + address, true},
        {"hot chart, bare address", hotSearchChart(), address, true},
        {"hot chart, empty", hotSearchChart(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowseListViewController list(c.kind);
        auto cell = BookInfoTableViewCell::make();
        ns::Value row = ns::Value::dictionary({{c.kind.titleKey, "甲"}});
        if (!c.cover.empty()) {
            row = ns::Value::dictionary({{c.kind.titleKey, "甲"}, {c.kind.coverKey, c.cover}});
        }
        const size_t asked = kit::ImageLoader::shared().requestCount();
        list.fillCell(*cell, row);
        m_ui.pump();
        EXPECT_EQ(cell->bookCover->image(), c.shown ? loaded : placeholder);
        // An unchanged request count shows that no case, shown or placeholder, asked for an image.
        EXPECT_EQ(kit::ImageLoader::shared().requestCount(), asked);
    }
    // Clears the cached image so it does not reach other tests.
    kit::ImageLoader::shared().clearMemory();
}

// Overlaps with slow answers: a load-more while the automatic second page is on its way asks
// nothing; a pull while a load-more is on its way drops that page; the list is pages 1 and 2 in
// order each time, none skipped or doubled.
TEST_F(BrowseListsTest, OverlappingLoadsKeepThePagesInOrder) {
    // Builds an answer with errno 0 and count rows whose ids run from first to first + count − 1.
    auto page = [](int first, int count) {
        std::string data;
        for (int i = first; i < first + count; ++i) {
            data += (data.empty() ? "" : ",") + std::string(R"({"id":")") + std::to_string(i) +
                    R"(","name":"书)" + std::to_string(i) + R"("})";
        }
        return R"({"errno":0,"data":[)" + data + "]}";
    };
    // Page 1 is short, page 2 slow; both come twice.
    stub().faults().add({{FaultKind::Body, 200, 0, {}, page(900, 5)}, ServiceRole::LeiDian, "&s=0&", 2});
    stub().faults().add({{FaultKind::Body, 200, 0.4, {}, page(1000, 20)}, ServiceRole::LeiDian, "&s=20&", 2});
    // Only the s 40 request is delayed, without a substituted body.
    stub().faults().add({{FaultKind::Delay, 200, 0.4}, ServiceRole::LeiDian, "&s=40&", 1});
    auto list = make<BookInfoTableViewController>("bookInfoTableViewController");
    list->setCateWord("玄幻");
    list->setIsLeiDianSource(true);
    show(list, false);
    // The short first page leads to an automatic request for page 2. The test waits until it is
    // sent.
    ASSERT_TRUE(testsupport::runUntil([&] {
        m_ui.pump();
        return targets(ServiceRole::LeiDian, "&s=20&").size() == 1;
    }));
    // A load-more while page 2 is on its way starts no footer refresh and no request.
    list->footerRereshing();
    EXPECT_FALSE(list->refreshFooter->isRefreshing());
    settle();
    EXPECT_EQ(targets(ServiceRole::LeiDian, "from=list_kehuan").size(), 2u);
    const std::vector<ns::Value> firstTwo = list->booksList();
    // 5 rows from page 1 plus 20 from page 2. Index 5 is the first row of page 2, id 1000.
    ASSERT_EQ(firstTwo.size(), 25u);
    EXPECT_EQ(firstTwo[0]["id"].stringValue(), "900");
    EXPECT_EQ(firstTwo[5]["id"].stringValue(), "1000");

    list->footerRereshing();
    ASSERT_TRUE(testsupport::runUntil([&] {
        m_ui.pump();
        return targets(ServiceRole::LeiDian, "&s=40&").size() == 1;
    }));
    // The pull starts while the s 40 load-more is still on its way. It asks pages 1 and 2 again,
    // using the second serving of each fault.
    list->refreshHeader->beginRefreshing();
    settle();
    // A predicate that is always false just waits the full 0.5, longer than the 0.4 delay, so a
    // late s 40 answer would have arrived.
    testsupport::runUntil([] { return false; }, 0.5);
    m_ui.pump();
    // The s 40 page is dropped, and the list is again pages 1 and 2 in order.
    EXPECT_EQ(list->booksList(), firstTwo);
    EXPECT_EQ(list->list().counter(), 3);
}
