/*
 * Builds the automatic-update settings as a grouped table with two fixed sections of one row each,
 * made in code: the interval segments and the sound switch. loadView creates the cells and keeps
 * non-owning pointers to the label and segments, plus the shared switch. viewDidLoad relies on
 * those pointers, fills the controls from the stored settings and subscribes to theme changes.
 * Each control's value-changed action writes its value to the user defaults and flushes it at
 * once, so there is no separate save step. On a memory warning the view is dropped if it is
 * off-screen, and it loads again later.
 */
#include "settings/UpdateBackTableViewController.h"

#include "core/DebugLog.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "settings/SettingsStyle.h"

namespace {

// The interval choices; the segment index is the value stored under "FetchIntervalTime".
const std::vector<std::string> kIntervalTitles{"尽快", "3小时", "6小时", "12小时"};

// Each height is used twice: for the cell's own frame and for its section's rowHeights entry, so
// the cell and the table agree.
constexpr double kIntervalRowHeight = 92;
constexpr double kSoundRowHeight = 52;

}  // namespace

UpdateBackTableViewController::UpdateBackTableViewController()
    : ui::TableViewController(ui::TableViewStyle::Grouped) {}

void UpdateBackTableViewController::loadView() {
    // The controls take this shared pointer as their action target, so their value-changed events
    // reach this controller.
    auto self = std::static_pointer_cast<UpdateBackTableViewController>(sharedFromThis());
    // The sections are built only on the first load. When the view is dropped and loads again,
    // staticSections still holds the same cells. The raw pointers set below therefore still point
    // at live controls, and no rows are added twice.
    if (staticSections.empty()) {
        // The interval row: its label above the segments.
        auto intervalCell = std::make_shared<ui::TableViewCell>();
        intervalCell->selectionStyle = ui::TableViewCellSelectionStyle::None;
        // The height changes to the row height while the current width is kept.
        intervalCell->setFrame({0, 0, intervalCell->frame().width(), kIntervalRowHeight});
        // Laid out for the content view as it is now; the table widens it to the screen.
        double width = intervalCell->contentView().bounds().width();
        // The margin is 15 points on each side. For a content width of 320, the label sits at x
        // 15, y 10 and is 290 wide.
        auto label = std::make_shared<ui::Label>(gfx::Rect{15, 10, width - 30, 24});
        label->setText("自动检查更新的间隔");
        label->setAutoresizingMask(ui::FlexibleWidth);
        auto segments = std::make_shared<ui::SegmentedControl>(kIntervalTitles);
        // The segments sit 10 points below the label (10 + 24 + 10 = 44) and have the label's
        // width. Flexible width lets them follow the content view when the table widens it.
        segments->setFrame({15, 44, width - 30, 32});
        segments->setAutoresizingMask(ui::FlexibleWidth);
        segments->addTarget(self, &UpdateBackTableViewController::updateTimeChange,
                            ui::ControlEventValueChanged);
        intervalCell->contentView().addSubview(label);
        intervalCell->contentView().addSubview(segments);
        // These pointers do not own anything; the content view owns the label and the segments.
        // viewDidLoad dereferences them without a check, so loadView has to run first.
        updateTimeLabel = label.get();
        updateTime = segments.get();

        // The sound row: its label and the switch at the right.
        auto soundCell = std::make_shared<ui::TableViewCell>();
        soundCell->selectionStyle = ui::TableViewCellSelectionStyle::None;
        soundCell->setFrame({0, 0, soundCell->frame().width(), kSoundRowHeight});
        width = soundCell->contentView().bounds().width();
        // 100 points are kept free on the right for the switch, which sits in the accessory view.
        auto soundLabel = std::make_shared<ui::Label>(gfx::Rect{15, 14, width - 100, 24});
        soundLabel->setText("更新提醒的声音");
        soundLabel->setAutoresizingMask(ui::FlexibleWidth);
        backgroundUpsoundSwitch = std::make_shared<ui::Switch>();
        backgroundUpsoundSwitch->addTarget(self, &UpdateBackTableViewController::updateSoundSwitchChanged,
                                           ui::ControlEventValueChanged);
        soundCell->contentView().addSubview(soundLabel);
        soundCell->setAccessoryView(backgroundUpsoundSwitch);
        notiSoundLable = soundLabel.get();

        // Sections follow push order: section 0 is the interval and section 1 is the sound. Each
        // has one rowHeights entry for its one cell.
        staticSections.push_back({.cells = {intervalCell}, .rowHeights = {kIntervalRowHeight}});
        staticSections.push_back({.cells = {soundCell}, .rowHeights = {kSoundRowHeight}});
    }
    ui::TableViewController::loadView();
}

void UpdateBackTableViewController::viewDidLoad() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    setTitle("自动追更设置");
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setTintColor(gfx::Color::white());
        nav->navigationBar().setTitleTextAttributes(settings_style::whiteTitle("ZhunYuan", 18));
    }
    updateTimeLabel->setFont(settings_style::fontNamed("ZhunYuan", 15));
    notiSoundLable->setFont(settings_style::fontNamed("ZhunYuan", 15));

    // When the background check is off, both controls stay disabled whatever is stored.
    if (defaults.boolForKey(settings_key::kBackgroundCheckOn)) {
        updateTime->setEnabled(true);
        backgroundUpsoundSwitch->setEnabled(true);
        // The stored integer is used directly as the segment index, narrowed to int.
        updateTime->setSelectedSegmentIndex(
            static_cast<int>(defaults.integerForKey(settings_key::kFetchInterval)));
        backgroundUpsoundSwitch->setOn(defaults.boolForKey(settings_key::kUpdateSound));
    } else {
        // The stored choices stay as they are; they only show as unavailable.
        updateTime->setEnabled(false);
        backgroundUpsoundSwitch->setEnabled(false);
        backgroundUpsoundSwitch->setOn(false);
    }

    // A view dropped after a memory warning loads again: one observer is enough.
    ns::NotificationCenter::defaultCenter().removeObserver(m_themeObserver);
    // The token is kept so that the next viewDidLoad can remove this observer before adding a new
    // one.
    m_themeObserver = ThemeColor::followTheme(lifetime(), [this] { applyThemeColors(); });

    // The segment titles take one set of attributes in both states. Of the two sizes the attribute
    // set names for the same font key, the later one, 12 points, is the one that stays.
    ui::TextAttributes segmentTitles;
    segmentTitles.font = settings_style::fontNamed("ZhunYuan", 14);
    segmentTitles.font = settings_style::fontNamed("ZhunYuan", 12);
    updateTime->setTitleTextAttributes(segmentTitles, ui::ControlStateSelected);
    updateTime->setTitleTextAttributes(segmentTitles, ui::ControlStateNormal);

    view()->setBackgroundColor(ThemeColor::at("comicCellBG"));
}

void UpdateBackTableViewController::applyThemeColors() {
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setBarTintColor(ThemeColor::at("Title"));
    }
    // The segments use the Title2 color, while the bar and the switch's on state use Title.
    updateTime->setTintColor(ThemeColor::at("Title2"));
    backgroundUpsoundSwitch->setOnTintColor(ThemeColor::at("Title"));
}

void UpdateBackTableViewController::didReceiveMemoryWarning() {
    // Only a loaded view that is not in a window is dropped; a view on screen stays.
    if (isViewLoaded() && !viewIfLoaded()->window()) {
        setView(nullptr);
    }
}

void UpdateBackTableViewController::updateTimeChange(ui::SegmentedControl& sender) {
    const int index = sender.selectedSegmentIndex();
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    // The value is the index in kIntervalTitles, from 0 to 3; choosing the third segment stores 2.
    defaults.setInteger(settings_key::kFetchInterval, index);
    // The flush comes before the post, so an observer that reads FetchIntervalTime when the
    // notification arrives sees the new index.
    defaults.synchronize();
    ns::NotificationCenter::defaultCenter().post("FetchIntervalTimeChange");
    DebugLog("更新时间未 %zd", static_cast<std::size_t>(index));
}

void UpdateBackTableViewController::updateSoundSwitchChanged(ui::Switch& sender) {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    defaults.setBool(settings_key::kUpdateSound, sender.isOn());
    defaults.synchronize();
}

void UpdateBackTableViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    // The rows only hold controls, so a tapped row is deselected with animation and nothing else
    // happens.
    table.deselectRow(indexPath, true);
}
