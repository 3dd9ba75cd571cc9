#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

// A static table section as a storyboard lays it out: its cells, made once, and their heights.
struct StaticTableSection {
    std::optional<std::string> headerTitle = std::nullopt;
    std::optional<std::string> footerTitle = std::nullopt;
    std::vector<TableViewCellPtr> cells = {};
    // Per-row heights; rows beyond the list take the table's row height.
    std::vector<double> rowHeights = {};
    std::optional<double> headerHeight = std::nullopt;
    std::optional<double> footerHeight = std::nullopt;
};

// UITableViewController: its view is a table whose data source and delegate it is. With static
// sections it answers for them (subclasses call these base implementations for static content, as
// a storyboard's static table does). When its view appears it loads the table the first time and
// clears the selection (clearsSelectionOnViewWillAppear).
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);

    TableView& tableView();
    const TableViewPtr& tableViewPtr();
    bool clearsSelectionOnViewWillAppear = true;

    // Static content (set before the view loads, or reload after).
    std::vector<StaticTableSection> staticSections;
    TableViewCell* staticCell(const IndexPath& indexPath) const;

    void loadView() override;
    void viewWillAppear(bool animated) override;

    int numberOfSections(TableView& table) override;
    int numberOfRows(TableView& table, int section) override;
    TableViewCellPtr cellForRow(TableView& table, const IndexPath& indexPath) override;
    std::optional<std::string> titleForHeader(TableView& table, int section) override;
    std::optional<std::string> titleForFooter(TableView& table, int section) override;
    std::optional<double> heightForRow(TableView& table, const IndexPath& indexPath) override;
    std::optional<double> heightForHeader(TableView& table, int section) override;
    std::optional<double> heightForFooter(TableView& table, int section) override;

private:
    TableViewStyle m_style;
    TableViewPtr m_table;
    bool m_loadedOnce = false;
};

using TableViewControllerPtr = std::shared_ptr<TableViewController>;

}  // namespace ui
