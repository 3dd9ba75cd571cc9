/*
 * Gives the section header a single grey title label at a fixed frame: 20 in, 10 down, 200 wide
 * and 35 high.
 */
#include "discovery/ZhuiShuCateHeaderCollectionReusableView.h"

#include "platform/ui/Label.h"

ZhuiShuCateHeaderCollectionReusableView::ZhuiShuCateHeaderCollectionReusableView(const gfx::Rect& frame)
    : ui::CollectionReusableView(frame) {
    cateTitleLabel = std::make_shared<ui::Label>(gfx::Rect{{20, 10}, {200, 35}});
    cateTitleLabel->setTextColor(gfx::Color::gray(0.5));
    addSubview(cateTitleLabel);
}
