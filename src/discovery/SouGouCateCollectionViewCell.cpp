/*
 * Builds the category cell's icon and name label once in the constructor and places them again on
 * each layout pass. The icon sits at the left, centred vertically. The label takes the rest of the
 * cell's width.
 */
#include "discovery/SouGouCateCollectionViewCell.h"

#include <algorithm>

#include "discovery/DiscoveryStyle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

SouGouCateCollectionViewCell::SouGouCateCollectionViewCell(const gfx::Rect& frame)
    : ui::CollectionViewCell(frame) {
    auto image = std::make_shared<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView().addSubview(image);
    cateImageView = image.get();
    auto name = std::make_shared<ui::Label>();
    name->setTextColor(gfx::Color::gray(0.33));
    contentView().addSubview(name);
    cateNameLabel = name.get();
}

void SouGouCateCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    cateNameLabel->setFont(discovery_style::zhunYuan(14));
    const gfx::Rect b = contentView().bounds();
    // The icon is square and leaves at least 4 above and below, up to a side of 32. For example, a
    // content height of 30 gives a side of 22, and a height of 60 is capped at 32.
    const double side = std::min(b.size.height - 8, 32.0);
    cateImageView->setFrame({{8, (b.size.height - side) / 2}, {side, side}});
    // The label starts 8 past the icon's right edge (8 + side + 8). Its width leaves 4 at the
    // right edge. The max keeps the width from going negative in very narrow cells.
    cateNameLabel->setFrame({{16 + side, 0}, {std::max(0.0, b.size.width - side - 20), b.size.height}});
}
