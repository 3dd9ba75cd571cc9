/*
 * A theme row built in code: a square swatch label on the left, the theme name and a fixed-size
 * state button on the right. fromPrototype is the one way cells are built here, and it also
 * applies the rounding that awakeFromNib holds. layoutSubviews places the three views from the
 * content bounds on every layout pass.
 */
#include "settings/ThemeTableViewCell.h"

#include "settings/SettingsStyle.h"

namespace {

constexpr double kSwatchSize = 30;
constexpr double kButtonWidth = 76;
constexpr double kButtonHeight = 30;
constexpr double kMargin = 15;

}  // namespace

// awakeFromNib is called here by hand, because the constructor does not round the swatch and
// button corners and cells built in code would otherwise stay square.
std::shared_ptr<ThemeTableViewCell> ThemeTableViewCell::fromPrototype() {
    auto cell = std::make_shared<ThemeTableViewCell>(kReuseIdentifier);
    cell->awakeFromNib();
    return cell;
}

ThemeTableViewCell::ThemeTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    // No selection highlight; the state button shows which theme is chosen.
    selectionStyle = ui::TableViewCellSelectionStyle::None;
    auto swatch = std::make_shared<ui::Label>();
    auto name = std::make_shared<ui::Label>();
    name->setFont(settings_style::fontNamed("FZZhunYuan-M02S", 16));
    name->setTextColor(gfx::Color::gray(0.2));
    auto button = ui::Button::withType(ui::ButtonType::Custom);
    button->titleLabel().setFont(settings_style::fontNamed("FZZhunYuan-M02S", 14));
    button->setTitleColor(gfx::Color::white());
    // The button only shows the state: a tap anywhere on the row chooses the theme.
    button->setUserInteractionEnabled(false);
    contentView().addSubview(swatch);
    contentView().addSubview(name);
    contentView().addSubview(button);
    // Plain pointers are kept; contentView holds the views as subviews, so they live as long as
    // the cell.
    themeNameShowLabel = swatch.get();
    themeNameLabel = name.get();
    themeChooseButton = button.get();
}

void ThemeTableViewCell::awakeFromNib() {
    for (ui::View* view :
         {static_cast<ui::View*>(themeNameShowLabel), static_cast<ui::View*>(themeChooseButton)}) {
        // Clipping makes the background colour, the only thing the swatch shows, follow the
        // rounded corners.
        view->layer().setCornerRadius(5);
        view->setClipsToBounds(true);
    }
}

void ThemeTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect b = contentView().bounds();
    // For example, with 320 by 56 bounds, the swatch sits at (15, 13), 30 by 30, and the button at
    // (229, 13), 76 by 30.
    themeNameShowLabel->setFrame({kMargin, (b.height() - kSwatchSize) / 2, kSwatchSize, kSwatchSize});
    themeChooseButton->setFrame(
        {b.width() - kMargin - kButtonWidth, (b.height() - kButtonHeight) / 2, kButtonWidth, kButtonHeight});
    const double nameX = kMargin * 2 + kSwatchSize;
    // The name label fills the gap between them; with the same bounds it spans x 60 to 214, 154
    // wide and the full 56 high.
    themeNameLabel->setFrame({nameX, 0, themeChooseButton->frame().x() - nameX - kMargin, b.height()});
}
