/*
 * Builds the recommendations header: a thin bar at the left edge and a title, both sized from the
 * frame's height. make() registers a theme observer, so the bar recolours when the theme changes.
 * The title's colour and font are set only once, at construction.
 */
#include "detail/DetailTuiJianlCollectionReusableView.h"

#include <algorithm>

#include "core/ThemeColor.h"
#include "detail/DetailCellStyle.h"
#include "platform/ui/Screen.h"

using detail_cell_style::cellFont;
using detail_cell_style::darkGray;

DetailTuiJianlCollectionReusableView::DetailTuiJianlCollectionReusableView(const gfx::Rect& frame)
    : CollectionReusableView(frame) {
    double h = frame.height();
    // The bar is 5 points wide and inset 5 points at top and bottom; a frame shorter than 10
    // points gives it zero height.
    m_lineLabel = std::make_shared<ui::Label>(gfx::Rect{0, 5, 5, std::max(0.0, h - 10)});
    m_lineLabel->setBackgroundColor(ThemeColor::at("Title"));
    addSubview(m_lineLabel);
    m_tuijianLabel = std::make_shared<ui::Label>(
        gfx::Rect{10, 0, std::max(0.0, ui::Screen::main().bounds().width() - 20), h});
    m_tuijianLabel->setText("更多推荐");
    m_tuijianLabel->setFont(cellFont(14));
    m_tuijianLabel->setTextColor(darkGray());
    addSubview(m_tuijianLabel);
}

std::shared_ptr<DetailTuiJianlCollectionReusableView> DetailTuiJianlCollectionReusableView::make(
    const gfx::Rect& frame) {
    auto view = std::make_shared<DetailTuiJianlCollectionReusableView>(frame);
    ThemeColor::onThemeChange(view, [](DetailTuiJianlCollectionReusableView& header) {
        header.m_lineLabel->setBackgroundColor(ThemeColor::at("Title"));
    });
    return view;
}
