#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewController.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/RefreshControl.h"
#include "reader/screen/LookChapterViewController.h"
#include "shelf/ShelfBuiltInBooks.h"
#include "shelf/ShelfCells.h"
#include "shelf/ShelfCheck.h"
#include "shelf/ShelfCoverFlight.h"
#include "shelf/ShelfEditMode.h"
#include "shelf/ShelfUpkeep.h"

// The shelf's flow layout on a device: the section inset and the minimum inter-item spacing, fixed
// when the shelf loads.
struct ShelfLayout {
    gfx::EdgeInsets sectionInset;
    double interItemSpacing = 10;
};
ShelfLayout shelfLayoutFor(ns::Idiom idiom, gfx::Size screen);
// The size of a shelf item: a row of the list (`list`) or a cover of the grid. `landscapeOld` is a
// system below 8.0 whose status bar lies landscape: its screen bounds do not turn, so the list
// takes the height for the width.
gfx::Size shelfItemSize(bool list, ns::Idiom idiom, gfx::Size screen, bool landscapeOld);

// What a list row says of its book's reading position or download state.
struct ShelfPositionText {
    std::string chapter;
    // Red for a book not read yet (or not fully downloaded), else black.
    bool red = false;
    std::string percentage;
};
// `position` is the book's saved position (nullptr or RScheduleID 0 when it has none), `fetched` its
// fetched-chapter count (-1 when the database does not open), `queued` whether it waits in the
// download queue.
ShelfPositionText shelfPositionText(const BookModel* position,
                                    const BookModel& book,
                                    std::int64_t fetched,
                                    bool queued);

// The bookshelf: every shelf book in one collection view, as a grid of covers or a list of rows,
// following their downloads; a tap opens a book in the reading screen with its cover flying to full
// screen, or resumes a download that never fetched a chapter. The background fetch makes one from
// the storyboard to run the shelf's check.
//
// The screen composes its parts: edit mode and deletion with the long-press sheets (ShelfEditMode),
// the cover's flight into the reader and back (ShelfCoverFlight), the checks for new chapters and
// the downloads again (ShelfUpkeep), and the built-in books (ShelfBuiltInBooks). Their observers,
// delayed steps, requests and callbacks are bound to the screen's lifetime scope, so none outlives
// the screen. Everything runs on the main thread.
class DLViewController : public ui::CollectionViewController,
                         public ComebackDLDelegate,
                         public ShelfFetchResponder,
                         public ui::ActionSheetDelegate,
                         public ui::AlertViewDelegate {
public:
    static constexpr const char* kHintText = "长按书籍出现更多功能";

    DLViewController();

    // The shelf's books as the collection view shows them.
    std::vector<std::shared_ptr<BookModel>> booksList;
    // The book the last long press (or the question after its catalogue broke) is about: the one the
    // sheet's and the question's actions act on.
    std::shared_ptr<BookModel> willDeleteBook;

    ShelfEditMode& editMode() { return m_editMode; }
    ShelfCoverFlight& coverFlight() { return m_coverFlight; }
    ShelfUpkeep& upkeep() { return m_upkeep; }
    ShelfBuiltInBooks& builtInBooks() { return m_builtInBooks; }

    const std::shared_ptr<CollectionReusableView>& headerView() const { return m_headerView; }
    const std::shared_ptr<ui::RefreshHeader>& refreshHeader() const { return m_refresh; }

    // ----- The view -----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void hiddenTabBar();
    void showTabBar();

    int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(booksList.size()); }
    ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collection,
                                          const ui::IndexPath& indexPath) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&,
                                         ui::CollectionViewFlowLayout&,
                                         const ui::IndexPath& indexPath) override;
    ui::CollectionReusableViewPtr viewForSupplementaryElement(ui::CollectionView& collection,
                                                              const std::string& kind,
                                                              const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) override;

    // The header's form switch: list or grid, stored.
    void onSegSwitchClick(ui::SegmentedControl& segment);
    // The shelf's books read again and shown.
    void reloadShelf();
    // The view the cover flies in: the navigation view, or the screen's own without one.
    ui::View* navigationView();
    // The screen as its parts hand it out: the delegate of their sheets and questions, the reader's
    // way back.
    std::shared_ptr<DLViewController> self();

    // ----- The reading screen -----
    // The reading screen was left: the shelf's return for the book it shows.
    void comeBackDlViewController(const std::string& bookName,
                                  const std::string& author,
                                  const std::string& bookPk,
                                  std::int64_t bookSource) override;
    void backFromTxtViewController();

    // ----- The background fetch -----
    void updateVantrelForFetchWithCompletionHandler(ShelfCheck::FetchHandler handler) override;

    // The sheets and questions of the parts answer here.
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // The key under which a downloaded book's bookmarks and reading positions are stored (AddressKey).
    static std::string interceptionLink(const std::string& address);

private:
    void applyNavigationTheme();
    void fillListCell(ABookListCollectionViewCell& cell, const BookModel& book);
    void fillCommon(ShelfBookCell& cell, const std::shared_ptr<BookModel>& book);
    void open(const ui::IndexPath& indexPath, ShelfBookCell& cell);
    void rotated();
    void longPressGestureRecognized(ui::LongPressGestureRecognizer& recognizer);
    void editorButtonChoose(ui::Button& button);

    // The form: 0 the grid, 1 the list.
    std::int64_t m_showType = 0;
    ui::CollectionViewFlowLayoutPtr m_flowLayout;
    std::shared_ptr<CollectionReusableView> m_headerView;
    std::shared_ptr<ui::RefreshHeader> m_refresh;

    ShelfEditMode m_editMode{*this};
    ShelfCoverFlight m_coverFlight{*this};
    ShelfUpkeep m_upkeep{*this};
    ShelfBuiltInBooks m_builtInBooks{*this};
};
