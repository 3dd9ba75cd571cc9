#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/BookSource.h"
#include "detail/DetailRecords.h"
#include "platform/foundation/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableViewController.h"
#include "sources/requests/SourceTable.h"

// A book's catalogue, as its detail screen loaded it (scenes "booksMuLuTableViewController",
// "souGouMuLuTableViewController", "yiSouMuLuTableViewController", "zhuiShuMuLuTableViewController",
// "leiDIanMuLuTableViewController"): the chapters in the order the user chose last ("subSort", one
// choice for every catalogue), a header button that reverses it, a bar button that jumps to the
// first or last row, and rows that open their chapter in the reading screen. One class for the
// five sources; it sends no request and touches neither the database nor a book folder.
class MuLuTableViewController : public ui::TableViewController {
public:
    static constexpr const char* kCellIdentifier = "Cell";
    // The first service's catalogue, opened only by its detail screen.
    static constexpr const char* kSourceOneScene = "booksMuLuTableViewController";
    static constexpr const char* kToTop = "到顶部";
    static constexpr const char* kToBottom = "到底部";
    static constexpr double kRowHeight = 44;
    static constexpr double kHeaderHeight = 45;

    explicit MuLuTableViewController(BookSource source);
    ~MuLuTableViewController() override;

    BookSource source() const { return m_source; }

    // ----- Opening properties -----
    // The chapters, first chapter first. The screen keeps its own list: the opener's is never
    // reordered.
    ChapterList bookDetailChapterArry;
    // The first service's chapters instead: the array of its detail answer's chapter dictionaries
    // (a row shows "text"; the reading screen gets the dictionary).
    ns::Value bookDetailSubDict;
    std::string bookName;
    std::string bookAuthor;
    gfx::ImagePtr bookShareImage;
    std::string detailListUrl;
    DetailRecord detailRecord;

    // ----- State -----
    // The jump button; its title is its state.
    const ui::BarButtonItemPtr& scrollBarItem() const { return m_scrollBarItem; }
    double oldOffset = 0;
    // The order switch of the header built last.
    std::shared_ptr<ui::Button> sortButton() const { return m_sortButton; }

    // ----- Actions -----
    void btnSortClick(ui::Button& button);
    void resfershMuLuList(ui::BarButtonItem& item);
    // The web path of the record of the book read online.
    std::string onLineWebPath() const;
    // The number of chapters listed and the title of row r.
    std::size_t chapterCount() const;
    std::string rowTitle(std::size_t r) const;

    // ----- The view -----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeader(ui::TableView&, int) override { return kHeaderHeight; }
    ui::ViewPtr viewForHeader(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

private:
    // Replaces the list with a new one in the reverse order.
    void reverseList();
    // Moves the header's sort button to the top edge, 100 points in from the right of the screen.
    void placeSortButtonAfterRotation();

    BookSource m_source;
    ui::BarButtonItemPtr m_scrollBarItem;
    // The header built last and its button, which a change of orientation moves.
    ui::ViewPtr m_header;
    std::shared_ptr<ui::Button> m_sortButton;
};
