#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/ChapterEntry.h"
#include "core/DataController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Lifetime.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// What the chapter list hands back to the reading screen.
class ChapterListDelegate {
public:
    virtual ~ChapterListDelegate() = default;
    // The chosen chapter, counted from 1, and whether the book is read from its folder.
    virtual void readingSpecifiedSection(std::int64_t chapter, bool isLocalBook) = 0;
    virtual void readingBookMark(const DataController::BookRef& bookmark) = 0;
};

// One entry of the chapter list: a title (a shelf book's folder catalogue), a source's chapter
// record (sources 2, 4, 6, 7) or a first-service chapter dictionary (its "text" is the title).
using ChapterListItem = std::variant<std::string, std::shared_ptr<ChapterEntry>, ns::Value>;

// The reader's catalogue (scene "ChapterList"), presented by the reading screen in a navigation
// controller. A segmented control switches between the chapters of the book, the current one
// marked and selected, and the bookmarks of a shelf book. Choosing a row hands the choice back
// 0.7 s later and closes the list; for an online chapter the list also closes when the reading
// screen posts "pageDidFish". Bookmarks are deleted by swiping or in the edit mode. From 100
// chapters on an upright slider scrolls the list quickly.
//
// Its observations and delayed steps are bound to its lifetime: a dropped list is freed at once and
// never called. A list closed before a tapped row was handed over hands nothing over.
class ChapterListViewController : public ui::ViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    static constexpr const char* kPageDidFinishNotification = "pageDidFish";
    static constexpr const char* kDeleteBookMarkNotification = "Delete_BookMark";
    // From this many chapters on the list has its fast slider.
    static constexpr std::size_t kSliderMinimumChapters = 100;
    // The pause between a tap and the hand-over.
    static constexpr double kHandOverDelay = 0.7;

    ChapterListViewController() = default;
    ~ChapterListViewController() override;

    // Set by the reading screen before presenting. The delegate is held weakly: the reading screen
    // owns the list while it presents it.
    std::weak_ptr<ChapterListDelegate> delegate;
    std::vector<ChapterListItem> bookCellDetail;
    std::int32_t currentChapter = 0;
    std::string bookName;
    std::string bookAuthor;
    // The shelf book's folder, relative as stored.
    std::string bookPath;
    bool isLocalChapter = false;
    // The shelf record whose bookmarks are listed; none for a book read online.
    DataController::BookRef markBookModel;
    // The reading screen's source number (0 a shelf book, 1 the first service, 2, 4, 6, 7).
    std::int32_t chapterListType = 0;

    // The scene: the table over the whole view, the empty-list picture, and in the navigation
    // item the back button, the segmented control (目录 / 书签) and the edit button.
    void loadView() override;
    void viewDidLoad() override;
    // Closed (dismissed with its navigation controller): a pending hand-over is cancelled.
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void didReceiveMemoryWarning() override;

    void segmentAction(ui::SegmentedControl& control);
    void upOrDownLoadButtonClick(ui::Control& sender);
    void comeBack(ui::Control& sender);

    // The delayed hand-overs and the close on "pageDidFish".
    void readingSpecifiedSection(bool isLocalBook);
    void readingBookMark(const DataController::BookRef& bookmark);
    void dismissView();

    // The bookmarks of markBookModel (none without one).
    DataController::BookList queryBookMarks() const;
    // Deletes a bookmark and refreshes the list when the database did; reloads in either case.
    void deleteBookMark(std::int64_t bookMarksID);
    // A catalogue address's key (AddressKey).
    static std::string interceptionLink(const std::string& path);
    // An excerpt without its "\n\r" and "\r".
    static std::string stringReplace(const std::string& text);
    void setExtraCellLineHidden();
    // Reads the folder's index.txt into the list; nothing changes when it cannot be read.
    void getChapterNameList();
    void reloadBookList();
    void progressSliderInit();
    void progressSliderAction(ui::Slider& slider);

    // The title the chapter row shows.
    std::string chapterTitle(std::size_t row) const;

    // Table.
    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override { return m_isBookMarkList; }
    bool respondsToCommitEditingStyle() const override { return true; }
    void commitEditingStyle(ui::TableView& table,
                            ui::TableViewCellEditingStyle style,
                            const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    std::optional<ui::TableViewCellEditingStyle> editingStyleForRow(ui::TableView&,
                                                                    const ui::IndexPath&) override {
        return ui::TableViewCellEditingStyle::Delete;
    }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    const ui::TableViewPtr& tableView() const { return m_tableView; }
    ui::SegmentedControl* chapterOrBookMark() const { return m_chapterOrBookMark.lock().get(); }
    const ui::ButtonPtr& dismissButton() const { return m_dismissButton; }
    const ui::ButtonPtr& upOrDownLoadButton() const { return m_upOrDownLoadButton; }
    const std::shared_ptr<ui::ImageView>& backgroundImageview() const { return m_backgroundImageview; }
    const ui::SliderPtr& progressSlider() const { return m_progressSlider; }
    const DataController::BookList& bookMarkArry() const { return m_bookMarkArry; }
    bool isBookMarkList() const { return m_isBookMarkList; }
    std::int64_t chapterNumber() const { return m_chapterNumber; }

private:
    std::shared_ptr<ChapterListViewController> self();
    // The theme, bookmark deletion, download and rotation notices, heard for the list's lifetime.
    void observeNotices();
    // Hands the tapped row over after kHandOverDelay, unless the list closes first.
    void handOverLater(std::function<void()> handOver);
    // Marks or unmarks the chapter row's cell when it is on screen.
    void markRow(int row, bool current);
    // Deletes through the database; true when it answered YES.
    bool deleteAndRefresh(std::int64_t bookMarksID);
    // Gives the right-hand bar button a new size and lets the bar place it again.
    void resizeBarButton(gfx::Size size);

    DataController::BookList m_bookMarkArry;
    bool m_isBookMarkList = false;
    std::int64_t m_chapterNumber = 0;
    bool m_observing = false;
    // A tapped row waits for its hand-over, under the loading notice.
    bool m_handingOver = false;
    ui::Lifetime m_handOvers;
    ns::ObserverToken m_pageDidFinish;
    // The current chapter's row is selected before the list has its final frame (the navigation
    // controller takes its bar's height from the view later): the table's height it was centred
    // for, so that a new height centres it again, until the reader scrolls the list.
    std::optional<double> m_centredHeight;
    ui::TableViewPtr m_tableView;
    std::weak_ptr<ui::SegmentedControl> m_chapterOrBookMark;
    ui::ButtonPtr m_dismissButton;
    ui::ButtonPtr m_upOrDownLoadButton;
    std::shared_ptr<ui::ImageView> m_backgroundImageview;
    ui::SliderPtr m_progressSlider;
};
