#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/net/DataTask.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/RefreshControl.h"
#include "reader/screen/LookChapterViewController.h"
#include "shelf/ShelfCells.h"
#include "shelf/ShelfCheck.h"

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
// Notification handlers hold the screen weakly; everything runs on the main thread.
class DLViewController : public ui::CollectionViewController,
                         public ComebackDLDelegate,
                         public ShelfFetchResponder {
public:
    static constexpr const char* kHintText = "长按书籍出现更多功能";
    // How long after a tap (or after the cover has landed) another tap is ignored.
    static constexpr double kRepeatGuard = 0.5;
    static constexpr double kFlipDuration = 0.7;

    DLViewController();
    ~DLViewController() override;

    // ----- State -----
    std::int64_t showType = 0;
    std::vector<std::shared_ptr<BookModel>> booksList;
    std::int64_t willbecomeFirst = 0;
    std::shared_ptr<BookModel> willUpdateBook;
    std::shared_ptr<BookModel> willDeleteBook;
    std::shared_ptr<ui::ActionSheet> actionSheet;
    bool isPopAction = false;
    bool isEditor = false;
    std::shared_ptr<ui::View> deleteToolView;
    std::shared_ptr<ui::Button> allSelected;
    std::shared_ptr<ui::Button> sureDelete;
    bool isDeleteOperation = false;
    std::vector<std::shared_ptr<BookModel>> willDeleteBookArry;
    std::string combackBookName;
    std::string combackBookAuthor;
    std::int64_t combackBookSource = 0;
    bool animationComplete = false;
    std::shared_ptr<ui::AlertView> comeBackAlert;
    std::vector<ns::Value> chapters;
    ns::Value chapterDics = ns::Value::dictionary();
    std::int64_t bookNumber = 0;
    ui::CollectionViewFlowLayoutPtr flowLayout;
    std::shared_ptr<LookChapterViewController> lookChapterViewController;
    net::DataTask::Ptr getBookDetailTask;

    const std::shared_ptr<CollectionReusableView>& headerView() const { return m_headerView; }
    const std::shared_ptr<ui::RefreshHeader>& refreshHeader() const { return m_refresh; }
    // The cover flying between the shelf and the reader (in the navigation view while a book is
    // opening, open or closing).
    const std::shared_ptr<ui::ImageView>& flipImageView() const { return m_flipImageView; }
    std::optional<double> lastClickTime() const { return m_lastClickTime; }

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

    void onSegSwitchClick(ui::SegmentedControl& segment);
    void reloadTableViewBooks();
    // The pull-to-refresh action; the check it starts comes with the shelf's upkeep.
    void headerRereshing();
    void longPressGestureRecognized(ui::LongPressGestureRecognizer& recognizer);
    void editorButtonChoose(ui::Button& button);

    // ----- Opening and closing a book -----
    void jump();
    // The reading screen was left: the shelf's return for the book it shows.
    void comeBackDlViewController(const std::string& bookName,
                                  const std::string& author,
                                  const std::string& bookPk,
                                  std::int64_t bookSource) override;
    void backFromTxtViewController();
    void closeBookAnim();

    // ----- The background fetch -----
    void updateVantrelForFetchWithCompletionHandler(ShelfCheck::FetchHandler handler) override;

private:
    std::shared_ptr<DLViewController> self();
    void reloadShelf();
    void applyNavigationTheme();
    void setTabBarsHidden(bool hidden);
    void fillListCell(ABookListCollectionViewCell& cell, const BookModel& book);
    void fillCommon(ShelfBookCell& cell, const std::shared_ptr<BookModel>& book);
    void resume(const std::shared_ptr<BookModel>& book);
    void resumeAnswered(const std::shared_ptr<BookModel>& book,
                        const std::string& key,
                        const std::string& data,
                        const std::optional<net::Error>& error);
    void open(const ui::IndexPath& indexPath, ShelfBookCell& cell);
    void rotated();
    ui::View* navigationView();

    std::shared_ptr<CollectionReusableView> m_headerView;
    std::shared_ptr<ui::RefreshHeader> m_refresh;
    std::optional<double> m_lastClickTime;
    std::shared_ptr<ui::ImageView> m_flipImageView;
    std::shared_ptr<ui::ImageView> m_coverImageHolder;
    std::shared_ptr<ShelfCheck> m_check;
};
