#pragma once

#include <vector>

#include "platform/kit/PagerTabStripViewController.h"

// The category pager: the source-5 index and the grids of sources 6 and 4 as tabs of a segmented
// pager tab strip, the first screen of the "分类" tab.
class CateMainViewController : public kit::PagerTabStripViewController, public kit::PagerTabStripDataSource {
public:
    static constexpr const char* kSceneIdentifier = "cateMainViewController";
    void viewDidLoad() override;
    std::vector<ui::ViewControllerPtr> childViewControllersForPagerTabStripViewController(
        kit::PagerTabStripViewController& pager) override;
};
