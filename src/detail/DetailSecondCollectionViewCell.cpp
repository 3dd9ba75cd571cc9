/*
 * Builds the summary cell's labels once in the constructor. It fills them whenever
 * DetailRecordSlots stores a record and lays them out from the cell's current bounds. Styling and
 * the tap recogniser are deferred to draw: the recogniser is attached on the first draw only.
 * Colours and fonts are reapplied only when either of the two theme colours changes, tracked
 * through a key made of both. A tap on the latest chapter's row reaches the delegate only when
 * some record is set and the delegate answers to the jump.
 */
#include "detail/DetailSecondCollectionViewCell.h"

#include <algorithm>

#include "core/ThemeColor.h"
#include "detail/DetailCellStyle.h"
#include "detail/SouGouDetailJumpChapterDelegate.h"
#include "platform/foundation/Format.h"
#include "platform/ui/TapGestureRecognizer.h"

using detail_cell_style::cellFont;
using detail_cell_style::colourKey;
using detail_cell_style::darkGray;
using detail_cell_style::makeLabel;

DetailSecondCollectionViewCell::DetailSecondCollectionViewCell(const gfx::Rect& frame)
    : CollectionViewCell(frame) {
    m_summary = makeLabel(13, 0);
    m_summary->setLineBreakMode(ui::LineBreakMode::TruncatingTail);
    m_middle = std::make_shared<ui::View>();
    m_updateName = makeLabel(14);
    m_updateTime = makeLabel(12);
    m_middle->addSubview(m_updateName);
    m_middle->addSubview(m_updateTime);
    contentView().addSubview(m_summary);
    contentView().addSubview(m_middle);
}

void DetailSecondCollectionViewCell::showRecord(const DetailRecordText* text) {
    // With no record all three labels are cleared, so a reused cell shows nothing of its previous
    // book.
    m_summary->setText(text ? text->desc : std::string());
    m_updateTime->setText(text ? ns::format("更新时间：%@", text->latestChapterTime) : std::string());
    m_updateName->setText(text ? ns::format("最新章节：%@", text->latestChapterName) : std::string());
}

void DetailSecondCollectionViewCell::jumpToFixedChapter() {
    // Without any record there is no chapter to open, so the tap is ignored.
    if (!hasAnyRecord()) {
        return;
    }
    auto delegate = m_delegate.lock();
    // The delegate is held weakly: a screen already gone, or one that does not handle the jump,
    // makes the tap do nothing.
    if (!delegate || !delegate->answersToJumpToFixedChapter()) {
        return;
    }
    delegate->jumpToFixedChapter();
}

void DetailSecondCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    double w = bounds().width();
    double h = bounds().height();
    // The summary takes what the screen reserved above the 60 points of the latest chapter's row.
    m_summary->setFrame({10, 5, std::max(0.0, w - 20), std::max(0.0, h - 60)});
    // The row sits 55 points above the bottom and is 50 points tall; for a height of 200 the
    // summary spans 5 to 145 and the row spans 145 to 195.
    m_middle->setFrame({0, std::max(0.0, h - 55), w, 50});
    m_updateName->setFrame({10, 4, std::max(0.0, w - 20), 22});
    m_updateTime->setFrame({10, 28, std::max(0.0, w - 20), 18});
}

void DetailSecondCollectionViewCell::draw(gfx::Context&, const gfx::Rect&) {
    if (!m_tapAttached) {
        // One recogniser for the cell's life: drawing again must not add a second one, or one tap
        // would ask for the chapter twice.
        m_tapAttached = true;
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        std::weak_ptr<ui::Responder> weak = weak_from_this();
        tap->addAction(
            [this, weak](ui::GestureRecognizer&) {
                // The recogniser may outlive the cell, so the weak pointer confirms the cell still
                // exists before this is used.
                if (weak.lock()) {
                    jumpToFixedChapter();
                }
            },
            weak_from_this());
        m_middle->addGestureRecognizer(tap);
        m_middle->setUserInteractionEnabled(true);
    }
    // Joining both theme colours into one key lets a change of either colour trigger a full
    // restyle, while unchanged draws return early.
    std::string key = colourKey(ThemeColor::at("comicCellBG")) + colourKey(ThemeColor::at("Title"));
    if (key == m_appliedStyle) {
        return;
    }
    m_appliedStyle = key;
    m_summary->setBackgroundColor(ThemeColor::at("comicCellBG"));
    m_summary->setTextColor(darkGray());
    m_summary->setFont(cellFont(13));
    m_updateTime->setTextColor(ThemeColor::at("Title"));
    m_updateName->setTextColor(ThemeColor::at("Title"));
    setBackgroundColor(gfx::Color::white());
    contentView().setBackgroundColor(gfx::Color::white());
}
