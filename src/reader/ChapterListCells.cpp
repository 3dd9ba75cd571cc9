#include "reader/ChapterListCells.h"

namespace {

constexpr double kMargin = 15;
constexpr double kPercentageWidth = 70;

}  // namespace

ChapterListCell::ChapterListCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    // The current chapter is the selected row, marked by its title in the theme colour and its
    // flag: the grey selection fill under that title would leave it unreadable.
    selectionStyle = ui::TableViewCellSelectionStyle::None;
    auto flag = std::make_shared<ui::Label>();
    flag->setHidden(true);
    auto title = std::make_shared<ui::Label>();
    contentView().addSubview(flag);
    contentView().addSubview(title);
    flagLabel = flag.get();
    chapterContentLabel = title.get();
}

void ChapterListCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect b = contentView().bounds();
    flagLabel->setFrame({0, b.height() * 0.2, kMarkerWidth, b.height() * 0.6});
    chapterContentLabel->setFrame({kMargin, 0, b.width() - 2 * kMargin, b.height()});
}

BookMarkListCell::BookMarkListCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    // Like the chapter rows: the selected bookmark's name is in the theme colour, unreadable on the
    // grey selection fill.
    selectionStyle = ui::TableViewCellSelectionStyle::None;
    auto name = std::make_shared<ui::Label>();
    auto percentage = std::make_shared<ui::Label>();
    percentage->setTextAlignment(ui::TextAlignment::Right);
    auto excerpt = std::make_shared<ui::Label>();
    contentView().addSubview(name);
    contentView().addSubview(percentage);
    contentView().addSubview(excerpt);
    bookMarkLabel = name.get();
    bookMarkPercentage = percentage.get();
    bookMarkContentLabel = excerpt.get();
}

void BookMarkListCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect b = contentView().bounds();
    const double nameWidth = b.width() - 3 * kMargin - kPercentageWidth;
    bookMarkLabel->setFrame({kMargin, 8, nameWidth, 22});
    bookMarkPercentage->setFrame({b.width() - kMargin - kPercentageWidth, 8, kPercentageWidth, 22});
    bookMarkContentLabel->setFrame({kMargin, 34, b.width() - 2 * kMargin, b.height() - 40});
}
