#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/BookDetailOpening.h"
#include "core/BookModel.h"
#include "core/DataController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"

// A row of the browse history (prototype "browseCell"): the book's name, when it was last opened
// and the service it came from.
class BrowseTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "browseCell";

    BrowseTableViewCell();

    ui::Label* bookNameLabel = nullptr;
    ui::Label* bookLastTimeLabel = nullptr;
    ui::Label* bookSverNumLabel = nullptr;

    void layoutSubviews() override;
};

// The books last opened online, newest first (at most the database keeps). A row reopens the
// book's detail screen; a swipe deletes that entry and clearBrowseList deletes them all. The list
// is read again each time the screen is about to appear, so a book just read shows up at the top.
class BookBrowseTableViewController : public ui::TableViewController {
public:
    static constexpr const char* kSceneIdentifier = "bookBrowseTableViewController";
    static constexpr double kRowHeight = 60;

    DataController::BookList browseArry;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Deletes every entry; "删除完成" when the database took the statement.
    void clearBrowseList();

    // The detail scene and its opening properties for an entry; no scene for sources 1 and 2.
    static std::pair<std::string, BookDetailOpening> detailFor(const BookModel& book);

    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    bool respondsToCommitEditingStyle() const override { return true; }
    void commitEditingStyle(ui::TableView& table,
                            ui::TableViewCellEditingStyle style,
                            const ui::IndexPath& indexPath) override;
    std::optional<ui::TableViewCellEditingStyle> editingStyleForRow(ui::TableView& table,
                                                                    const ui::IndexPath& indexPath) override;

private:
    void loadList();
};
