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

// The order a multiple delete removes the selected books in: from the last selected to the first,
// with the books named like `running` (the book downloading now, "" when none) taken out and
// removed last, again from the last selected to the first, so the engine moves on only once.
std::vector<std::shared_ptr<BookModel>> shelfDeletionOrder(
    const std::vector<std::shared_ptr<BookModel>>& selected,
    const std::string& running);

// The bookshelf: every shelf book in one collection view, as a grid of covers or a list of rows,
// following their downloads; a tap opens a book in the reading screen with its cover flying to full
// screen, or resumes a download that never fetched a chapter. The background fetch makes one from
// the storyboard to run the shelf's check.
//
// Notification handlers hold the screen weakly; everything runs on the main thread.
class DLViewController : public ui::CollectionViewController,
                         public ComebackDLDelegate,
                         public ShelfFetchResponder,
                         public ui::ActionSheetDelegate,
                         public ui::AlertViewDelegate {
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
    // The pull-to-refresh action: checks every shelf book for new chapters (DLViewControllerUpkeep.cpp).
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

    // ----- Upkeep: checking for new chapters (DLViewControllerUpkeep.cpp) -----
    static constexpr const char* kCheckingText = "正在检查更新...";
    static constexpr const char* kQueueBusyText = "书籍缓存完成，方可检查更新!";
    // Books of the last pull-to-refresh check that ended without new chapters; one count for the
    // whole process, shared by every shelf controller.
    static std::int32_t& notUpdatedCounter();
    // The storyboard control's action: the pull-to-refresh check unless edit mode or a download
    // refuses it.
    void checkVantrel();
    // Checks `willDeleteBook` (the book of the last long press).
    void updateSingleBook();
    void notUpdate();
    void vantrelNotUpdate();
    // The earlier pull-to-refresh check, which nothing calls.
    void updateVantrelInbookcase();
    // The observer of "comeBackDLViewController", which nothing posts.
    void updateCollectionViewData(const ns::Notification& notification);

    // ----- Upkeep: edit mode, deletion and book actions (DLViewControllerEdit.cpp) -----
    static constexpr double kToolBarHeight = 50;
    // Enters or leaves edit mode; a multiple delete leaves it through here too.
    void toggleEditMode();
    void addBottomDeleteButton();
    // The edit bar laid out again after the screen turned.
    void layoutEditBarAfterRotation();
    void allSelectedButtonClick(ui::Button& button);
    void sureDeleteButtonClick(ui::Button& button);
    void editModelDelteBook();
    void deleteOK();
    bool isSelectedCell(const std::string& bookName) const;
    // By the shelf row: the list's records are replaced on each reload, and two books may share a name.
    bool isSelectedBook(std::int64_t bookPK) const;
    // A tap on a book in edit mode.
    void selectForDeletion(const ui::IndexPath& indexPath);
    void popActionSheet();
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override;
    void shareTheBook();
    // Deletes `willDeleteBook`.
    void deleteTheBooks();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    // The key under which a downloaded book's bookmarks and reading positions are stored (AddressKey).
    static std::string interceptionLink(const std::string& address);

    // ----- Upkeep: downloading a book again (DLViewControllerRedownload.cpp) -----
    // The observer of "BookError" ({"bookName", "bookAuthor"}).
    void alertBookError(const ns::Notification& notification);
    // Downloads `willDeleteBook` again from its first chapter.
    void againDownload();
    // The source-change question, which nothing asks.
    void againDownLoadBook();

    // ----- Built-in books -----
    // A built-in book keeps its chapters as one archive "<name>.zip" in its book folder. Its first
    // opening unpacks the archive, moves the catalogue and the chapter files (renumbered 0.txt,
    // 1.txt, ... in catalogue order) into Library/UnzippedTxt/<name> and writes the chapter count
    // on its row; every opening then reads the book from there. Nothing named by the archive, the
    // catalogue or the book's name is written outside those two folders.
    //
    // Queues the opening of `willUpdateBook` (the tapped built-in row, its shelf index in
    // `bookNumber`) on the main queue.
    void openBookShop();
    // Unpacks `book`'s archive into its book folder and lays out its unpacked folder.
    void UnzipOpenFileBookZip(const std::shared_ptr<BookModel>& book);
    // Reads the catalogue of `willUpdateBook`'s book folder into `chapters` and `chapterDics`; false
    // when it cannot be read or lists no chapter.
    bool getChapterNameList();
    // Moves the chapter file `fileName` of the book folder into the unpacked folder as "<n>.txt", n
    // the first position of `chapterName` in `chapters`.
    void rename(const std::string& fileName, const std::string& chapterName);
    void hudDismiss();
    // Library/UnzippedTxt/<name>, or nothing for a name that cannot be a folder name.
    static std::optional<std::string> unzippedFolder(const std::string& bookName);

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
    // The cover of `cell` set up to fly to full screen for `willUpdateBook`, and `jump` 0.1 s later.
    void flyCoverAndJump(const ui::IndexPath& indexPath, ShelfBookCell& cell);
    // The opening step of a built-in book after its archive was looked at.
    void openBuiltInBook();
    void rotated();
    ui::View* navigationView();

    std::shared_ptr<CollectionReusableView> m_headerView;
    std::shared_ptr<ui::RefreshHeader> m_refresh;
    std::optional<double> m_lastClickTime;
    std::shared_ptr<ui::ImageView> m_flipImageView;
    std::shared_ptr<ui::ImageView> m_coverImageHolder;

    // ----- Upkeep -----
    // The delete button's title and colours for the number of books selected.
    void updateDeleteButton();
    // Observes "BookError" and "comeBackDLViewController" (from viewDidLoad).
    void observeUpkeepNotifications();
    // Moves every tab bar of the tab shell by `dy` points.
    void moveTabBars(double dy);
    // Deletes one book's rows and files; false when its rows could not be deleted.
    bool deleteBookNow(const std::shared_ptr<BookModel>& book, bool filesInBackground);
    void deleteTheBook(const std::shared_ptr<BookModel>& book);
    // Shows an alert of the shelf's (its answer comes to alertViewClickedButtonAtIndex) as comeBackAlert.
    void showComeBackAlert(const std::string& title,
                           const std::string& message,
                           const std::string& cancel,
                           const std::string& other,
                           int tag);
    // Which books a batch check reads: the pull check reads every book's answer and counts a book
    // the queue refused as unchanged; the source-3 check reads only its source's books.
    enum class CheckKind { Pull, SouGouOnly };
    void finishCheck(const ShelfCheck::Books& books, const ShelfCheck::Answers& answers, CheckKind kind);
    using CatalogueAnswer = void (DLViewController::*)(const std::shared_ptr<BookModel>& book,
                                                       const std::string& data,
                                                       const std::optional<net::Error>& error);
    // Asks for the book's catalogue (one data task, kept in getBookDetailTask) under "加载中...";
    // the answer goes to `answered` while the shelf exists.
    void askCatalogue(const std::shared_ptr<BookModel>& book, CatalogueAnswer answered);
    void finishSingleCheck(const std::shared_ptr<BookModel>& book,
                           const std::string& data,
                           const std::optional<net::Error>& error);
    void finishAgainDownload(const std::shared_ptr<BookModel>& book,
                             const std::string& data,
                             const std::optional<net::Error>& error);
};
