/*
 * Builds and styles the detail screen's collection cells: the head cell with cover, book text and
 * four action buttons, the summary cell with the description and the latest chapter's row, the
 * recommendation cell and the recommendations' header. The head and summary cells fill their
 * labels from a DetailRecordText, or clear them when it is null. Both forward taps to a weakly
 * held delegate, and the head cell hands it the cover as it shows now. Styling runs in draw and is
 * skipped while a key built from the theme colours matches the last one applied.
 * setCacheButtonState clears that key, so the next draw styles the cell again.
 */
#include "detail/DetailCells.h"

#include <algorithm>

#include "core/ThemeColor.h"
#include "platform/foundation/Format.h"
#include "platform/kit/ButtonStyle.h"
#include "platform/kit/ImageLoader.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

constexpr const char* kCellFont = "FZZhunYuan-M02S";

gfx::Font cellFont(double size) {
    return gfx::Font::named(kCellFont, size).value_or(gfx::Font::systemFont(size));
}

// UIKit's system grey, which the busy style paints the cache button in.
gfx::Color systemGray() {
    return gfx::Color::rgb255(142, 142, 147);
}

gfx::Color darkGray() {
    return gfx::Color::gray(1.0 / 3.0);
}

ui::LabelPtr makeLabel(double size, int lines = 1) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(cellFont(size));
    label->setNumberOfLines(lines);
    return label;
}

// Custom-type buttons with their titles in the cell font at kButtonTitleSize; applyStyle may
// shrink three of them on short screens.
ui::ButtonPtr makeButton(const std::string& title) {
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    button->setTitle(title);
    button->titleLabel().setFont(cellFont(DetailFirstCollectionViewCell::kButtonTitleSize));
    return button;
}

// Paints with the theme's Title and TitleHighlighted colours and white. busyStyle below puts the
// system grey in all three colour slots, so a busy button looks the same in every state.
void themeStyle(ui::Button& button) {
    kit::customStyle(button, ThemeColor::at("Title"), ThemeColor::at("TitleHighlighted"),
                     ThemeColor::at("TitleHighlighted"), gfx::Color::white());
}

void busyStyle(ui::Button& button) {
    kit::customStyle(button, systemGray(), systemGray(), systemGray(), gfx::Color::white());
}

// A text to compare the styling inputs of one draw with those of the last.
std::string colourKey(const gfx::Color& c) {
    return ns::format("%f,%f,%f,%f;", c.red, c.green, c.blue, c.alpha);
}

// Fills the cover from its address with the placeholder first; a reused cell that is asked for
// another book drops the answer of the earlier one.
void loadCover(ui::ImageView& view, const std::string& url) {
    kit::ImageLoader::shared().setImage(view, url, detailCoverPlaceholder());
}

}  // namespace

gfx::ImagePtr detailCoverPlaceholder() {
    static const gfx::ImagePtr placeholder = gfx::Image::named("book_Cover");
    return placeholder;
}

// ---------------------------------------------------------------------------------------------
// Head cell

DetailFirstCollectionViewCell::DetailFirstCollectionViewCell(const gfx::Rect& frame)
    : CollectionViewCell(frame) {
    m_cover = std::make_shared<ui::ImageView>();
    m_cover->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Starts with the placeholder, so the cover shows something before showRecord is called.
    m_cover->setImage(detailCoverPlaceholder());
    m_name = makeLabel(18);
    m_author = makeLabel(14);
    m_status = makeLabel(14);
    m_category = makeLabel(14);
    for (auto* label : {m_author.get(), m_status.get(), m_category.get()}) {
        // The three secondary labels share a 0.4 grey; the name's colour is set from the theme in
        // applyStyle.
        label->setTextColor(gfx::Color::gray(0.4));
    }
    m_read = makeButton("开始阅读");
    m_cache = makeButton("缓存全本");
    m_catalogue = makeButton("查看目录");
    m_share = makeButton("分享");
    View& content = contentView();
    content.addSubview(m_cover);
    for (auto& label : {m_name, m_author, m_status, m_category}) {
        content.addSubview(label);
    }
    for (auto& button : {m_read, m_cache, m_catalogue, m_share}) {
        content.addSubview(button);
    }
    // Every button goes through sendAction, which checks for a record and a willing delegate
    // before anything reaches the screen.
    m_read->addAction([this](ui::Control& sender) { readBookActionClick(sender); },
                      ui::ControlEventTouchUpInside);
    m_share->addAction([this](ui::Control& sender) { shareBtnActionClick(sender); },
                       ui::ControlEventTouchUpInside);
    m_catalogue->addAction([this](ui::Control& sender) { muluBtnActionClick(sender); },
                           ui::ControlEventTouchUpInside);
    m_cache->addAction([this](ui::Control& sender) { downLoadBtnActionClick(sender); },
                       ui::ControlEventTouchUpInside);
}

void DetailFirstCollectionViewCell::showRecord(const DetailRecordText* text) {
    // A null text gives loadCover an empty address.
    loadCover(*m_cover, text ? text->coverUrl : std::string());
    m_name->setText(text ? text->name : std::string());
    // Before the detail has arrived the prefixed labels stay empty rather than show a prefix alone.
    m_author->setText(text ? ns::format("作者：%@", text->author) : std::string());
    m_status->setText(text ? ns::format("状态：%@", text->status) : std::string());
    m_category->setText(text ? ns::format("类型：%@", text->category) : std::string());
}

void DetailFirstCollectionViewCell::setCacheButtonState(const std::string& title, bool busy) {
    m_cache->setTitle(title);
    m_cacheBusy = busy;
    if (busy) {
        busyStyle(*m_cache);
    } else {
        themeStyle(*m_cache);
    }
    // Clearing the key forces the next draw through applyStyle, which keeps the busy style over
    // the theme style.
    m_appliedStyle.clear();
}

void DetailFirstCollectionViewCell::sendAction(DetailFirstFuncActionDelegate::Action action) {
    // The record of the cell's own kind must be there; another kind's does not count.
    const bool recordSet[] = {bookInfo() != nullptr, yiSouBookInfo() != nullptr, zhuiShuBookInfo() != nullptr,
                              leiDianBookInfo() != nullptr};
    if (m_detailType < 0 || m_detailType >= static_cast<std::int32_t>(std::size(recordSet)) ||
        !recordSet[m_detailType]) {
        return;
    }
    auto delegate = m_delegate.lock();
    // A delegate may take only some actions; an action it does not answer to is dropped.
    if (!delegate || !delegate->answersTo(action)) {
        return;
    }
    // The cover as it shows now: the loaded one, or the placeholder while it loads.
    gfx::ImagePtr cover = m_cover->image();
    using Action = DetailFirstFuncActionDelegate::Action;
    switch (action) {
        case Action::ReadBook:
            delegate->readBookAction(cover);
            break;
        case Action::Share:
            delegate->shareBtnAction(cover);
            break;
        case Action::DownLoad:
            delegate->downLoadBtnAction(cover);
            break;
        case Action::LookMuLu:
            delegate->lookMuLuBtnAction(cover);
            break;
    }
}

void DetailFirstCollectionViewCell::readBookActionClick(ui::Control&) {
    sendAction(DetailFirstFuncActionDelegate::Action::ReadBook);
}

void DetailFirstCollectionViewCell::shareBtnActionClick(ui::Control&) {
    sendAction(DetailFirstFuncActionDelegate::Action::Share);
}

void DetailFirstCollectionViewCell::muluBtnActionClick(ui::Control&) {
    sendAction(DetailFirstFuncActionDelegate::Action::LookMuLu);
}

void DetailFirstCollectionViewCell::downLoadBtnActionClick(ui::Control&) {
    sendAction(DetailFirstFuncActionDelegate::Action::DownLoad);
}

void DetailFirstCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    double w = bounds().width();
    // The cover is 96 by 128 points with a 12-point inset; the text column starts at 124, 16
    // points right of the cover.
    m_cover->setFrame({12, 12, 96, 128});
    double textX = 124;
    double textW = std::max(0.0, w - textX - 12);
    m_name->setFrame({textX, 14, textW, 24});
    m_author->setFrame({textX, 50, textW, 20});
    m_status->setFrame({textX, 78, textW, 20});
    m_category->setFrame({textX, 106, textW, 20});
    // The four buttons share a row under the cover.
    double gap = 8;
    // Four buttons across with 12-point margins and three 8-point gaps: on a 320-point-wide cell
    // each is (320 − 24 − 24) / 4 = 68 points, clamped to 0 on very narrow cells.
    double buttonW = std::max(0.0, (w - 24 - 3 * gap) / 4);
    double y = 164;
    double x = 12;
    for (auto* button : {m_read.get(), m_cache.get(), m_catalogue.get(), m_share.get()}) {
        button->setFrame({x, y, buttonW, 36});
        x += buttonW + gap;
    }
}

void DetailFirstCollectionViewCell::applyStyle() {
    m_cover->setClipsToBounds(true);
    m_cover->layer().setCornerRadius(2);
    double screenHeight = ui::Screen::main().bounds().height();
    // On screens 568 or 480 points tall the three buttons other than the read button get the
    // smaller title size.
    if (screenHeight == 568 || screenHeight == 480) {
        for (auto* button : {m_cache.get(), m_catalogue.get(), m_share.get()}) {
            button->titleLabel().setFont(cellFont(kSmallScreenTitleSize));
        }
    }
    m_name->setTextColor(ThemeColor::at("Title"));
    for (auto* button : {m_cache.get(), m_catalogue.get(), m_share.get(), m_read.get()}) {
        themeStyle(*button);
    }
    // The busy style is the screen's word on the cache button: it outlives the theme style.
    if (m_cacheBusy) {
        busyStyle(*m_cache);
    }
    setBackgroundColor(gfx::Color::white());
    contentView().setBackgroundColor(gfx::Color::white());
}

void DetailFirstCollectionViewCell::draw(gfx::Context&, const gfx::Rect&) {
    // The key joins the two theme colours, the screen height and the busy flag; a change in any of
    // them restyles the cell, and an unchanged key skips the work.
    std::string key = colourKey(ThemeColor::at("Title")) + colourKey(ThemeColor::at("TitleHighlighted")) +
                      std::to_string(ui::Screen::main().bounds().height()) + (m_cacheBusy ? "busy" : "");
    if (key == m_appliedStyle) {
        return;
    }
    m_appliedStyle = key;
    applyStyle();
}

// ---------------------------------------------------------------------------------------------
// Summary cell

DetailSecondCollectionViewCell::DetailSecondCollectionViewCell(const gfx::Rect& frame)
    : CollectionViewCell(frame) {
    // Zero lines lets the summary wrap as far as its frame allows, and longer text is cut at the
    // tail.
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
    m_summary->setText(text ? text->desc : std::string());
    // With no record both latest-chapter labels stay empty and show no prefix.
    m_updateTime->setText(text ? ns::format("更新时间：%@", text->latestChapterTime) : std::string());
    m_updateName->setText(text ? ns::format("最新章节：%@", text->latestChapterName) : std::string());
}

void DetailSecondCollectionViewCell::jumpToFixedChapter() {
    // With no record of any kind the tap does nothing; the delegate opens the catalogue's last
    // chapter.
    if (!hasAnyRecord()) {
        return;
    }
    auto delegate = m_delegate.lock();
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
    // In a 200-point-tall cell the summary gets 140 points and the latest chapter's row starts at
    // 145 and is 50 points tall.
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
                // The handler calls jumpToFixedChapter only while the cell is still alive.
                if (weak.lock()) {
                    jumpToFixedChapter();
                }
            },
            weak_from_this());
        m_middle->addGestureRecognizer(tap);
        m_middle->setUserInteractionEnabled(true);
    }
    // The summary cell's key holds only its two theme colours, so a theme change restyles it on
    // the next draw.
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

// ---------------------------------------------------------------------------------------------
// Recommendation cell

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
    // With no cover to load, any pending load is cancelled, so an earlier book's answer cannot
    // replace the placeholder on a reused cell.
    kit::ImageLoader::shared().cancel(*m_cover);
    m_cover->setImage(detailCoverPlaceholder());
}

void RecommendBookCollectionViewCell::setBookModel(std::shared_ptr<BookDetailModel> record) {
    // Each setter wraps its record in a Recommendation and shows the text made from it.
    show(recommendationText(Recommendation(std::move(record))));
}

void RecommendBookCollectionViewCell::setYiSouBookModel(std::shared_ptr<YiSouBookDetailModel> record) {
    show(recommendationText(Recommendation(std::move(record))));
}

void RecommendBookCollectionViewCell::setZhuiShuBookInfo(std::shared_ptr<ZhuiShuDetailModel> record) {
    show(recommendationText(Recommendation(std::move(record))));
}

void RecommendBookCollectionViewCell::setLeiDianBookDic(ns::Value dictionary) {
    // The LeiDian dictionary is also kept in the cell, unlike the other record kinds.
    m_leiDianBookDic = dictionary;
    show(recommendationText(Recommendation(std::move(dictionary))));
}

void RecommendBookCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    double w = bounds().width();
    double h = bounds().height();
    // Leaves 18 points for the name: a 14-point label starting 2 points below the cover.
    double coverH = std::max(0.0, h - 18);
    m_cover->setFrame({0, 0, w, coverH});
    m_name->setFrame({0, coverH + 2, w, 14});
}

void RecommendBookCollectionViewCell::draw(gfx::Context&, const gfx::Rect&) {
    // The font is set once in a cell's life; later draws return here at once.
    if (m_styled) {
        return;
    }
    m_styled = true;
    m_name->setFont(cellFont(10));
}

// ---------------------------------------------------------------------------------------------
// Header of the recommendations

DetailTuiJianlCollectionReusableView::DetailTuiJianlCollectionReusableView(const gfx::Rect& frame)
    : CollectionReusableView(frame) {
    double h = frame.height();
    // A 5-point-wide bar inset 5 points at top and bottom; the title's width comes from the screen
    // width minus 20, not from the frame.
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
    // On a theme change only the bar's colour follows; the title keeps its grey.
    ThemeColor::onThemeChange(view, [](DetailTuiJianlCollectionReusableView& header) {
        header.m_lineLabel->setBackgroundColor(ThemeColor::at("Title"));
    });
    return view;
}
