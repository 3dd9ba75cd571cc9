#pragma once

#include <memory>
#include <string>

#include "detail/DetailRecordSlots.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

class SouGouDetailJumpChapterDelegate;

// The summary cell ("detailSecond"): the summary, and under it the latest chapter's row, which
// asks the screen to open that chapter when tapped.
class DetailSecondCollectionViewCell : public ui::CollectionViewCell, public DetailRecordSlots {
public:
    static constexpr const char* kReuseIdentifier = "detailSecond";

    explicit DetailSecondCollectionViewCell(const gfx::Rect& frame = {});

    void setDelegate(std::weak_ptr<SouGouDetailJumpChapterDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    ui::Label& summaryLabel() { return *m_summary; }
    ui::Label& updateTimeLabel() { return *m_updateTime; }
    ui::Label& updateNameLabel() { return *m_updateName; }
    ui::View& middleView() { return *m_middle; }

    // The tap on the latest chapter's row.
    void jumpToFixedChapter();

    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

protected:
    void showRecord(const DetailRecordText* text) override;

private:
    std::weak_ptr<SouGouDetailJumpChapterDelegate> m_delegate;
    std::string m_appliedStyle;
    bool m_tapAttached = false;

    ui::LabelPtr m_summary;
    ui::ViewPtr m_middle;
    ui::LabelPtr m_updateName;
    ui::LabelPtr m_updateTime;
};
