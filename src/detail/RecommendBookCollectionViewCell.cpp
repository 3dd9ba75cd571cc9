/*
 * Shows one recommended book, a cover over a centred name, for any of the four record kinds. Each
 * setter wraps its record in a Recommendation, turns it into RecommendationText and passes it to
 * show. show sets the name and then either loads the cover or shows the placeholder.
 */
#include "detail/RecommendBookCollectionViewCell.h"

#include <algorithm>

#include "detail/DetailCellStyle.h"
#include "platform/kit/ImageLoader.h"

using detail_cell_style::cellFont;
using detail_cell_style::darkGray;
using detail_cell_style::loadCover;
using detail_cell_style::makeLabel;

RecommendBookCollectionViewCell::RecommendBookCollectionViewCell(const gfx::Rect& frame)
    : CollectionViewCell(frame) {
    m_cover = std::make_shared<ui::ImageView>();
    m_cover->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_cover->setClipsToBounds(true);
    m_name = makeLabel(10);
    m_name->setTextAlignment(ui::TextAlignment::Center);
    m_name->setTextColor(darkGray());
    contentView().addSubview(m_cover);
    contentView().addSubview(m_name);
}

void RecommendBookCollectionViewCell::show(const RecommendationText& text) {
    m_name->setText(text.name);
    if (text.loadsCover) {
        loadCover(*m_cover, text.coverUrl);
        return;
    }
    // Cancelling first keeps a cover load started for an earlier book in this reused cell from
    // replacing the placeholder.
    kit::ImageLoader::shared().cancel(*m_cover);
    m_cover->setImage(detailCoverPlaceholder());
}

void RecommendBookCollectionViewCell::setBookModel(std::shared_ptr<BookDetailModel> record) {
    show(recommendationText(Recommendation(std::move(record))));
}

void RecommendBookCollectionViewCell::setYiSouBookModel(std::shared_ptr<YiSouBookDetailModel> record) {
    show(recommendationText(Recommendation(std::move(record))));
}

void RecommendBookCollectionViewCell::setZhuiShuBookInfo(std::shared_ptr<ZhuiShuDetailModel> record) {
    show(recommendationText(Recommendation(std::move(record))));
}

void RecommendBookCollectionViewCell::setLeiDianBookDic(ns::Value dictionary) {
    // The dictionary is stored before it is moved into the Recommendation.
    m_leiDianBookDic = dictionary;
    show(recommendationText(Recommendation(std::move(dictionary))));
}

void RecommendBookCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    double w = bounds().width();
    double h = bounds().height();
    // The name takes the bottom 18 points. In an 80 by 120 cell the cover is 80 by 102 and the
    // name sits at y 104, 14 high. In a cell under 18 points high the cover is 0 high.
    double coverH = std::max(0.0, h - 18);
    m_cover->setFrame({0, 0, w, coverH});
    m_name->setFrame({0, coverH + 2, w, 14});
}

void RecommendBookCollectionViewCell::draw(gfx::Context&, const gfx::Rect&) {
    // The font is set on the first draw only.
    if (m_styled) {
        return;
    }
    m_styled = true;
    m_name->setFont(cellFont(10));
}
