#include "app/MainViewController.h"

#include <array>
#include <string>

#include "app/StoryboardScenes.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"

namespace {

struct RankPage {
    const char* identifier;
    const char* title;
};

constexpr std::array<RankPage, 4> kRankPages{{
    {"manRankTableViewController", "男频榜"},
    {"woManRanlTableViewController", "女频榜"},
    {"rankTableViewController", "热搜榜"},
    {"hotSearchTableViewController", "完结榜"},
}};

// Stands in for a rank list whose screen is not in the storyboard: an empty page that still shows
// its title in the strip.
class EmptyRankPage : public ui::ViewController, public kit::PagerTabStripChildItem {
public:
    explicit EmptyRankPage(std::string title) : title_(std::move(title)) {}

    void viewDidLoad() override {
        view()->setBackgroundColor(ThemeColor::colorNamed(std::nullopt, "comicCellBG"));
    }
    std::string titleForPagerTabStripViewController(kit::PagerTabStripViewController&) override {
        return title_;
    }

private:
    std::string title_;
};

ui::TextAttributes navigationTitleAttributes() {
    ui::TextAttributes attributes;
    attributes.foregroundColor = gfx::Color::white();
    // "ZhunYuan" may not be installed; the platform's default font then takes its place.
    attributes.font = gfx::Font::named("ZhunYuan", 18).value_or(gfx::Font::systemFont(18));
    return attributes;
}

// The selected segment is filled with the strip's white; its title shows the bar's colour through
// it, as a knocked-out title would.
void showBarColorInSelectedSegment(ui::SegmentedControl& strip) {
    ui::TextAttributes selected = strip.titleTextAttributes(ui::ControlStateSelected);
    selected.foregroundColor = ThemeColor::colorNamed(std::nullopt, "Title");
    strip.setTitleTextAttributes(selected, ui::ControlStateSelected);
}

}  // namespace

void MainViewController::viewDidLoad() {
    isProgressiveIndicator = true;
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setBarTintColor(ThemeColor::colorNamed(std::nullopt, "Title"));
        nav->navigationBar().setTitleTextAttributes(navigationTitleAttributes());
    }
    showBarColorInSelectedSegment(segmentedControl());
    auto self = std::static_pointer_cast<MainViewController>(sharedFromThis());
    std::weak_ptr<MainViewController> weak = self;
    ns::NotificationCenter::defaultCenter().addObserverForName(
        ThemeColor::kThemeChangedNotification, ns::NotificationCenter::Queue::Main,
        [weak](const ns::Notification&) {
            auto pager = weak.lock();
            ui::NavigationController* nav = pager ? pager->navigationController() : nullptr;
            if (nav) {
                nav->navigationBar().setBarTintColor(ThemeColor::colorNamed(std::nullopt, "Title"));
            }
            if (pager) {
                showBarColorInSelectedSegment(pager->segmentedControl());
            }
        },
        self);
}

std::vector<ui::ViewControllerPtr> MainViewController::childViewControllersForPagerTabStripViewController(
    kit::PagerTabStripViewController&) {
    std::vector<ui::ViewControllerPtr> pages;
    for (const RankPage& page : kRankPages) {
        ui::ViewControllerPtr screen = mainStoryboard().instantiate(page.identifier);
        pages.push_back(screen ? screen : std::make_shared<EmptyRankPage>(page.title));
    }
    return pages;
}
