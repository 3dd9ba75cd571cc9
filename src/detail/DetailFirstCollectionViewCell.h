#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "detail/DetailFirstFuncActionDelegate.h"
#include "detail/DetailRecordSlots.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The head cell ("detailFirst"): cover, name, author, status, category and the buttons read, cache
// or update, catalogue and share. Each source's screen gives its record through its own setter and
// names its kind in `detailType` (0 SouGou, 1 YiSou, 2 ZhuiShu, 3 LeiDian); a button does nothing
// until the record of that kind is set.
//
// The cell styles itself when it draws: the cover's rounded corners, 13-point titles on the 568 and
// 480 point high screens, the name in the theme's colour and the theme style on the four buttons.
// The cache button's state style (grey while the book is being fetched) is the screen's; the cell
// keeps it through its own drawing.
class DetailFirstCollectionViewCell : public ui::CollectionViewCell, public DetailRecordSlots {
public:
    static constexpr const char* kReuseIdentifier = "detailFirst";

    explicit DetailFirstCollectionViewCell(const gfx::Rect& frame = {});

    void setDetailType(std::int32_t type) { m_detailType = type; }
    std::int32_t detailType() const { return m_detailType; }
    void setDelegate(std::weak_ptr<DetailFirstFuncActionDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // The cache button's title and whether it wears the grey busy style (else the theme style).
    void setCacheButtonState(const std::string& title, bool busy);
    bool cacheButtonBusy() const { return m_cacheBusy; }

    ui::ImageView& bookCoverImageView() { return *m_cover; }
    ui::Label& booksName() { return *m_name; }
    ui::Label& booksAuthor() { return *m_author; }
    ui::Label& booksStatus() { return *m_status; }
    ui::Label& booksCategory() { return *m_category; }
    ui::Button& btnReadBook() { return *m_read; }
    ui::Button& btnHuanCunload() { return *m_cache; }
    ui::Button& btnMuluButton() { return *m_catalogue; }
    ui::Button& btnShareButton() { return *m_share; }

    void readBookActionClick(ui::Control& sender);
    void shareBtnActionClick(ui::Control& sender);
    void muluBtnActionClick(ui::Control& sender);
    void downLoadBtnActionClick(ui::Control& sender);

    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

    // The storyboard's title size of the four buttons.
    static constexpr double kButtonTitleSize = 15;
    // Their title size on the small screens.
    static constexpr double kSmallScreenTitleSize = 13;

protected:
    void showRecord(const DetailRecordText* text) override;

private:
    void sendAction(DetailFirstFuncActionDelegate::Action action);
    void applyStyle();

    std::int32_t m_detailType = 0;
    std::weak_ptr<DetailFirstFuncActionDelegate> m_delegate;
    bool m_cacheBusy = false;
    // What the styling last applied was made from, so drawing again with nothing changed leaves the
    // views as they are (and asks for no further frame).
    std::string m_appliedStyle;

    ui::ImageViewPtr m_cover;
    ui::LabelPtr m_name;
    ui::LabelPtr m_author;
    ui::LabelPtr m_status;
    ui::LabelPtr m_category;
    ui::ButtonPtr m_read;
    ui::ButtonPtr m_cache;
    ui::ButtonPtr m_catalogue;
    ui::ButtonPtr m_share;
};
