#include "app/MainViewController.h"

#include <array>
#include <string>

#include "app/StoryboardScenes.h"
#include "core/ThemeColor.h"
#include "platform/ui/NavigationController.h"
#include "settings/SettingsStyle.h"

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
    explicit EmptyRankPage(std::string title) : m_title(std::move(title)) {}

    void viewDidLoad() override {
        view()->setBackgroundColor(ThemeColor::colorNamed(std::nullopt, "comicCellBG"));
    }
    std::string titleForPagerTabStripViewController(kit::PagerTabStripViewController&) override {
        return m_title;
    }

private:
    std::string m_title;
};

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
        nav->navigationBar().setTitleTextAttributes(settings_style::whiteTitle("ZhunYuan", 18));
    }
    auto self = std::static_pointer_cast<MainViewController>(sharedFromThis());
    ThemeColor::followTheme(self, [](MainViewController& pager) {
        if (ui::NavigationController* nav = pager.navigationController()) {
            nav->navigationBar().setBarTintColor(ThemeColor::colorNamed(std::nullopt, "Title"));
        }
        showBarColorInSelectedSegment(pager.segmentedControl());
    });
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
