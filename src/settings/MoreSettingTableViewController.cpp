/*
 * The settings menu, built from three static sections of rows made in code. loadView creates the
 * rows and the background-check switch before the base class builds the table. viewDidLoad sets
 * the switch from the stored setting and ties the bar, the background and the switch tint to theme
 * changes for the screen's lifetime. didSelectRow maps each (section, row) either to a storyboard
 * identifier pushed onto the menu's own navigation stack, or to a direct action: the store page or
 * the feedback form.
 */
#include "settings/MoreSettingTableViewController.h"

#include "core/MainStoryboard.h"
#include "core/Pigeon.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "settings/SettingsStyle.h"

namespace {

// Every row shares one font; only rows that open another screen get the disclosure arrow, so the
// switch row is made with opensScreen false.
ui::TableViewCellPtr menuCell(const std::string& title, bool opensScreen = true) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
    cell->textLabel().setText(title);
    cell->textLabel().setFont(settings_style::fontNamed("FZZhunYuan-M02S", 16));
    if (opensScreen) {
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    }
    return cell;
}

}  // namespace

MoreSettingTableViewController::MoreSettingTableViewController()
    : ui::TableViewController(ui::TableViewStyle::Grouped) {}

void MoreSettingTableViewController::loadView() {
    // The switch's target is given as a shared pointer to this controller, hence the cast from
    // sharedFromThis.
    auto self = std::static_pointer_cast<MoreSettingTableViewController>(sharedFromThis());
    auto switchCell = menuCell("后台自动追更", false);
    // No highlight on the switch row: didSelectRow's section 0 branch does nothing for row 2, so
    // only the switch itself acts.
    switchCell->selectionStyle = ui::TableViewCellSelectionStyle::None;
    auto fetchSwitch = std::make_shared<ui::Switch>();
    fetchSwitch->addTarget(self, &MoreSettingTableViewController::backFectSwitchOn,
                           ui::ControlEventValueChanged);
    switchCell->setAccessoryView(fetchSwitch);
    backFectSwitch = fetchSwitch.get();

    // Cleared first so that loading the view again rebuilds the three sections instead of
    // appending duplicate rows.
    staticSections.clear();
    staticSections.push_back({.cells = {menuCell("主题切换"), menuCell("自动追更设置"), switchCell}});
    staticSections.push_back({.cells = {menuCell("浏览历史"), menuCell("书架排序")}});
    staticSections.push_back({.cells = {menuCell("书荒诊所"), menuCell("给我们评分"), menuCell("意见反馈"),
                                        menuCell("免责声明")}});
    // tableView() is touched only after the base loadView has created the table.
    ui::TableViewController::loadView();
    tableView().setBackgroundColor(ThemeColor::at("comicCellBG"));
}

void MoreSettingTableViewController::viewDidLoad() {
    setTitle("设置");
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setTitleTextAttributes(settings_style::whiteTitle("FZZhunYuan-M02S", 18));
        nav->setNavigationBarHidden(false);
        nav->navigationBar().setTintColor(gfx::Color::white());
    }
    // The switch starts at the stored value; an unset key reads as off, as with the standard user
    // defaults.
    backFectSwitch->setOn(ns::UserDefaults::standard().boolForKey(settings_key::kBackgroundCheckOn));

    // The handler captures this and is bound to lifetime(), so it runs only while the screen's
    // scope lasts. backFectSwitch was set in loadView, so it is non-null here.
    ThemeColor::followTheme(lifetime(), [this] {
        if (ui::NavigationController* nav = navigationController()) {
            nav->navigationBar().setBarTintColor(ThemeColor::at("Title"));
        }
        // The guard keeps a theme change from forcing the view to load just to repaint its
        // background.
        if (isViewLoaded()) {
            view()->setBackgroundColor(ThemeColor::at("comicCellBG"));
        }
        backFectSwitch->setOnTintColor(ThemeColor::at("Title"));
    });
}

void MoreSettingTableViewController::backFectSwitchOn(ui::Switch& sender) {
    ns::UserDefaults::standard().setBool(settings_key::kBackgroundCheckOn, sender.isOn());
}

void MoreSettingTableViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    // Deselected at once with animation, so the tap's highlight fades even for rows that push
    // nothing.
    table.deselectRow(indexPath, true);
    switch (indexPath.section) {
        case 0:
            if (indexPath.row == 0) {
                push("themeSettingTableViewController");
            } else if (indexPath.row == 1) {
                push("updateBackTableViewController");
            }
            return;
        case 1:
            if (indexPath.row == 0) {
                push("bookBrowseTableViewController");
            } else if (indexPath.row == 1) {
                push("dLShowSettingTableViewController");
            }
            return;
        case 2:
            if (indexPath.row == 0) {
                push("huangTableViewController");
            } else if (indexPath.row == 1) {
                // The only row that leaves the navigation stack alone: it hands off to the store
                // page.
                Pigeon::sharedInstance().openInAppStore();
            } else if (indexPath.row == 2) {
                pushFeedbackForm();
            } else if (indexPath.row == 3) {
                push("aBoutViewController");
            }
            return;
        default:
            return;
    }
}

void MoreSettingTableViewController::push(const char* identifier) {
    // The screen is created before the navigation controller is checked, so a missing navigation
    // controller discards the new screen.
    std::shared_ptr<ui::ViewController> screen = mainStoryboard().instantiate(identifier);
    ui::NavigationController* nav = navigationController();
    if (!screen || !nav) {
        return;
    }
    nav->pushViewController(screen, true);
}

// Static, so the form can be built without a menu. The subject and composer colours are closures,
// evaluated when the form sends or shows its composer, not when it is made.
std::shared_ptr<kit::FeedbackViewController> MoreSettingTableViewController::makeFeedbackForm() {
    auto form = std::make_shared<kit::FeedbackViewController>(
        kit::FeedbackViewController::defaultTopics(), kit::FeedbackViewController::defaultLocalizedTopics());
    form->toRecipients = {kSupportMailAddress};
    form->subjectBuilder = [](const kit::FeedbackViewController& feedback) {
        const ns::Bundle& bundle = ns::Bundle::main();
        // For example, the display name, then the short version, then "@iOS", the system version,
        // "：" and the chosen topic's title; the name and version run together with nothing between
        // them.
        return ns::format("用户反馈：%@%@@iOS%@：%@",
                          bundle.objectForInfoDictionaryKey("CFBundleDisplayName").stringValue(),
                          bundle.objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue(),
                          ns::DeviceProfile::current().systemVersion, feedback.selectedTopicTitle());
    };
    form->configureComposer = [](kit::MailComposeViewController& composer) {
        const gfx::Color title = ThemeColor::at("Title");
        ui::NavigationBar& bar = composer.navigationBar();
        ui::TextAttributes attributes;
        // System 8.0 and later gets a bar filled with the theme's "Title" colour, with white
        // buttons and a white title.
        if (ns::DeviceProfile::current().systemVersionFloat() >= 8.0f) {
            bar.setBarTintColor(title);
            bar.setTintColor(gfx::Color::white());
            attributes.foregroundColor = gfx::Color::white();
        } else {
            // The older composer keeps a light bar: the theme colour goes to its buttons and title.
            bar.setBarTintColor(gfx::Color::white());
            bar.setTintColor(title);
            attributes.foregroundColor = title;
        }
        // Both branches have set the foreground colour by this point, so the title always matches
        // the bar buttons.
        bar.setTitleTextAttributes(attributes);
    };
    return form;
}

void MoreSettingTableViewController::pushFeedbackForm() {
    // Without a navigation controller the form is never built.
    if (ui::NavigationController* nav = navigationController()) {
        nav->pushViewController(makeFeedbackForm(), true);
    }
}
