#pragma once

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A grid cell no grid uses: a background tinted with "comicCellBG", a category and a book name.
class CateListCollectionViewCell : public ui::CollectionViewCell {
public:
    explicit CateListCollectionViewCell(const gfx::Rect& frame);
    ui::Label* cateName = nullptr;
    ui::ImageView* cateBgImage = nullptr;
    ui::Label* bookName = nullptr;
    void layoutSubviews() override;
};
