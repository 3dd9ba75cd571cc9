#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "detail/DetailRecords.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// What the head cell's four buttons ask of their screen, each with the cover the cell shows.
class DetailFirstFuncActionDelegate {
public:
    enum class Action { ReadBook, Share, DownLoad, LookMuLu };

    virtual ~DetailFirstFuncActionDelegate() = default;
    // Whether the screen takes the action's message; a screen that does not is never sent it.
    virtual bool answersTo(Action action) const = 0;
    virtual void readBookAction(const gfx::ImagePtr& cover) = 0;
    virtual void shareBtnAction(const gfx::ImagePtr& cover) = 0;
    virtual void downLoadBtnAction(const gfx::ImagePtr& cover) = 0;
    virtual void lookMuLuBtnAction(const gfx::ImagePtr& cover) = 0;
};

// What the summary cell's latest-chapter row asks of its screen.
class SouGouDetailJumpChapterDelegate {
public:
    virtual ~SouGouDetailJumpChapterDelegate() = default;
    virtual bool answersToJumpToFixedChapter() const = 0;
    virtual void jumpToFixedChapter() = 0;
};

// The placeholder every cover shows until its image arrives.
gfx::ImagePtr detailCoverPlaceholder();

// The four record kinds a head or summary cell may be given; each screen sets the one of its
// source, and the cell shows what the record set last says (nothing for none).
class DetailRecordSlots {
public:
    virtual ~DetailRecordSlots() = default;

    void setBookInfo(std::shared_ptr<BookDetailModel> record) { store(m_bookInfo, std::move(record)); }
    void setYiSouBookInfo(std::shared_ptr<YiSouBookDetailModel> record) {
        store(m_yiSouBookInfo, std::move(record));
    }
    void setZhuiShuBookInfo(std::shared_ptr<ZhuiShuDetailModel> record) {
        store(m_zhuiShuBookInfo, std::move(record));
    }
    void setLeiDianBookInfo(std::shared_ptr<LeiDianDetailModel> record) {
        store(m_leiDianBookInfo, std::move(record));
    }
    const std::shared_ptr<BookDetailModel>& bookInfo() const { return m_bookInfo; }
    const std::shared_ptr<YiSouBookDetailModel>& yiSouBookInfo() const { return m_yiSouBookInfo; }
    const std::shared_ptr<ZhuiShuDetailModel>& zhuiShuBookInfo() const { return m_zhuiShuBookInfo; }
    const std::shared_ptr<LeiDianDetailModel>& leiDianBookInfo() const { return m_leiDianBookInfo; }
    bool hasAnyRecord() const {
        return m_bookInfo || m_yiSouBookInfo || m_zhuiShuBookInfo || m_leiDianBookInfo;
    }

protected:
    virtual void showRecord(const DetailRecordText* text) = 0;

private:
    template <class Record>
    void store(std::shared_ptr<Record>& slot, std::shared_ptr<Record> record) {
        slot = std::move(record);
        if (!slot) {
            showRecord(nullptr);
            return;
        }
        DetailRecordText text = detailRecordText(*slot);
        showRecord(&text);
    }

    std::shared_ptr<BookDetailModel> m_bookInfo;
    std::shared_ptr<YiSouBookDetailModel> m_yiSouBookInfo;
    std::shared_ptr<ZhuiShuDetailModel> m_zhuiShuBookInfo;
    std::shared_ptr<LeiDianDetailModel> m_leiDianBookInfo;
};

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

// One recommended book ("recommendBookCell"): its cover and its name.
class RecommendBookCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "recommendBookCell";

    explicit RecommendBookCollectionViewCell(const gfx::Rect& frame = {});

    void setBookModel(std::shared_ptr<BookDetailModel> record);
    void setYiSouBookModel(std::shared_ptr<YiSouBookDetailModel> record);
    void setZhuiShuBookInfo(std::shared_ptr<ZhuiShuDetailModel> record);
    void setLeiDianBookDic(ns::Value dictionary);
    const std::optional<ns::Value>& leiDianBookDic() const { return m_leiDianBookDic; }

    ui::ImageView& recommendBookCover() { return *m_cover; }
    ui::Label& recommendBookName() { return *m_name; }

    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    void show(const RecommendationText& text);

    std::optional<ns::Value> m_leiDianBookDic;
    bool m_styled = false;
    ui::ImageViewPtr m_cover;
    ui::LabelPtr m_name;
};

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
