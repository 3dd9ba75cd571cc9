#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"

// A board row of the forum list (prototype "huangCell"): icon, board name and tagline.
class HuangTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "huangCell";

    HuangTableViewCell();

    ui::ImageView* huangImage = nullptr;
    ui::Label* huangName = nullptr;
    ui::Label* huangContent = nullptr;

    void layoutSubviews() override;
};

// The forum list: ten fixed boards about novels; a row opens its board page in the in-app web page
// screen, pushed on the list's own stack with the navigation bar kept when the page is left.
class HuangTableViewController : public ui::TableViewController {
public:
    static constexpr const char* kSceneIdentifier = "huangTableViewController";
    static constexpr double kRowHeight = 72;

    std::vector<std::string> huangNameArry;
    std::vector<std::string> huangContentArry;

    // The board page's address for a board name, escaped as UTF-8; nothing for text that is not UTF-8.
    static std::optional<std::string> boardAddress(const std::string& name);

    void viewDidLoad() override;

    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

private:
    void applyTheme();
};
