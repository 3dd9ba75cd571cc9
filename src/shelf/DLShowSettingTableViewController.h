#pragma once

#include "platform/ui/TableViewController.h"

// The shelf order: by the time each book was last opened (row 0) or by its update time (row 1),
// stored under settings_key::kShelfSort; choosing a row stores it at once and tells the shelf.
class DLShowSettingTableViewController : public ui::TableViewController {
public:
    // Posted when a row is chosen; the shelf observes it and reads its books in the new order.
    static constexpr const char* kSortChanged = "DLBook_SORT_CHANGE";

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    int numberOfSections(ui::TableView&) override { return 1; }
    int numberOfRows(ui::TableView&, int) override { return 2; }
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
};
