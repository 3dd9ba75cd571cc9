// Hiding the empty separator lines a plain table draws below its rows.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "platform/ui/TableView.h"
#include "support/UiDriver.h"

namespace {

// Gives the table one section of two rows, titled by index: row 0 gets "第一章" and any other row
// "第二章".
class TwoRows : public ui::TableViewDataSource {
public:
    int numberOfRows(ui::TableView&, int) override { return 2; }
    ui::TableViewCellPtr cellForRow(ui::TableView&, const ui::IndexPath& indexPath) override {
        auto cell = std::make_shared<ui::TableViewCell>();
        cell->textLabel().setText(indexPath.row == 0 ? "第一章" : "第二章");
        return cell;
    }
};

// Pixels of separator grey in the band below the two rows.
int linesBelowRows(UiDriver& ui, ui::TableView& table) {
    gfx::ImagePtr image = ui.render(table);
    return UiDriver::inkPixels(image, {20, 100, 280, 300}, gfx::Color::white());
}

}  // namespace

TEST(ExtraCellLines, HiddenOnlyWhenTheListHasEntries) {
    UiDriver ui;
    auto rows = std::make_shared<TwoRows>();
    auto table = std::make_shared<ui::TableView>(gfx::Rect{0, 0, 320, 400});
    table->setBackgroundColor(gfx::Color::white());
    table->setDataSource(rows);
    table->reloadData();
    // Before any hiding, the plain table draws separator grey below its two rows, so the zero
    // count at the end shows the call's effect.
    ASSERT_GT(linesBelowRows(ui, *table), 0);

    // An empty list leaves the table as it was.
    auto header = std::make_shared<ui::View>(gfx::Rect{0, 0, 320, 10});
    // A header is set first so the test can check that the empty-list call below leaves it in
    // place and adds no footer.
    table->setTableHeaderView(header);
    Common::setExtraCellLineHidden(*table, std::vector<std::string>{});
    EXPECT_EQ(table->tableHeaderView(), header);
    EXPECT_EQ(table->tableFooterView(), nullptr);
    EXPECT_GT(linesBelowRows(ui, *table), 0);

    // With entries, the assertions below expect a zero-sized footer that is also the header view,
    // and no separator pixels left in the band.
    Common::setExtraCellLineHidden(*table, std::vector<std::string>{"第一章", "第二章"});
    ASSERT_NE(table->tableFooterView(), nullptr);
    EXPECT_EQ(table->tableHeaderView(), table->tableFooterView());
    EXPECT_EQ(table->tableFooterView()->frame().size, (gfx::Size{0, 0}));
    EXPECT_EQ(linesBelowRows(ui, *table), 0);
}
