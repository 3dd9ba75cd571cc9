#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the theme picker (prototype "themeCell"): the theme's swatch, its name and the button
// that tells whether it is in use. The three outlets are owned by the content view.
class ThemeTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "themeCell";

    // A cell as the prototype lays it out.
    static std::shared_ptr<ThemeTableViewCell> fromPrototype();

    explicit ThemeTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);

    ui::Label* themeNameShowLabel = nullptr;
    ui::Label* themeNameLabel = nullptr;
    ui::Button* themeChooseButton = nullptr;

    void layoutSubviews() override;

private:
    // Rounds the swatch and the button, as the prototype does when it is loaded.
    void awakeFromNib();
};
