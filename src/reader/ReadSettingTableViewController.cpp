/*
 * Builds the further-settings table as two static grouped sections, each a single 92-point row
 * with a title above a segmented control, plus a close item on the left of the navigation bar.
 * loadView makes the controls once and targets them at this controller's click methods.
 * viewDidLoad tints them, makes the navigation bar and status bar light, and selects each
 * control's stored index. A segment change stores its index in the user defaults and synchronises
 * them, then reports to the delegate if the delegate answers. The close item dismisses the screen.
 */
#include "reader/ReadSettingTableViewController.h"

#include "core/Common.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"

namespace {

// Used both for the cell frame and for the section's rowHeights, so the two agree.
constexpr double kRowHeight = 92;

// A row with its name above a segmented control across the cell.
ui::TableViewCellPtr segmentRow(const std::string& name,
                                const std::shared_ptr<ui::SegmentedControl>& segments) {
    // No selection highlight: the row only carries the control.
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->selectionStyle = ui::TableViewCellSelectionStyle::None;
    cell->setFrame({0, 0, cell->frame().width(), kRowHeight});
    // Sizes are taken from the content view's width when the cell is made; the flexible-width
    // masks keep the label and segments following later width changes.
    const double width = cell->contentView().bounds().width();
    auto label = std::make_shared<ui::Label>(gfx::Rect{15, 10, width - 30, 24});
    label->setText(name);
    label->setAutoresizingMask(ui::FlexibleWidth);
    // The label runs from 10 to 34 and the segments from 44 to 76, which leaves 16 points below
    // them in the 92-point row.
    segments->setFrame({15, 44, width - 30, 32});
    segments->setAutoresizingMask(ui::FlexibleWidth);
    cell->contentView().addSubview(label);
    cell->contentView().addSubview(segments);
    return cell;
}

// The stored index, or no segment when it names none (nothing is written back).
int storedSegment(const char* key, const ui::SegmentedControl& segments) {
    const std::int64_t stored = ns::UserDefaults::standard().integerForKey(key);
    // For example, with five font segments a stored 5 selects no segment, while 4 selects the last
    // one.
    if (stored < 0 || stored >= segments.numberOfSegments()) {
        return ui::SegmentedControl::kNoSegment;
    }
    return static_cast<int>(stored);
}

}  // namespace

// readerFont looks up the stored index in Common::getFontStyleArry(), so segment i must name the
// font at index i there.
const std::vector<std::string>& ReadSettingTableViewController::fontTitles() {
    // One title per entry of Common::getFontStyleArry(), in its order.
    static const std::vector<std::string> titles{"文泉驿", "宋体", "楷体", "准圆", "兰亭黑"};
    return titles;
}

// One title per page-turn style 0 to 3, in order; the selected segment's index is the value
// stored.
const std::vector<std::string>& ReadSettingTableViewController::animationTitles() {
    static const std::vector<std::string> titles{"覆盖", "无", "上下", "左右"};
    return titles;
}

ReadSettingTableViewController::ReadSettingTableViewController()
    : ui::TableViewController(ui::TableViewStyle::Grouped) {}

void ReadSettingTableViewController::loadView() {
    // The controls' targets take a shared pointer to this controller, so it must already be owned
    // by a shared_ptr, as the scene factory makes it.
    auto self = std::static_pointer_cast<ReadSettingTableViewController>(sharedFromThis());
    // If the view is loaded again, the controls and sections from the first load are reused rather
    // than built twice.
    if (staticSections.empty()) {
        m_fontSeg = std::make_shared<ui::SegmentedControl>(fontTitles());
        m_fontSeg->addTarget(self, &ReadSettingTableViewController::fontSegClick,
                             ui::ControlEventValueChanged);
        m_dongHuaSeg = std::make_shared<ui::SegmentedControl>(animationTitles());
        m_dongHuaSeg->addTarget(self, &ReadSettingTableViewController::dongHuaSegClick,
                                ui::ControlEventValueChanged);
        // These public weak copies expose the controls; the private shared pointers keep them
        // alive.
        fontSeg = m_fontSeg;
        dongHuaSeg = m_dongHuaSeg;
        staticSections.push_back({.cells = {segmentRow("字体", m_fontSeg)}, .rowHeights = {kRowHeight}});
        staticSections.push_back(
            {.cells = {segmentRow("翻页动画", m_dongHuaSeg)}, .rowHeights = {kRowHeight}});
        navigationItem().setLeftBarButtonItem(
            ui::BarButtonItem::withTitle("关闭", ui::BarButtonItemStyle::Plain,
                                         lifetime().bind([this](ui::BarButtonItem&) { closeAction(); })));
    }
    // Runs on every load, after the sections are in place.
    ui::TableViewController::loadView();
}

void ReadSettingTableViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    const gfx::Color tint = ThemeColor::at("Title");
    // This dereferences both controls without a check, so it relies on loadView having made them.
    m_fontSeg->setTintColor(tint);
    m_dongHuaSeg->setTintColor(tint);
    setTitle("更多设置");
    // Outside a navigation controller only the status bar style below is set.
    if (ui::NavigationController* nav = navigationController()) {
        ui::TextAttributes title;
        title.foregroundColor = gfx::Color::white();
        title.font = gfx::Font::systemFont(18);
        nav->navigationBar().setTitleTextAttributes(title);
        // "关闭" is a plain bar item: white on the theme's bar, as the title.
        nav->navigationBar().setTintColor(gfx::Color::white());
    }
    // The status bar lies over the theme's bar too: light, as on the application's other bars.
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    // An index outside a control's segments leaves that control with no selection, and nothing is
    // written back.
    m_dongHuaSeg->setSelectedSegmentIndex(storedSegment(settings_key::kReadAnimation, *m_dongHuaSeg));
    m_fontSeg->setSelectedSegmentIndex(storedSegment(settings_key::kFontStyle, *m_fontSeg));
}

void ReadSettingTableViewController::fontSegClick(ui::SegmentedControl& sender) {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    defaults.setInteger(settings_key::kFontStyle, sender.selectedSegmentIndex());
    // The index is stored and synchronised before the report, so a delegate that reads
    // settings_key::kFontStyle, as readerPageAttributes does, sees the new index.
    defaults.synchronize();
    reportIfAnswered(delegate, ReadBookSettingDelegate::Op::fontStyleChange,
                     [](auto& d) { d.fontStyleChange(); });
}

void ReadSettingTableViewController::dongHuaSegClick(ui::SegmentedControl& sender) {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    defaults.setInteger(settings_key::kReadAnimation, sender.selectedSegmentIndex());
    defaults.synchronize();
    // The report follows the synchronise, as in fontSegClick.
    reportIfAnswered(delegate, ReadBookSettingDelegate::Op::dongHuaChange,
                     [](auto& d) { d.dongHuaChange(); });
}

void ReadSettingTableViewController::closeAction() {
    // The dismissal is animated.
    dismissViewController(true);
}
