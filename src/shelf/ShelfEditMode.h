#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/LongPressGestureRecognizer.h"

class DLViewController;

// The order a multiple delete removes the selected books in: from the last selected to the first,
// with the books named like `running` (the book downloading now, "" when none) taken out and
// removed last, again from the last selected to the first, so the engine moves on only once.
std::vector<std::shared_ptr<BookModel>> shelfDeletionOrder(
    const std::vector<std::shared_ptr<BookModel>>& selected,
    const std::string& running);

// The shelf's edit mode and deletion. In edit mode the shelf's segment hides, every book shows a
// check box, a tap ticks or unticks its book and a tool bar ("全选", "删除(n)") takes the tab bar's
// place; the delete removes the selected books (rows first, then files) in shelfDeletionOrder and
// leaves edit mode. A long press on a book offers its sheet (by kind: built-in, queued, any other);
// the delete chosen there removes the book chosen then, whatever is long-pressed before it runs.
// The selection follows books by their shelf row, not by record or name.
//
// A part of the shelf screen: the book a sheet acts on is the screen's `willDeleteBook`, the check
// and the download again of a sheet go to its upkeep. Delayed steps and button actions are bound
// to the screen's lifetime. Main thread.
class ShelfEditMode {
public:
    static constexpr double kToolBarHeight = 50;

    explicit ShelfEditMode(DLViewController& shelf) : m_shelf(shelf) {}
    ShelfEditMode(const ShelfEditMode&) = delete;
    ShelfEditMode& operator=(const ShelfEditMode&) = delete;

    bool isOn() const { return m_on; }
    // Enters or leaves edit mode; a multiple delete leaves it through here too.
    void toggle();
    // A tap on the book at `indexPath` while edit mode is on.
    void select(const ui::IndexPath& indexPath);
    // "全选": every book of the shelf not selected yet joins the selection.
    void selectAll();
    // "删除(n)": the selected books are deleted 0.5 s later under "删除中..".
    void deleteSelected();
    // The delete of the selected books itself, at once: then edit mode is left.
    void deleteSelectionNow();
    bool isSelected(const std::string& bookName) const;
    // By the shelf row: the list's records are replaced on each reload, and two books may share a name.
    bool isSelectedBook(std::int64_t bookPK) const;
    const std::vector<std::shared_ptr<BookModel>>& selection() const { return m_selection; }
    // Whether the selected books are being deleted (from "删除(n)" until edit mode is left).
    bool isDeleting() const { return m_deleting; }
    const std::shared_ptr<ui::View>& toolBar() const { return m_toolBar; }
    const std::shared_ptr<ui::Button>& selectAllButton() const { return m_selectAll; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return m_deleteButton; }

    // The screen turned: a sheet goes without an answer and the tool bar is laid out again.
    void screenTurned();

    // A long press: the sheet of the book under it.
    void longPressed(ui::LongPressGestureRecognizer& recognizer);
    bool isSheetShown() const { return m_sheetShown; }
    void sheetAnswered(ui::ActionSheet& sheet, int buttonIndex);
    // Deletes `book` (its rows now, its files in the background) on the main queue and reads the
    // shelf again; a delete that could not remove the rows says "删除失败".
    void deleteBook(const std::shared_ptr<BookModel>& book);
    // Offers `book` to the share sheet.
    void share(const std::shared_ptr<BookModel>& book);

private:
    void addToolBar();
    void updateDeleteButton();
    // Moves every tab bar of the tab shell by `dy` points.
    void moveTabBars(double dy);
    void showSheet();
    // Deletes one book's rows and files; false when its rows could not be deleted.
    static bool deleteBookNow(const std::shared_ptr<BookModel>& book, bool filesInBackground);

    DLViewController& m_shelf;
    bool m_on = false;
    bool m_deleting = false;
    bool m_sheetShown = false;
    std::vector<std::shared_ptr<BookModel>> m_selection;
    std::shared_ptr<ui::View> m_toolBar;
    std::shared_ptr<ui::Button> m_selectAll;
    std::shared_ptr<ui::Button> m_deleteButton;
    std::shared_ptr<ui::ActionSheet> m_sheet;
};
