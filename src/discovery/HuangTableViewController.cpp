/*
 * Builds the forum list screen: a table of ten fixed boards, each row showing an icon chosen by
 * its row index, the board name with 吧 appended, and its tagline. viewDidLoad fills both arrays
 * from the constant tables, registers the cell factory and subscribes to theme changes. The table
 * callbacks then read the arrays by row. Selecting a row turns its board name into an escaped
 * forum address and pushes a web page screen onto this controller's navigation stack.
 */
#include "discovery/HuangTableViewController.h"

#include "core/ThemeColor.h"
#include "discovery/DiscoveryStyle.h"
#include "platform/foundation/Format.h"
#include "platform/gfx/Image.h"
#include "platform/kit/WebViewController.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "sources/requests/ServiceHosts.h"

namespace {

// Row order matters: row i shows kBoards[i], the icon "huang_i" and kTaglines[i], so the two
// tables and the image names must stay aligned.
const std::vector<std::string> kBoards{"言情小说", "鬼故事",   "小说",     "恐怖小说", "书荒",
                                       "推荐小说", "穿越小说", "玄幻小说", "yy小说",   "古代言情"};
const std::vector<std::string> kTaglines{"唯美言情小说",         "灵异事件全记录",
                                         "最热门的小说交流社区", "恐怖，因人而异",
                                         "优秀小说无限精彩",     "各类精选优秀小说",
                                         "穿越小说集合地",       "说不完道不尽的神奇",
                                         "有品、有趣、有爱",     "古韵，古言，古律，古美，不忘初心"};

// Icon side and the margin used left of the icon, between icon and text, and at the right edge;
// the text column starts at 12 * 2 + 50 = 74 points.
constexpr double kIconSize = 50;
constexpr double kMargin = 12;

}  // namespace

// The three views are handed to the content view by shared pointer, and the cell keeps only raw
// pointers to them, for cellForRow and layoutSubviews to reach.
HuangTableViewCell::HuangTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    auto image = std::make_shared<ui::ImageView>();
    auto name = std::make_shared<ui::Label>();
    name->setFont(discovery_style::zhunYuan(16));
    name->setTextColor(gfx::Color::gray(0.2));
    auto content = std::make_shared<ui::Label>();
    content->setFont(discovery_style::zhunYuan(13));
    content->setTextColor(gfx::Color::gray(0.55));
    contentView().addSubview(image);
    contentView().addSubview(name);
    contentView().addSubview(content);
    huangImage = image.get();
    huangName = name.get();
    huangContent = content.get();
}

// Centres the icon vertically, puts the name just above the middle line and the tagline just below
// it. Example for a content view 320 wide and 72 high: the icon is at (12, 11, 50, 50); the text
// starts at x 74 with width 320 - 74 - 12 = 234; the name is at y 36 - 24 = 12, height 22; the
// tagline is at y 38, height 20.
void HuangTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect b = contentView().bounds();
    huangImage->setFrame({kMargin, (b.height() - kIconSize) / 2, kIconSize, kIconSize});
    const double x = kMargin * 2 + kIconSize;
    const double width = b.width() - x - kMargin;
    huangName->setFrame({x, b.height() / 2 - 24, width, 22});
    huangContent->setFrame({x, b.height() / 2 + 2, width, 20});
}

// The raw name goes into the template and the whole address is escaped at once; a nullopt here
// reaches didSelectRow, which then opens nothing.
std::optional<std::string> HuangTableViewController::boardAddress(const std::string& name) {
    return net::escapeAddress(
        ns::format("%@/f?ie=utf-8&kw=%@", ServiceHosts::baseAddress(ServiceHosts::Host::Forum), name));
}

// applyTheme runs now and again through the theme-change subscription tied to lifetime(); the rows
// come from copies of the constant tables.
void HuangTableViewController::viewDidLoad() {
    applyTheme();
    setTitle("书荒诊所");
    if (ui::NavigationController* nav = navigationController()) {
        ui::TextAttributes attributes;
        attributes.foregroundColor = gfx::Color::white();
        attributes.font = gfx::Font::systemFont(18);
        nav->navigationBar().setTitleTextAttributes(attributes);
    }
    ThemeColor::onThemeChange(lifetime(), [this] { applyTheme(); });
    huangNameArry = kBoards;
    huangContentArry = kTaglines;
    tableView().registerCell(HuangTableViewCell::kReuseIdentifier,
                             [] { return std::make_shared<HuangTableViewCell>(); });
}

// Recolours the navigation bar with the theme's "Title" colour and sets the shared application's
// status bar to light content.
void HuangTableViewController::applyTheme() {
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setBarTintColor(ThemeColor::at("Title"));
    }
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

// The row count follows the name array alone; taglines are looked up with their own bounds check
// in cellForRow.
int HuangTableViewController::numberOfRows(ui::TableView&, int) {
    return static_cast<int>(huangNameArry.size());
}

ui::TableViewCellPtr HuangTableViewController::cellForRow(ui::TableView& table,
                                                          const ui::IndexPath& indexPath) {
    // A dequeued cell of another type casts to null and is replaced by a fresh one, so the label
    // pointers used below are set by the constructor.
    auto cell = std::dynamic_pointer_cast<HuangTableViewCell>(
        table.dequeueReusableCell(HuangTableViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<HuangTableViewCell>();
    }
    // The row is below numberOfRows, which is the name array's size; the tagline array is checked
    // separately because it may be shorter.
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell->huangName->setText(ns::format("%@吧", huangNameArry[row]));
    cell->huangImage->setImage(gfx::Image::named(ns::format("huang_%zd", indexPath.row)));
    cell->huangContent->setText(row < huangContentArry.size() ? huangContentArry[row] : std::string());
    return cell;
}

std::optional<double> HuangTableViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

// Does nothing for a row out of range, an address that could not be formed, or a controller
// outside a navigation stack.
void HuangTableViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= huangNameArry.size()) {
        return;
    }
    std::optional<std::string> address = boardAddress(huangNameArry[row]);
    ui::NavigationController* nav = navigationController();
    if (!address || !nav) {
        return;
    }
    auto page = std::make_shared<kit::WebViewController>(*address);
    page->setTitle(ns::format("%@吧", huangNameArry[row]));
    // The pushed page keeps the navigation bar shown when it is left, so this list comes back with
    // its bar.
    page->setLeavesNavigationBarHidden(false);
    nav->pushViewController(page, true);
}
