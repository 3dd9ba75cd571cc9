// Browsing without a keyword as a person does it, in the whole application against the stand-in
// services: the rank pager's hot-search chart paged to its end by pulling up and a row opened; the
// categories tab's source-6 grid, a category paged to its end; a female source-5 category. (The
// detail screens are recording stand-ins when their scenes are not built.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/MainViewController.h"
#include "discovery/BrowseLists.h"
#include "discovery/CateMainViewController.h"
#include "discovery/ZhuiShuCateCollectionViewController.h"
#include "platform/ui/RefreshControl.h"
#include "support/DetailStandIns.h"
#include "support/RunLoopWait.h"
#include "support/ScreensApp.h"
#include "support/ServicesFixture.h"

namespace {

class BrowseRoad : public ::testing::Test {
protected:
    BrowseRoad() {
        ScreensApp::Options options;
        options.browseLists = true;
        if (!mainStoryboard().hasScene("leiDianDetailCollectionViewController")) {
            options.scenes.push_back(
                {"leiDianDetailCollectionViewController", [] { return std::make_shared<DetailStandIn>(); }});
        }
        m_app = std::make_unique<ScreensApp>(options);
    }

    // Waits until the list has nothing on its way and its controls rest.
    void settle(BrowseListViewController& list) {
        ASSERT_TRUE(testsupport::runUntil([&] {
            m_app->ui().pump();
            return !list.list().isFetching() && !list.refreshHeader->isRefreshing() &&
                   (!list.refreshFooter || !list.refreshFooter->isRefreshing());
        }));
        m_app->settle();
    }
    // Scrolls to the end of the list and pulls up past it, as a person asking for more does.
    void pullUp(BrowseListViewController& list) {
        ui::TableView& table = list.tableView();
        const double end =
            table.contentSize().height + table.contentInset().bottom - table.bounds().size.height;
        table.setContentOffset({0, std::max(0.0, end)});
        m_app->ui().pump();
        m_app->ui().swipe({180, 560}, {180, 260}, 0.3);
        settle(list);
    }
    std::vector<std::string> targets(services::ServiceRole role, const std::string& containing) {
        std::vector<std::string> out;
        for (const auto& request : m_services->requests().forRole(role)) {
            if (request.target.find(containing) != std::string::npos) {
                out.push_back(request.target);
            }
        }
        return out;
    }

    ScopedStandInServices m_services;
    std::unique_ptr<ScreensApp> m_app;
};

}  // namespace

TEST_F(BrowseRoad, TheHotSearchChartToItsEndAndABook) {
    ASSERT_TRUE(m_services.started());
    ScreensApp& app = *m_app;
    auto* pager = dynamic_cast<MainViewController*>(app.top(2));
    ASSERT_NE(pager, nullptr);
    ASSERT_TRUE(app.ui().tapText("热搜榜"));
    app.settle();
    ASSERT_EQ(pager->currentIndex(), 2u);
    auto* chart = dynamic_cast<RankTableViewController*>(pager->pagerChildren()[2].get());
    ASSERT_NE(chart, nullptr);
    settle(*chart);
    ASSERT_FALSE(chart->booksList().empty());
    for (int i = 0; i < 8 && chart->list().counter() != PagedBookList::kEnd; ++i) {
        pullUp(*chart);
    }
    ASSERT_EQ(chart->list().counter(), PagedBookList::kEnd);
    const std::vector<std::string> asked = targets(services::ServiceRole::LeiDian, "type=rsb");
    ASSERT_GE(asked.size(), 3u);
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_NE(asked[i].find("&s=" + std::to_string(20 * i) + "&"), std::string::npos) << asked[i];
    }

    // The first row, on screen and tapped, opens its source-6 detail screen.
    const ns::Value first = chart->booksList()[0];
    chart->tableView().scrollToRow({0, 0}, ui::TableViewScrollPosition::Top, false);
    app.ui().pump();
    ui::TableViewCell* cell = chart->tableView().cellForRow({0, 0});
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(app.ui().tapView(*cell));
    app.settle();
    ui::ViewController* detail = app.top(2);
    ASSERT_NE(detail, pager);
    if (auto* standIn = dynamic_cast<DetailStandIn*>(detail)) {
        EXPECT_EQ(standIn->opening.bookLeiDianID, first["id"].stringValue());
        EXPECT_EQ(standIn->opening.bookName, first["name"].stringValue());
    }
}

TEST_F(BrowseRoad, ASourceSixCategoryToItsEndAndAFemaleCategory) {
    ASSERT_TRUE(m_services.started());
    ScreensApp& app = *m_app;
    app.selectTab("分类");
    app.settle();
    auto* pager = dynamic_cast<CateMainViewController*>(app.top(1));
    ASSERT_NE(pager, nullptr);
    auto* index = dynamic_cast<ZhuiShuCateCollectionViewController*>(pager->pagerChildren()[0].get());
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] {
        app.ui().pump();
        return !index->refreshHeader->isRefreshing();
    }));
    app.ui().pump();

    // A female category of the index.
    ASSERT_FALSE(index->arryOfCateFemaleList.empty());
    const std::string female = index->arryOfCateFemaleList[0]["name"].stringValue();
    index->collectionView().scrollToItem(ui::IndexPath::forItem(0, 1), ui::CollectionViewScrollPosition::Top,
                                         false);
    app.ui().pump();
    ui::CollectionViewCell* femaleCell = index->collectionView().cellForItem(ui::IndexPath::forItem(0, 1));
    ASSERT_NE(femaleCell, nullptr);
    ASSERT_TRUE(app.ui().tapView(*femaleCell));
    app.settle();
    auto* femaleList = dynamic_cast<ZhuiShuCateListTableViewController*>(app.top(1));
    ASSERT_NE(femaleList, nullptr);
    settle(*femaleList);
    pullUp(*femaleList);
    std::vector<std::string> asked = targets(services::ServiceRole::ZhuiShu, "/book/by-categories");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("gender=female&"), std::string::npos);
    EXPECT_NE(asked[0].find("&start=0&limit=50"), std::string::npos);
    EXPECT_NE(asked[1].find("&start=50&limit=50"), std::string::npos);
    app.tab(1).popViewController(false);
    app.settle();

    // The source-6 grid, the strip's second tab, and its first category.
    pager->moveToViewControllerAtIndex(1, false);
    app.settle();
    ASSERT_EQ(pager->currentIndex(), 1u);
    ASSERT_TRUE(app.ui().tapText("玄幻"));
    app.settle();
    auto* list = dynamic_cast<BookInfoTableViewController*>(app.top(1));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isLeiDianSource());
    settle(*list);
    for (int i = 0; i < 6 && list->list().counter() != PagedBookList::kEnd; ++i) {
        pullUp(*list);
    }
    EXPECT_EQ(list->list().counter(), PagedBookList::kEnd);
    asked = targets(services::ServiceRole::LeiDian, "from=list_kehuan");
    ASSERT_GE(asked.size(), 2u);
    EXPECT_NE(asked.back().find("&s=" + std::to_string(20 * (asked.size() - 1)) + "&"), std::string::npos);
    // Pulling up at the end asks nothing.
    pullUp(*list);
    EXPECT_EQ(targets(services::ServiceRole::LeiDian, "from=list_kehuan").size(), asked.size());
}
