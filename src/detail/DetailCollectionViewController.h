#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookDetailOpening.h"
#include "core/BookModel.h"
#include "core/BookSource.h"
#include "core/DataController.h"
#include "detail/BookCaching.h"
#include "detail/DetailFirstFuncActionDelegate.h"
#include "detail/DetailMember.h"
#include "detail/DetailRecords.h"
#include "detail/SouGouDetailJumpChapterDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/CollectionViewController.h"
#include "sources/requests/SourceTable.h"

class DetailTuiJianlCollectionReusableView;

// The book detail screen of an online source (3 SouGou, 4 YiSou, 5 ZhuiShu, 6 LeiDian): one design,
// its differences in a table of members (DetailMember). It loads the book's detail, its whole
// catalogue and its recommendations once, shows them in three sections (the head cell, the summary
// cell, the grid of recommendations under its header), and keeps the shelf state that titles the
// head cell's cache button.
//
// A pending request holds the screen: its completion always finds it, also after the user has left,
// and closes or completes the HUD as usual; a failure after the user left only closes it, with no
// report over the screen now in front. The notification handlers and the actions' callbacks are
// bound to the screen's lifetime, which ends when it is popped.
class DetailCollectionViewController : public ui::CollectionViewController,
                                       public DetailFirstFuncActionDelegate,
                                       public SouGouDetailJumpChapterDelegate,
                                       public BookDetailScreen {
public:
    static constexpr const char* kLoadingText = "玩命加载中...";
    static constexpr std::int32_t kHeadHeight = 240;
    static constexpr std::int32_t kSummaryBaseHeight = 60;
    static constexpr std::int64_t kSummaryMaxTextHeight = 90;
    static constexpr double kHeaderHeight = 30;

    ~DetailCollectionViewController() override;

    // The screen's source.
    BookSource source() const;
    const DetailMember& member() const { return m_member; }

    // ----- Opening properties common to the four members (the ids are each member's own) -----
    // The title of the list the user came from: the SouGou recommendations' keyword, and what the
    // actions match the reading screen's download request against.
    std::string bookName;
    // Sets the member's ids and the name, as an opener does (a recommendation's tap, tests).
    virtual void setOpeningIds(const std::string& firstId, const std::string& secondId) = 0;
    virtual std::array<std::string, 2> openingIds() const = 0;
    // The lists' way in: the name, then the properties the member reads.
    void setOpening(const BookDetailOpening& opening) final;

    // ----- State -----
    std::int64_t commicSumHeight = 0;
    bool haveDL = false;
    std::int64_t PK = 0;
    std::shared_ptr<BookModel> downLoadBook;
    const DetailRecord& bookModel() const { return m_bookModel; }
    const ChapterList& bookChapterListArry() const { return m_chapters; }
    const std::vector<Recommendation>& tuiJianBookArry() const { return m_recommendations; }
    const ui::CollectionViewFlowLayoutPtr& flowLayout() const { return m_flowLayout; }
    const std::shared_ptr<DetailTuiJianlCollectionReusableView>& headerView() const { return m_headerView; }

    // ----- Loading -----
    void loadBookInfoData();
    void loadBookMuLuList();
    void loadBookRecommendList();
    void loadRecommendedOfBookList();
    // What the detail and catalogue completions do with an answer that arrived (an answer that did
    // not parse reads as an empty dictionary); benchmarks hand answers in through them.
    void readDetailAnswer(const ns::Value& answer);
    void readCatalogueAnswer(const ns::Value& answer);
    // The shelf check: the shelf row's key, whether the book is on the shelf, its download task.
    void checkShelfState();

    // The height in points the text needs in the system font of the size within the width (at most
    // 20,000 points, the last visible line truncated).
    static double heigtOfLabelForFromString(const std::string& text,
                                            double width,
                                            double fontSize,
                                            double lineSpace);
    // Hides (or shows) every tab bar among the direct subviews of the tab bar controller's view.
    void hiddenTabBar();
    void showTabBar();

    // ----- The view -----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSections(ui::CollectionView&) override { return 3; }
    int numberOfItems(ui::CollectionView&, int section) override;
    ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collection,
                                          const ui::IndexPath& indexPath) override;
    ui::CollectionReusableViewPtr viewForSupplementaryElement(ui::CollectionView& collection,
                                                              const std::string& kind,
                                                              const ui::IndexPath& indexPath) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&,
                                         ui::CollectionViewFlowLayout&,
                                         const ui::IndexPath& indexPath) override;
    std::optional<gfx::Size> referenceSizeForHeader(ui::CollectionView&,
                                                    ui::CollectionViewFlowLayout&,
                                                    int) override;
    std::optional<gfx::Size> referenceSizeForFooter(ui::CollectionView&,
                                                    ui::CollectionViewFlowLayout&,
                                                    int) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) override;

    // ----- The actions of the head and summary cells and the reading screen's download request -----
    bool answersTo(DetailFirstFuncActionDelegate::Action) const override { return true; }
    // Opens the reading screen at the saved position (chapter 0 without one).
    void readBookAction(const gfx::ImagePtr& cover) override;
    void shareBtnAction(const gfx::ImagePtr& cover) override;
    // Puts the book on the shelf and queues it, or queues its re-download or its new chapters.
    void downLoadBtnAction(const gfx::ImagePtr& cover) override;
    void lookMuLuBtnAction(const gfx::ImagePtr& cover) override;
    bool answersToJumpToFixedChapter() const override { return true; }
    // Opens the reading screen at the last chapter.
    void jumpToFixedChapter() override;
    // The reading screen's request to keep the book it shows: [name, author]; acted on only by the
    // screen of that very book.
    void souGoudownloadOrUpdate(const ns::Notification& notification);
    // The start chapter of the read action: the saved chapter, within the list.
    static std::int64_t startChapter(const BookModel* saved, std::size_t chapterCount);
    // The catalogue address, the read action's web path and the task ids of this book.
    std::string catalogueUrl() const;
    // What the cache action stores and queues for this book.
    CacheBook cacheBook(const gfx::ImagePtr& cover) const;
    CacheResult lastCacheResult;

    // The failure report of a request: the HUD closes and the error shows the message, or the
    // network's absence.
    static void reportFailure(const std::string& message);

protected:
    explicit DetailCollectionViewController(BookSource source);
    // The member's own opening properties, those present.
    virtual void takeOpening(const BookDetailOpening& opening) = 0;

private:
    friend struct DetailMemberAccess;

    std::shared_ptr<DetailCollectionViewController> self();
    void completeLoadingHud();
    // Sends one of the member's requests (nothing when it has none) with the screen's values; the
    // answer or the failure goes to the method named.
    void send(DetailRequest request,
              void (DetailCollectionViewController::*onAnswer)(const ns::Value&),
              void (DetailCollectionViewController::*onFailure)());
    // A request's failure: its report, or, once the user has left, only the HUD closed.
    void failed(const std::string& message);
    void detailFailed();
    void catalogueFailed();
    void readRecommendationAnswer(const ns::Value& answer);
    void recommendationsFailed();
    void afterFinishNotice(const std::optional<std::string>& finishedName);
    void configureHeadCell(DetailFirstCollectionViewCell& cell);
    void reload();
    // The reading screen's opening at a chapter of the list.
    void openReader(std::int64_t chapter, const gfx::ImagePtr& image, const std::string& webPath);

    const DetailMember& m_member;
    DetailRecord m_bookModel;
    ChapterList m_chapters;
    std::vector<Recommendation> m_recommendations;
    ui::CollectionViewFlowLayoutPtr m_flowLayout;
    std::shared_ptr<DetailTuiJianlCollectionReusableView> m_headerView;
};

// Source 3.
class SouGouDetailCollectionViewController : public DetailCollectionViewController {
public:
    SouGouDetailCollectionViewController();
    std::string bookId;
    std::string bookMd;
    // The list entry the opener came from, kept with the screen.
    ns::Value bookInfoDic;
    void setOpeningIds(const std::string& firstId, const std::string& secondId) override;
    std::array<std::string, 2> openingIds() const override { return {bookId, bookMd}; }

protected:
    void takeOpening(const BookDetailOpening& opening) override;
};

// Source 4.
class YiSouDetailCollectionViewController : public DetailCollectionViewController {
public:
    YiSouDetailCollectionViewController();
    std::string bookGID;
    ns::Value bookInfoDic;
    void setOpeningIds(const std::string& firstId, const std::string& secondId) override;
    std::array<std::string, 2> openingIds() const override { return {bookGID, ""}; }

protected:
    void takeOpening(const BookDetailOpening& opening) override;
};

// Source 5.
class ZhuiShuDetailCollectionViewController : public DetailCollectionViewController {
public:
    ZhuiShuDetailCollectionViewController();
    std::string bookTocID;
    void setOpeningIds(const std::string& firstId, const std::string& secondId) override;
    std::array<std::string, 2> openingIds() const override { return {bookTocID, ""}; }

protected:
    void takeOpening(const BookDetailOpening& opening) override;
};

// Source 6.
class LeiDianDetailCollectionViewController : public DetailCollectionViewController {
public:
    LeiDianDetailCollectionViewController();
    std::string bookLeiDianID;
    void setOpeningIds(const std::string& firstId, const std::string& secondId) override;
    std::array<std::string, 2> openingIds() const override { return {bookLeiDianID, ""}; }

protected:
    void takeOpening(const BookDetailOpening& opening) override;
};
