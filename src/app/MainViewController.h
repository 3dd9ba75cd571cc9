#pragma once

#include <vector>

#include "platform/kit/PagerTabStripViewController.h"

// The rank pager: a segmented pager tab strip in the navigation bar over the four rank lists
// ("manRankTableViewController", "woManRanlTableViewController", "rankTableViewController",
// "hotSearchTableViewController"), made anew from the main storyboard each time the pager asks for
// its pages. A rank list whose scene is not registered is shown as an empty page under its title.
// The navigation bar takes the theme's "Title" colour and follows every change of theme.
class MainViewController : public kit::PagerTabStripViewController, public kit::PagerTabStripDataSource {
public:
    void viewDidLoad() override;

    std::vector<ui::ViewControllerPtr> childViewControllersForPagerTabStripViewController(
        kit::PagerTabStripViewController& pager) override;
};
