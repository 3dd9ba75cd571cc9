/*
 * Builds a two-line category cell: a centred name in the upper half and a smaller centred book
 * count below it. The count's colour is set from the theme's "Title" entry on every layout. From
 * the first layout on, it is also set on each theme change, through a single registration made per
 * cell.
 */
#include "discovery/ZhuiShuCateCollectionViewCell.h"

#include "core/ThemeColor.h"
#include "discovery/DiscoveryStyle.h"
#include "platform/ui/Label.h"

ZhuiShuCateCollectionViewCell::ZhuiShuCateCollectionViewCell(const gfx::Rect& frame)
    : ui::CollectionViewCell(frame) {
    auto name = std::make_shared<ui::Label>();
    name->setTextColor(gfx::Color::gray(0.2));
    name->setTextAlignment(ui::TextAlignment::Center);
    name->setFont(discovery_style::zhunYuan(14));
    contentView().addSubview(name);
    cateNameLabel = name.get();
    auto count = std::make_shared<ui::Label>();
    count->setTextAlignment(ui::TextAlignment::Center);
    count->setFont(discovery_style::zhunYuan(11));
    contentView().addSubview(count);
    cateBookNumLabel = count.get();
}

std::shared_ptr<ZhuiShuCateCollectionViewCell> ZhuiShuCateCollectionViewCell::make(const gfx::Rect& frame) {
    // A plain new is used because the constructor is private and std::make_shared cannot reach it.
    return std::shared_ptr<ZhuiShuCateCollectionViewCell>(new ZhuiShuCateCollectionViewCell(frame));
}

void ZhuiShuCateCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    // This is set on every pass, so a reused cell shows the current theme colour even before any
    // change notice arrives.
    cateBookNumLabel->setTextColor(ThemeColor::at("Title"));
    // m_following allows only one theme registration per cell, however often layout runs.
    if (!m_following) {
        // From its first drawing on, the count follows the theme.
        m_following = true;
        // sharedFromThis() needs the cell to be owned by a shared_ptr, which make() provides.
        ThemeColor::onThemeChange(std::static_pointer_cast<ZhuiShuCateCollectionViewCell>(sharedFromThis()),
                                  [](ZhuiShuCateCollectionViewCell& cell) {
                                      cell.cateBookNumLabel->setTextColor(ThemeColor::at("Title"));
                                  });
    }
    const gfx::Rect b = contentView().bounds();
    // For example, a content height of 60 puts the name at y 6 with height 26, ending at 32, and
    // the count at y 32 with height 22, ending at 54.
    cateNameLabel->setFrame({{0, 6}, {b.size.width, b.size.height / 2 - 4}});
    cateBookNumLabel->setFrame({{0, b.size.height / 2 + 2}, {b.size.width, b.size.height / 2 - 8}});
}
