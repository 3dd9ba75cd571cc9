/*
 * Declares the recommendation cell, with one setter per source's record kind that all end in one
 * private show, plus accessors to its cover and name views.
 */
#pragma once

#include <memory>
#include <optional>

#include "detail/DetailRecords.h"
#include "platform/foundation/Value.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// One recommended book ("recommendBookCell"): its cover and its name.
class RecommendBookCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "recommendBookCell";

    explicit RecommendBookCollectionViewCell(const gfx::Rect& frame = {});

    void setBookModel(std::shared_ptr<BookDetailModel> record);
    void setYiSouBookModel(std::shared_ptr<YiSouBookDetailModel> record);
    void setZhuiShuBookInfo(std::shared_ptr<ZhuiShuDetailModel> record);
    void setLeiDianBookDic(ns::Value dictionary);
    // Empty until setLeiDianBookDic is called; the other setters leave it as it was.
    const std::optional<ns::Value>& leiDianBookDic() const { return m_leiDianBookDic; }

    // Both views are made in the constructor, so these references always point at a view.
    ui::ImageView& recommendBookCover() { return *m_cover; }
    ui::Label& recommendBookName() { return *m_name; }

    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    void show(const RecommendationText& text);

    std::optional<ns::Value> m_leiDianBookDic;
    // Guards draw so the font is applied once per cell.
    bool m_styled = false;
    ui::ImageViewPtr m_cover;
    ui::LabelPtr m_name;
};
