#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"

// The theme picker: nine themes in one section, the one in use marked "已选用". Choosing another
// stores it under "ThemeSaveKey" and posts "ThemeChangedNotificationName"; the picker then repaints
// the navigation bar it was pushed on, as every themed screen does.
class ThemeSettingTableViewController : public ui::TableViewController {
public:
    // The row titles.
    std::vector<std::string> themeArry;
    // The row of the theme in use (0 when the stored theme is none of the nine).
    std::int64_t themeSelectIndex = 0;

    // The theme names in row order, and the colour each row shows as its swatch.
    static const std::vector<std::string>& themeNames();
    static const std::vector<std::string>& swatchColors();

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
};
