/*
 * Builds the book row used in the discovery lists: a cover on the left, then name, author, a
 * two-line summary and type to its right, a hot mark at the top right and the service at the
 * bottom right. Cells come from dequeue, which falls back to make. make runs awakeFromNib itself
 * and ties the type label's colour to theme changes, so the colour awakeFromNib sets is renewed
 * when the theme switches.
 */
#include "discovery/BookInfoTableViewCell.h"

#include <algorithm>

#include "core/ThemeColor.h"
#include "discovery/DiscoveryStyle.h"
#include "platform/gfx/Font.h"

namespace {

// Every label gets the zhunYuan font at the given size and is added to parent before it is
// returned.
std::shared_ptr<ui::Label> addLabel(ui::View& parent, double size, const gfx::Color& color, int lines = 1) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(discovery_style::zhunYuan(size));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    parent.addSubview(label);
    return label;
}

}  // namespace

BookInfoTableViewCell::BookInfoTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    ui::View& content = contentView();
    auto cover = std::make_shared<ui::ImageView>();
    cover->setContentMode(ui::ContentMode::ScaleAspectFill);
    content.addSubview(cover);
    bookCover = cover.get();
    bookNameLable = addLabel(content, 15, gfx::Color::gray(0.15)).get();
    bookauthorLable = addLabel(content, 12, gfx::Color::gray(0.45)).get();
    bookSummayLable = addLabel(content, 12, gfx::Color::gray(0.55), 2).get();
    bookTypeLable = addLabel(content, 11, gfx::Color::gray(0.45)).get();
    bookSeverLabel = addLabel(content, 11, gfx::Color::gray(0.45)).get();
    bookSeverLabel->setTextAlignment(ui::TextAlignment::Right);
    auto mark = std::make_shared<ui::ImageView>();
    content.addSubview(mark);
    bookhotImageView = mark.get();
}

std::shared_ptr<BookInfoTableViewCell> BookInfoTableViewCell::dequeue(ui::TableView& table,
                                                                      const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<BookInfoTableViewCell>(
        table.dequeueReusableCell(kReuseIdentifier, indexPath));
    return cell ? cell : make();
}

std::shared_ptr<BookInfoTableViewCell> BookInfoTableViewCell::make() {
    // A cell made here does not come from a nib, so awakeFromNib is called directly to apply the
    // cover rounding and the theme colours.
    std::shared_ptr<BookInfoTableViewCell> cell(new BookInfoTableViewCell());
    cell->awakeFromNib();
    ThemeColor::onThemeChange(cell, [](BookInfoTableViewCell& themed) {
        themed.bookTypeLable->setTextColor(ThemeColor::at("Title"));
    });
    return cell;
}

void BookInfoTableViewCell::awakeFromNib() {
    bookCover->setClipsToBounds(true);
    bookCover->layer().setCornerRadius(2);
    const gfx::Color background = ThemeColor::at("comicCellBG");
    setBackgroundColor(background);
    contentView().setBackgroundColor(background);
    bookTypeLable->setTextColor(ThemeColor::at("Title"));
}

void BookInfoTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect b = contentView().bounds();
    // The cover is the row height less 20 and three quarters as wide. In a 375 by 100 view it is
    // 60 by 80, and the text starts at x 84 with width 279. The name leaves 40 points for the hot
    // mark at x 331, and the type leaves 70 for the service at x 293.
    const double coverHeight = std::max(0.0, b.height() - 20);
    const double coverWidth = coverHeight * 0.75;
    bookCover->setFrame({12, 10, coverWidth, coverHeight});
    const double left = 12 + coverWidth + 12;
    const double width = std::max(0.0, b.width() - left - 12);
    bookNameLable->setFrame({left, 8, std::max(0.0, width - 40), 20});
    bookhotImageView->setFrame({b.width() - 12 - 32, 10, 32, 16});
    bookauthorLable->setFrame({left, 28, width, 16});
    bookSummayLable->setFrame({left, 45, width, 34});
    bookTypeLable->setFrame({left, b.height() - 20, std::max(0.0, width - 70), 15});
    bookSeverLabel->setFrame({b.width() - 12 - 70, b.height() - 20, 70, 15});
}
