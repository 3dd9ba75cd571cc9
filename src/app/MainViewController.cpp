/*
 * Supplies the rank pager's pages, one per entry of kRankPages in that order, each instantiated
 * from the main storyboard every time the pager asks. A scene the storyboard does not produce is
 * replaced by an EmptyRankPage that carries the table's title, so the strip always shows four
 * pages. viewDidLoad only applies the discovery styling to the strip.
 */
#include "app/MainViewController.h"

#include <array>
#include <string>

#include "app/StoryboardScenes.h"
#include "core/ThemeColor.h"
#include "discovery/DiscoveryStyle.h"

namespace {

struct RankPage {
    const char* identifier;
    const char* title;
};

// The identifier and strip title of each page; their order here is the order of the pages in the
// strip.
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

    void viewDidLoad() override { view()->setBackgroundColor(ThemeColor::at("comicCellBG")); }
    std::string titleForPagerTabStripViewController(kit::PagerTabStripViewController&) override {
        return m_title;
    }

private:
    std::string m_title;
};

}  // namespace

void MainViewController::viewDidLoad() {
    discovery_style::themePagerStrip(*this);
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
