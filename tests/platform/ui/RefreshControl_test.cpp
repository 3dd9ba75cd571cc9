#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewController.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {

class Rows : public TableViewController {
public:
    explicit Rows(int count) : count(count) {}
    int numberOfRows(TableView&, int) override { return count; }
    TableViewCellPtr cellForRow(TableView&, const IndexPath& indexPath) override {
        auto cell = std::make_shared<TableViewCell>();
        cell->textLabel().setText("行" + std::to_string(indexPath.row));
        return cell;
    }
    void refresh() { ++refreshed; }
    void loadMore() { ++loaded; }
    int count = 0;
    int refreshed = 0;
    int loaded = 0;
};

}  // namespace

// A pull past the strip runs the handler once and keeps the strip shown until refreshing ends; a
// shorter pull does nothing.
TEST(RefreshHeader, PullingPastTheStripRefreshesUntilEnded) {
    UiDriver ui;
    auto rows = std::make_shared<Rows>(3);
    ui.show(rows);
    TableView& table = rows->tableView();
    auto header = RefreshHeader::attach(table, rows, &Rows::refresh);
    EXPECT_EQ(header->statusText(), RefreshHeader::kIdleText);
    EXPECT_EQ(header->frame().maxY(), 0);

    ui.swipe({200, 200}, {200, 260}, 0.6);
    ui.wait(1);
    EXPECT_EQ(rows->refreshed, 0);
    EXPECT_EQ(header->state(), RefreshState::Idle);

    ui.swipe({200, 200}, {200, 420}, 0.6);
    ui.wait(1);
    EXPECT_EQ(rows->refreshed, 1);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(header->statusText(), RefreshHeader::kRefreshingText);
    EXPECT_EQ(table.contentInset().top, RefreshControl::kHeight);

    // Pulling again while refreshing does not run the handler twice; nor does beginRefreshing.
    ui.swipe({200, 200}, {200, 420}, 0.6);
    ui.wait(1);
    header->beginRefreshing();
    EXPECT_EQ(rows->refreshed, 1);

    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(table.contentInset().top, 0);
    EXPECT_GE(table.contentOffset().y, 0);
    header->beginRefreshing();
    EXPECT_EQ(rows->refreshed, 2);
}

// The handler holds its screen weakly: the control never keeps it alive nor calls into it after.
TEST(RefreshHeader, TheHandlerHoldsItsOwnerWeakly) {
    auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 480});
    auto rows = std::make_shared<Rows>(0);
    std::weak_ptr<Rows> weak = rows;
    auto header = RefreshHeader::attach(*table, rows, &Rows::refresh);
    rows.reset();
    EXPECT_TRUE(weak.expired());
    header->beginRefreshing();  // nothing to call
    EXPECT_TRUE(header->isRefreshing());
}

// Pushing the content up past its end loads more; after "no more data" it stays quiet until reset;
// an empty list has nothing to load.
TEST(RefreshFooter, PushingPastTheEndLoadsMoreUntilNoMoreData) {
    UiDriver ui;
    auto rows = std::make_shared<Rows>(30);
    ui.show(rows);
    TableView& table = rows->tableView();
    auto footer = RefreshFooter::attach(table, rows, &Rows::loadMore);
    EXPECT_EQ(footer->frame().minY(), table.contentSize().height);

    auto pushToTheEnd = [&] {
        table.setContentOffset(table.maximumContentOffset());
        ui.swipe({200, 500}, {200, 280}, 0.6);
        ui.wait(1);
    };
    pushToTheEnd();
    EXPECT_EQ(rows->loaded, 1);
    EXPECT_EQ(footer->statusText(), RefreshFooter::kRefreshingText);
    footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(footer->statusText(), RefreshFooter::kNoMoreDataText);
    pushToTheEnd();
    EXPECT_EQ(rows->loaded, 1);
    footer->resetNoMoreData();
    pushToTheEnd();
    EXPECT_EQ(rows->loaded, 2);
    footer->endRefreshing();

    // More rows move the strip below them.
    rows->count = 40;
    table.reloadData();
    ui.pump();
    EXPECT_EQ(footer->frame().minY(), table.contentSize().height);

    EXPECT_FALSE(footer->isHidden());
    rows->count = 0;
    table.reloadData();
    ui.pump();
    EXPECT_TRUE(footer->isHidden());
    pushToTheEnd();
    EXPECT_EQ(rows->loaded, 2);
}
