/*
 * Builds a grid cell with a tinted background image and two labels near its bottom edge, and lays
 * them out again on each pass.
 */
#include "discovery/CateListCollectionViewCell.h"

#include "core/ImageSet.h"
#include "core/ThemeColor.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

CateListCollectionViewCell::CateListCollectionViewCell(const gfx::Rect& frame)
    : ui::CollectionViewCell(frame) {
    // The local shared_ptrs end with the constructor, so the raw members stay valid only as long
    // as contentView keeps these subviews.
    auto background = std::make_shared<ui::ImageView>();
    contentView().addSubview(background);
    cateBgImage = background.get();
    auto category = std::make_shared<ui::Label>();
    contentView().addSubview(category);
    cateName = category.get();
    auto book = std::make_shared<ui::Label>();
    contentView().addSubview(book);
    bookName = book.get();
}

void CateListCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    // Tinting on every layout pass picks up the current theme colour the next time the cell is
    // laid out.
    cateBgImage->setImage(
        ImageSet::colorizeImage(gfx::Image::named("cate_bg"), ThemeColor::at("comicCellBG")));
    const gfx::Rect b = contentView().bounds();
    cateBgImage->setFrame(b);
    // In a 100 by 120 cell the name sits at y 80 and the book at y 100, each 92 wide and 18 high,
    // 4 points in from both sides.
    cateName->setFrame({{4, b.size.height - 40}, {b.size.width - 8, 18}});
    bookName->setFrame({{4, b.size.height - 20}, {b.size.width - 8, 18}});
}
