/*
 * Builds the list of exceptions the layout check consults before it reports a finding. Each entry
 * pairs a rule (cut or overlap) with its reason and a matcher that accepts one view, by comparing
 * its address with a member of the nearest enclosing cell or bar. The matchers ignore the text
 * argument. `allowed` in the check suppresses a finding only when an entry's rule string equals
 * the finding's rule and its matcher accepts the view.
 */
#include "LayoutAllowances.h"

#include "detail/DetailSecondCollectionViewCell.h"
#include "detail/RecommendBookCollectionViewCell.h"
#include "discovery/BookInfoTableViewCell.h"
#include "platform/ui/View.h"
#include "reader/ChapterListCells.h"
#include "reader/E_SettingBottomBar.h"

namespace {

// The cell of type Cell holding `view`, if any.
template <class Cell>
Cell* cellOf(const ui::View& view) {
    // Starts at the superview, so a view is never its own cell; the innermost enclosing cell of
    // that type wins.
    for (ui::View* v = view.superview(); v; v = v->superview()) {
        if (auto* cell = dynamic_cast<Cell*>(v)) {
            return cell;
        }
    }
    return nullptr;
}

}  // namespace

const std::vector<layout_check::Allowance>& layoutAllowances() {
    // A function-local static: built once on first call, so the returned reference stays valid for
    // every later check.
    static const std::vector<layout_check::Allowance> allowances = {
        {layout_check::kCut,
         "a recommended book's name under its cover is one line as wide as the cover; a longer name "
         "ends in an ellipsis",
         [](const ui::View& view, const std::string&) {
             auto* cell = cellOf<RecommendBookCollectionViewCell>(view);
             // The address comparison accepts only that one label; other labels in the same cell,
             // or a view outside any such cell, still get reported.
             return cell && &view == &cell->recommendBookName();
         }},
        {layout_check::kCut,
         "a book's name in a list row is one line beside the cover; a longer name ends in an ellipsis",
         [](const ui::View& view, const std::string&) {
             auto* cell = cellOf<BookInfoTableViewCell>(view);
             return cell && &view == cell->bookNameLable;
         }},
        {layout_check::kCut,
         "a book's summary on its detail page takes the lines its cell reserves; a longer summary ends "
         "in an ellipsis",
         [](const ui::View& view, const std::string&) {
             auto* cell = cellOf<DetailSecondCollectionViewCell>(view);
             return cell && &view == &cell->summaryLabel();
         }},
        {layout_check::kCut,
         "a bookmark's excerpt is the start of its page, one line long: it ends in an ellipsis where the "
         "row is narrower (a small phone, edit mode)",
         [](const ui::View& view, const std::string&) {
             auto* cell = cellOf<BookMarkListCell>(view);
             return cell && &view == cell->bookMarkContentLabel;
         }},
        {layout_check::kOverlap,
         "the slider's chapter-and-percent label is a translucent grey box laid over the page only while "
         "a finger drags the reading bar's slider, as a HUD is: the page shows faintly through it by design",
         [](const ui::View& view, const std::string&) {
             // Only the innermost bar is compared: the loop returns at the first bar it meets,
             // even when the view is not that bar's label.
             for (ui::View* v = view.superview(); v; v = v->superview()) {
                 if (auto* bar = dynamic_cast<E_SettingBottomBar*>(v)) {
                     return &view == bar->showLbl().get();
                 }
             }
             return false;
         }},
    };
    return allowances;
}
