#include "core/Common.h"

#include "platform/ui/TableView.h"

void Common::setExtraCellLineHidden(ui::TableView& tableView, std::size_t count) {
    if (count == 0) {
        return;
    }
    // One clear view of zero size serves as both: a table only draws filler lines without a footer.
    auto view = std::make_shared<ui::View>();
    view->setBackgroundColor(gfx::Color::clear());
    tableView.setTableFooterView(view);
    tableView.setTableHeaderView(view);
}
