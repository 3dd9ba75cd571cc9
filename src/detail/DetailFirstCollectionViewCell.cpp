/*
 * Builds the head cell's cover, four labels and four buttons, fills the labels from a record's
 * text, and turns each button tap into one delegate call that carries the cover image now showing.
 * sendAction drops a tap unless the record of the cell's own kind is set and the weakly held
 * delegate still exists and answers to the action. Styling waits for draw: a key built from the
 * two theme colours, the screen height and the busy flag decides whether applyStyle runs again.
 * setCacheButtonState styles the cache button at once and clears the key, so the next draw
 * restyles.
 */
#include "detail/DetailFirstCollectionViewCell.h"

#include <algorithm>
#include <iterator>

#include "core/ThemeColor.h"
#include "detail/DetailCellStyle.h"
#include "platform/foundation/Format.h"
#include "platform/kit/ButtonStyle.h"
#include "platform/ui/Screen.h"

using detail_cell_style::cellFont;
using detail_cell_style::colourKey;
using detail_cell_style::loadCover;
using detail_cell_style::makeLabel;

namespace {

// UIKit's system grey, which the busy style paints the cache button in.
gfx::Color systemGray() {
    return gfx::Color::rgb255(142, 142, 147);
}

// All four buttons start with the same custom type and the 15-point title font; applyStyle may
// later shrink three of them.
ui::ButtonPtr makeButton(const std::string& title) {
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    button->setTitle(title);
    button->titleLabel().setFont(cellFont(DetailFirstCollectionViewCell::kButtonTitleSize));
    return button;
}

// The theme colours are looked up on each call, so a restyle after a theme change picks up the new
// colours.
void themeStyle(ui::Button& button) {
    kit::customStyle(button, ThemeColor::at("Title"), ThemeColor::at("TitleHighlighted"),
                     ThemeColor::at("TitleHighlighted"), gfx::Color::white());
}

void busyStyle(ui::Button& button) {
    kit::customStyle(button, systemGray(), systemGray(), systemGray(), gfx::Color::white());
}

}  // namespace

// The cover starts on the placeholder image, so sendAction has an image to pass even before a
// record's cover has loaded.
DetailFirstCollectionViewCell::DetailFirstCollectionViewCell(const gfx::Rect& frame)
    : CollectionViewCell(frame) {
    m_cover = std::make_shared<ui::ImageView>();
    m_cover->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_cover->setImage(detailCoverPlaceholder());
    m_name = makeLabel(18);
    m_author = makeLabel(14);
    m_status = makeLabel(14);
    m_category = makeLabel(14);
    // Only these three labels turn grey; the name's colour comes from the theme in applyStyle.
    for (auto* label : {m_author.get(), m_status.get(), m_category.get()}) {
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
    // The actions capture the cell by raw pointer; the buttons are held as subviews of this cell's
    // content view.
    m_read->addAction([this](ui::Control& sender) { readBookActionClick(sender); },
                      ui::ControlEventTouchUpInside);
    m_share->addAction([this](ui::Control& sender) { shareBtnActionClick(sender); },
                       ui::ControlEventTouchUpInside);
    m_catalogue->addAction([this](ui::Control& sender) { muluBtnActionClick(sender); },
                           ui::ControlEventTouchUpInside);
    m_cache->addAction([this](ui::Control& sender) { downLoadBtnActionClick(sender); },
                       ui::ControlEventTouchUpInside);
}

// A null text clears every field, and loadCover is then given an empty address.
void DetailFirstCollectionViewCell::showRecord(const DetailRecordText* text) {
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
    // Clearing the key means the next draw runs applyStyle again, even when the new key matches
    // the old one.
    m_appliedStyle.clear();
}

void DetailFirstCollectionViewCell::sendAction(DetailFirstFuncActionDelegate::Action action) {
    // The record of the cell's own kind must be there; another kind's does not count.
    const bool recordSet[] = {bookInfo() != nullptr, yiSouBookInfo() != nullptr, zhuiShuBookInfo() != nullptr,
                              leiDianBookInfo() != nullptr};
    // The array follows the detailType numbering 0 to 3. For example, type 2 with only the SouGou
    // record set reads false at index 2, so the tap is dropped. A negative type or one of 4 or
    // more is also dropped and never indexes the array.
    if (m_detailType < 0 || m_detailType >= static_cast<std::int32_t>(std::size(recordSet)) ||
        !recordSet[m_detailType]) {
        return;
    }
    // lock yields null once the screen is gone, and the tap is then dropped.
    auto delegate = m_delegate.lock();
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
    m_cover->setFrame({12, 12, 96, 128});
    double textX = 124;
    // On a 375-point-wide cell the text column starts at 124 and is 375 - 124 - 12 = 239 points
    // wide.
    double textW = std::max(0.0, w - textX - 12);
    m_name->setFrame({textX, 14, textW, 24});
    m_author->setFrame({textX, 50, textW, 20});
    m_status->setFrame({textX, 78, textW, 20});
    m_category->setFrame({textX, 106, textW, 20});
    // The four buttons share a row under the cover.
    double gap = 8;
    // On a 375-point cell each button is (375 - 24 - 24) / 4 = 81.75 points wide. They start at x
    // 12, 101.75, 191.5 and 281.25, and the last ends at 363, which leaves a 12-point right
    // margin. Widths under 48 points clamp to 0.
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
    // Only the 568 and 480 point tall screens shrink the titles, and only on the cache, catalogue
    // and share buttons; the read button keeps 15 points.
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
    // Example: with unchanged theme colours, a 667-point screen and no busy state, the key equals
    // the last one, so drawing returns without touching the views. Setting the cache button busy
    // appends "busy", which changes the key and restyles.
    std::string key = colourKey(ThemeColor::at("Title")) + colourKey(ThemeColor::at("TitleHighlighted")) +
                      std::to_string(ui::Screen::main().bounds().height()) + (m_cacheBusy ? "busy" : "");
    if (key == m_appliedStyle) {
        return;
    }
    m_appliedStyle = key;
    applyStyle();
}
