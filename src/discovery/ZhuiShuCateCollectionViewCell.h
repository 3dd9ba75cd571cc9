#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class Label;
}

// Item of the source-5 index ("zhuishuCateCell"): the name over the number of books, which
// follows the theme's "Title" colour from the cell's first drawing on. Made through make(), as
// the theme observation holds the cell weakly.
class ZhuiShuCateCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "zhuishuCateCell";
    static std::shared_ptr<ZhuiShuCateCollectionViewCell> make(const gfx::Rect& frame);
    ui::Label* cateNameLabel = nullptr;
    ui::Label* cateBookNumLabel = nullptr;
    void layoutSubviews() override;

private:
    explicit ZhuiShuCateCollectionViewCell(const gfx::Rect& frame);
    bool m_following = false;
};
