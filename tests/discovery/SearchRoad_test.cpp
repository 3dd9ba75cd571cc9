// The road through the search tab as a person takes it, in the whole application against the
// stand-in services: the search tab, "修真" typed, the three services' rows, a source-5 row opening
// its detail screen. (The detail screen is a recording stand-in when its scene is not built.)
#include <gtest/gtest.h>

#include <set>

#include "core/BookDetailOpening.h"
#include "discovery/SearchResultTableViewController.h"
#include "discovery/SearchViewController.h"
#include "support/RunLoopWait.h"
#include "support/ScreensApp.h"
#include "support/ServicesFixture.h"

namespace {

class DetailStandIn : public ui::ViewController, public BookDetailScreen {
public:
    void setOpening(const BookDetailOpening& given) override { opening = given; }
    BookDetailOpening opening;
};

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
    app.selectTab("搜索");
    ASSERT_NE(dynamic_cast<SearchViewController*>(app.top(3)), nullptr);
    ASSERT_TRUE(app.ui().tapText("请输入书名/关键词或作者"));
    ASSERT_TRUE(app.ui().type("修真"));
    ASSERT_TRUE(app.ui().key("return"));
    app.settle();
    auto* results = dynamic_cast<SearchResultTableViewController*>(app.top(3));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->keyword(), "修真");

    auto sources = [&] {
        std::set<int> seen;
        for (const auto& row : results->booksList) {
            seen.insert(row.source);
        }
        return seen;
    };
    ASSERT_TRUE(testsupport::runUntil([&] { return sources().size() == 3; }));
    app.ui().pump();

    // The first source-5 row, brought on screen and tapped.
    int index = 0;
    while (index < static_cast<int>(results->booksList.size()) && results->booksList[index].source != 5) {
        ++index;
    }
    ASSERT_LT(index, static_cast<int>(results->booksList.size()));
    const std::string title = results->booksList[index].book["title"].stringValue();
    ui::TableView& table = results->tableView();
    table.scrollToRow({0, index}, ui::TableViewScrollPosition::Middle, false);
    app.ui().pump();
    ui::TableViewCell* cell = table.cellForRow({0, index});
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(app.ui().tapView(*cell));
    app.settle();
    ui::ViewController* detail = app.top(3);
    ASSERT_NE(detail, results);
    if (auto* standIn = dynamic_cast<DetailStandIn*>(detail)) {
        EXPECT_EQ(standIn->opening.bookName, title);
        EXPECT_TRUE(standIn->opening.bookTocID.has_value());
    }
    EXPECT_EQ(app.tab(3).viewControllers().size(), 3u);
}
