#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class Label;
}

// Section header of the source-5 index ("zhuishuCateHeader"): the section's title in grey.
class ZhuiShuCateHeaderCollectionReusableView : public ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "zhuishuCateHeader";
    explicit ZhuiShuCateHeaderCollectionReusableView(const gfx::Rect& frame);
    std::shared_ptr<ui::Label> cateTitleLabel;
};
