#pragma once

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// Item of the fixed-name grids ("SouGouCateCell"): an icon over the name. The two views are the
// cell's own subviews, made with it.
class SouGouCateCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SouGouCateCell";
    explicit SouGouCateCollectionViewCell(const gfx::Rect& frame);
    ui::ImageView* cateImageView = nullptr;
    ui::Label* cateNameLabel = nullptr;
    void layoutSubviews() override;
};
