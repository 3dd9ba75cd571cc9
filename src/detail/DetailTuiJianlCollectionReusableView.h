#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

// The header of the recommendations ("DetailCollectionHeaderView"): a bar in the theme's colour,
// which follows theme changes for as long as the view lives, and the title "更多推荐".
class DetailTuiJianlCollectionReusableView : public ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "DetailCollectionHeaderView";

    // Made through make(), which starts the theme observation.
    explicit DetailTuiJianlCollectionReusableView(const gfx::Rect& frame);
    static std::shared_ptr<DetailTuiJianlCollectionReusableView> make(const gfx::Rect& frame);

    ui::Label& lineLabel() { return *m_lineLabel; }
    ui::Label& tuijianLabel() { return *m_tuijianLabel; }

private:
    ui::LabelPtr m_lineLabel;
    ui::LabelPtr m_tuijianLabel;
};
