#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/BookDetailOpening.h"
#include "discovery/PagedBookList.h"
#include "platform/foundation/Value.h"
#include "platform/kit/PagerTabStripViewController.h"
#include "platform/net/DataTask.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewController.h"

class BookInfoTableViewCell;

// What a browsing list is: which service it lists, how it asks for a page, how it takes the
// answer (its `PagedListRules`), how its rows look and which detail screen a row opens. The four
// rank tabs and the category lists of sources 5, 3, 6 and 4 are one screen each configured by one
// of these records (see BrowseLists.h).
struct BrowseListKind {
    enum class Request {
        Chart,            // source 6 chart, "type" = `chartType`, 20 a page by "s"
        Ranking,          // source 5: the ranking index, then the first ranking of `genderKey`
        ZhuiShuCategory,  // source 5 category, through the book requests
        SouGouCategory,   // source 3 keyword search with the category name
        LeiDianCategory,  // source 6 category list, 20 a page by "s"
        YiSouCategory,    // source 4 category search, by page number
    };
    // The mark in the row's status image.
    enum class StatusMark {
        Hidden,
        AlwaysFinished,  // "wanben_flag" on every row
        StatusIsOne,     // "wanben_flag" when "status" reads 1, else "lianzai_flag"
        StatusIsWanBen,  // "wanben_flag" when "status" is the text "完本", else "lianzai_flag"
    };

    Request request = Request::Chart;
    int source = 6;
    // A rank tab's title in the pager; empty for the category lists, titled by their category.
    std::string tabTitle;
    std::string chartType;
    std::string genderKey;
    PagedListRules rules;
    bool loadsMore = true;
    // Rank tabs: their own requests wait 10 seconds and accept any certificate, and a failure
    // tells "not connected" and "timed out" apart.
    bool rankTab = false;
    // Sources 3, 6 and 4: a new request cancels the running one.
    bool cancelsRunning = false;
    // Sources 6 and 4 open the detail screen on the next turn of the main queue.
    bool deferredTap = false;

    // Row look: the keys of title, cover, summary and category; the cover behind "/agent/";
    // an empty summary shows the fallback too; the category line takes the list's title instead
    // of a key (empty `categoryKey`), or is the row's status (source 3).
    std::string titleKey;
    std::string coverKey;
    bool agentCover = false;
    std::string summaryKey = "desc";
    bool emptySummaryShowsFallback = false;
    std::string categoryKey;
    bool statusLine = false;
    StatusMark statusMark = StatusMark::Hidden;
    bool showsServer = false;
};

// A paged list of books of one service: pull-to-refresh asks page 1 again, load-more the next
// page, a row opens its book's detail screen. See BrowseListKind and PagedBookList.
class BrowseListViewController : public ui::TableViewController, public kit::PagerTabStripChildItem {
public:
    static constexpr const char* kParseErrorMessage = "数据解析错误，请稍后再试";
    static constexpr const char* kNoMoreBooksMessage = "没有更多的书籍了";
    static constexpr const char* kNotConnectedMessage = "请检查您的网络";
    static constexpr const char* kTimedOutMessage = "请求超时!";
    static constexpr const char* kRankingIndexMessage = "请求出错，稍后再试！";
    // The rank tabs' own requests give up after this many seconds.
    static constexpr double kRankTimeout = 10;

    explicit BrowseListViewController(BrowseListKind kind);

    const BrowseListKind& kind() const { return m_kind; }
    const PagedBookList& list() const { return m_list; }
    const std::vector<ns::Value>& booksList() const { return m_list.rows(); }

    // The category listed (the screen title, the request's word); set before the view loads.
    const std::string& category() const { return m_category; }
    void setCategory(std::string category) { m_category = std::move(category); }
    // Source-5 categories: 0 the male side, anything else the female side.
    std::int64_t cateSource = 0;
    // The ranking the source-5 rank tab shows, from the last ranking index.
    std::string genderRankId;

    std::shared_ptr<ui::RefreshHeader> refreshHeader;
    std::shared_ptr<ui::RefreshFooter> refreshFooter;
    // The running request of the lists that send their own (cancelled by a newer one).
    net::DataTask::Ptr runningTask;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void headerRereshing();
    void footerRereshing();

    std::string titleForPagerTabStripViewController(kit::PagerTabStripViewController& pager) override;

    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

    // What a row shows in this list.
    void fillCell(BookInfoTableViewCell& cell, const ns::Value& row) const;
    // The detail scene a row opens and what it is given.
    std::pair<std::string, BookDetailOpening> detailFor(const ns::Value& row) const;
    // The request for a page of this list (not the source-5 ones, which the book requests build).
    net::HttpRequest requestFor(std::int64_t page) const;

protected:
    // Another kind, before the view loads.
    void configure(BrowseListKind kind);
    PagedBookList& pagedList() { return m_list; }
    // Takes the parsed answer of a ticket's request: rows, notices, a further page, the table.
    void answered(const PagedBookList::Ticket& ticket, const std::optional<ns::Value>& answer);

private:
    void send(const PagedBookList::Ticket& ticket);
    void askRankingIndex();
    void failedWith(const PagedBookList::Ticket& ticket, const std::optional<int>& errorCode);
    void endControls(bool header, bool footer);
    void openDetail(const ns::Value& row);
    void applyTheme();

    BrowseListKind m_kind;
    PagedBookList m_list;
    std::string m_category;
};
