#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

// The one row of every book list of the discovery screens ("bookinfo", 100 points high): cover,
// title, author, summary, a category line, a status mark and a source label. The lists write the
// texts and images themselves; the cell only styles its views, and keeps its category line in the
// theme's "Title" colour across theme changes.
class BookInfoTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bookinfo";
    static constexpr double kRowHeight = 100;

    // A cell as the prototype builds it, styled (awakeFromNib) and following the theme.
    static std::shared_ptr<BookInfoTableViewCell> make();
    // A reused cell of the table, or a new one when none is left.
    static std::shared_ptr<BookInfoTableViewCell> dequeue(ui::TableView& table,
                                                          const ui::IndexPath& indexPath);

    ui::ImageView* bookCover = nullptr;
    ui::Label* bookNameLable = nullptr;
    ui::Label* bookauthorLable = nullptr;
    ui::Label* bookSummayLable = nullptr;
    ui::Label* bookTypeLable = nullptr;
    ui::ImageView* bookhotImageView = nullptr;
    ui::Label* bookSeverLabel = nullptr;

    void layoutSubviews() override;

private:
    BookInfoTableViewCell();
    void awakeFromNib();
};
