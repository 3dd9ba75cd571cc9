/*
 * Shows two fixed rows for the shelf order and puts a checkmark on the row whose index equals the
 * stored sort value. A tap stores the row index, flushes the defaults, posts kSortChanged for the
 * shelf and reloads this table, so the checkmark moves to the new row.
 */
#include "shelf/DLShowSettingTableViewController.h"

#include <vector>

#include "core/Common.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr const char* kFont = "FZZhunYuan-M02S";

gfx::Font font(double size) {
    // If the named font cannot be loaded, the system font of the same size is used.
    return gfx::Font::named(kFont, size).value_or(gfx::Font::systemFont(size));
}

}  // namespace

void DLShowSettingTableViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    setTitle("书架显示书籍排序顺序");
    if (ui::NavigationController* navigation = navigationController()) {
        ui::TextAttributes title;
        title.foregroundColor = gfx::Color::white();
        title.font = font(18);
        navigation->navigationBar().setTitleTextAttributes(title);
    }
    Common::setExtraCellLineHidden(tableView(), std::vector<std::string>{"1", "2"});
}

void DLShowSettingTableViewController::didReceiveMemoryWarning() {
    ui::TableViewController::didReceiveMemoryWarning();
}

ui::TableViewCellPtr DLShowSettingTableViewController::cellForRow(ui::TableView& table,
                                                                  const ui::IndexPath& indexPath) {
    // The factory is registered before every dequeue, so the "Cell" identifier is known even for
    // the first row.
    table.registerCell("Cell", [] { return std::make_shared<ui::TableViewCell>(); });
    ui::TableViewCellPtr cell = table.dequeueReusableCell("Cell", indexPath);
    cell->textLabel().setText(indexPath.row == 0 ? "书架按阅读时间排序" : "书架按更新时间排序");
    const std::int64_t sort = ns::UserDefaults::standard().integerForKey(settings_key::kShelfSort);
    // A stored 0 checks row 0 and a stored 1 checks row 1; any other value checks neither row.
    cell->setAccessoryType(sort == indexPath.row ? ui::TableViewCellAccessoryType::Checkmark
                                                 : ui::TableViewCellAccessoryType::None);
    cell->setTintColor(ThemeColor::at("Title"));
    cell->textLabel().setFont(font(16));
    cell->textLabel().setTextColor(gfx::Color::gray(1.0 / 3));
    return cell;
}

void DLShowSettingTableViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    // Row 0 stores 0 and row 1 stores 1, the same values that cellForRow compares against.
    defaults.setInteger(settings_key::kShelfSort, indexPath.row);
    defaults.synchronize();
    ns::NotificationCenter::defaultCenter().post(kSortChanged);
    // The reload reads the new value back, so the checkmark moves to the tapped row.
    table.reloadData();
}
