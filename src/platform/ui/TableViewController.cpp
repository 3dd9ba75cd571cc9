#include "platform/ui/TableViewController.h"

#include "platform/ui/Screen.h"

namespace ui {

TableViewController::TableViewController(TableViewStyle style) : style_(style) {}

void TableViewController::loadView() {
    table_ = std::make_shared<TableView>(Screen::main().bounds(), style_);
    table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto self = sharedFromThis();
    table_->setDataSource(
        std::shared_ptr<TableViewDataSource>(self, static_cast<TableViewDataSource*>(this)));
    table_->setDelegate(std::shared_ptr<TableViewDelegate>(self, static_cast<TableViewDelegate*>(this)));
    setView(table_);
}

TableView& TableViewController::tableView() {
    view();
    return *table_;
}

const TableViewPtr& TableViewController::tableViewPtr() {
    view();
    return table_;
}

void TableViewController::viewWillAppear(bool animated) {
    if (!loadedOnce_) {
        loadedOnce_ = true;
        table_->reloadData();
    }
    if (clearsSelectionOnViewWillAppear) {
        for (auto& ip : table_->indexPathsForSelectedRows())
            table_->deselectRow(ip, animated);
    }
}

TableViewCell* TableViewController::staticCell(const IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= static_cast<int>(staticSections.size()))
        return nullptr;
    auto& cells = staticSections[static_cast<size_t>(ip.section)].cells;
    if (ip.row < 0 || ip.row >= static_cast<int>(cells.size()))
        return nullptr;
    return cells[static_cast<size_t>(ip.row)].get();
}

int TableViewController::numberOfSections(TableView&) {
    return staticSections.empty() ? 1 : static_cast<int>(staticSections.size());
}

int TableViewController::numberOfRows(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size()))
        return 0;
    return static_cast<int>(staticSections[static_cast<size_t>(section)].cells.size());
}

TableViewCellPtr TableViewController::cellForRow(TableView&, const IndexPath& ip) {
    if (ip.section < 0 || ip.section >= static_cast<int>(staticSections.size()))
        return nullptr;
    auto& cells = staticSections[static_cast<size_t>(ip.section)].cells;
    if (ip.row < 0 || ip.row >= static_cast<int>(cells.size()))
        return nullptr;
    return cells[static_cast<size_t>(ip.row)];
}

std::optional<std::string> TableViewController::titleForHeader(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size()))
        return std::nullopt;
    return staticSections[static_cast<size_t>(section)].headerTitle;
}

std::optional<std::string> TableViewController::titleForFooter(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size()))
        return std::nullopt;
    return staticSections[static_cast<size_t>(section)].footerTitle;
}

std::optional<double> TableViewController::heightForRow(TableView&, const IndexPath& ip) {
    if (ip.section < 0 || ip.section >= static_cast<int>(staticSections.size()))
        return std::nullopt;
    auto& heights = staticSections[static_cast<size_t>(ip.section)].rowHeights;
    if (ip.row < 0 || ip.row >= static_cast<int>(heights.size()))
        return std::nullopt;
    return heights[static_cast<size_t>(ip.row)];
}

std::optional<double> TableViewController::heightForHeader(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size()))
        return std::nullopt;
    return staticSections[static_cast<size_t>(section)].headerHeight;
}

std::optional<double> TableViewController::heightForFooter(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size()))
        return std::nullopt;
    return staticSections[static_cast<size_t>(section)].footerHeight;
}

}  // namespace ui
