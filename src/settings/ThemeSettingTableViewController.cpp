/*
 * The theme picker table. loadView sets a fixed row height and the cell factory. viewDidLoad fills
 * the row titles and finds the selected row from the stored theme. cellForRow paints each row's
 * swatch and marks the selected row's button. didSelectRow stores the chosen theme's name, moves
 * the mark with a full reload and posts the theme-change notification, which every screen
 * following the theme, this one included, answers.
 */
#include "settings/ThemeSettingTableViewController.h"

#include "core/Common.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "settings/SettingsStyle.h"
#include "settings/ThemeTableViewCell.h"

namespace {

// The titles shown in the rows, in the same order as themeNames() and swatchColors(); the stored
// value is the themeNames() entry, never this title.
const std::vector<std::string> kThemeTitles{"马尔代夫蓝", "中国红", "果粒橙", "桃红色", "浅蓝色",
                                            "紫色",       "黄色",   "绿色",   "黑色"};

// Fixed height; the cell centres its 30-point swatch and button vertically in it.
constexpr double kRowHeight = 56;

}  // namespace

const std::vector<std::string>& ThemeSettingTableViewController::themeNames() {
    return ThemeColor::themeNames();
}

const std::vector<std::string>& ThemeSettingTableViewController::swatchColors() {
    // The picker's swatches; three of them differ from their theme's "Title" colour.
    static const std::vector<std::string> colors{"4bc8b6", "ea413c", "ff7d1b", "f397a2", "13a9ef",
                                                 "b969fe", "f8b500", "2aa924", "333333"};
    return colors;
}

void ThemeSettingTableViewController::loadView() {
    ui::TableViewController::loadView();
    ui::TableView& table = tableView();
    table.rowHeight = kRowHeight;
    // The factory lets dequeueReusableCell build cells through fromPrototype when none are free.
    table.registerCell(ThemeTableViewCell::kReuseIdentifier,
                       [] { return ThemeTableViewCell::fromPrototype(); });
    table.setBackgroundColor(ThemeColor::at("comicCellBG"));
    // No empty separator lines below the nine rows.
    Common::setExtraCellLineHidden(table, themeNames());
}

void ThemeSettingTableViewController::viewDidLoad() {
    setTitle("主题切换");
    themeArry = kThemeTitles;
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setTitleTextAttributes(settings_style::whiteTitle("FZZhunYuan-M02S", 18));
    }
    settings_style::followThemeOnNavigationBar(*this);

    // With no stored index, themeSelectIndex keeps its default, so row 0 shows as selected.
    if (const std::optional<std::size_t> stored = ThemeColor::storedThemeIndex()) {
        themeSelectIndex = static_cast<std::int64_t>(*stored);
    }
}

int ThemeSettingTableViewController::numberOfRows(ui::TableView&, int) {
    return static_cast<int>(themeArry.size());
}

ui::TableViewCellPtr ThemeSettingTableViewController::cellForRow(ui::TableView& table,
                                                                 const ui::IndexPath& indexPath) {
    // Falls back to a freshly built cell when the dequeued one is missing or is not a
    // ThemeTableViewCell.
    auto cell = std::dynamic_pointer_cast<ThemeTableViewCell>(
        table.dequeueReusableCell(ThemeTableViewCell::kReuseIdentifier));
    if (!cell) {
        cell = ThemeTableViewCell::fromPrototype();
    }
    const size_t row = static_cast<size_t>(indexPath.row);
    const gfx::Color swatch = Common::getColor(swatchColors()[row]);
    cell->themeNameShowLabel->setBackgroundColor(swatch);
    cell->themeNameLabel->setText(themeArry[row]);
    // The selected row shows "已选用" on a grey button; every other row shows "点击使用" on its own
    // swatch colour.
    if (indexPath.row == themeSelectIndex) {
        cell->themeChooseButton->setTitle("已选用");
        cell->themeChooseButton->setBackgroundColor(gfx::Color::gray(2.0 / 3.0));
    } else {
        cell->themeChooseButton->setTitle("点击使用");
        cell->themeChooseButton->setBackgroundColor(swatch);
    }
    return cell;
}

void ThemeSettingTableViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    // For example, with row 0 selected, tapping row 0 does nothing. Tapping row 2 stores
    // themeNames()[2], marks row 2, reloads all rows and then posts the notification. An index
    // outside themeNames() is ignored before it could index the vector.
    if (indexPath.row == themeSelectIndex || indexPath.row < 0 ||
        indexPath.row >= static_cast<int>(themeNames().size())) {
        return;
    }
    // Written to the settings; the settings reach the disk at their next flush.
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey,
                                           themeNames()[static_cast<size_t>(indexPath.row)]);
    themeSelectIndex = indexPath.row;
    table.reloadData();
    ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
}
