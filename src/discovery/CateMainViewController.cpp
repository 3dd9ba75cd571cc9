/*
 * Themes the pager strip and builds its tabs in a fixed order: the ZhuiShu index, then the LeiDian
 * grid, then the YiSou grid.
 */
#include "discovery/CateMainViewController.h"

#include "core/MainStoryboard.h"
#include "discovery/CateCollectionViewController.h"
#include "discovery/DiscoveryStyle.h"
#include "discovery/ZhuiShuCateCollectionViewController.h"

void CateMainViewController::viewDidLoad() {
    discovery_style::themePagerStrip(*this);
}

std::vector<ui::ViewControllerPtr> CateMainViewController::childViewControllersForPagerTabStripViewController(
    kit::PagerTabStripViewController&) {
    std::vector<ui::ViewControllerPtr> pages;
    pages.push_back(mainStoryboard().instantiate(ZhuiShuCateCollectionViewController::kSceneIdentifier));
    // Each grid gets its source before it is shown, so its viewDidLoad reads the right names and
    // metrics.
    for (bool leiDian : {true, false}) {
        auto grid = std::dynamic_pointer_cast<CateCollectionViewController>(
            mainStoryboard().instantiate(CateCollectionViewController::kSceneIdentifier));
        if (grid) {
            grid->setIsLeiDianSource(leiDian);
        }
        pages.push_back(grid);
    }
    // A scene that fails to instantiate or cast leaves a null, and erasing the nulls drops that
    // tab instead of handing it to the pager.
    std::erase(pages, nullptr);
    return pages;
}
