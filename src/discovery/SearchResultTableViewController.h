#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/BookDetailOpening.h"
#include "discovery/SearchAnswers.h"
#include "platform/foundation/Value.h"
#include "platform/net/DataTask.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewController.h"

class BookInfoTableViewCell;

// The search results ("searchResultTableViewController"): one keyword sent to source 5 (ZhuiShu),
// source 4 (YiSou) and source 6 (LeiDian) at once, their rows listed in the order the answers
// arrive, titles holding a title-filter word left out. Pulling down searches again; pulling up
// asks each service for its next page; a row opens its book's detail screen.
//
// A service whose page came back empty (sources 5 and 4) is not asked again until the next
// pull-to-refresh. Each service has one request running at most: a new request cancels the running one, and
// an answer of a request that is no longer the service's current one changes nothing, so a restart never
// lists an older search's page or skips a page.
class SearchResultTableViewController : public ui::TableViewController {
public:
    // One accepted row: the service's dictionary as received, and the service that answered it.
    struct Row {
        ns::Value book;
        int source = 0;
    };

    static constexpr const char* kSceneIdentifier = "searchResultTableViewController";
    static constexpr const char* kParseErrorMessage = "数据解析错误，请稍后再试";
    // The counter of source 5 or 4 after an answer with an empty page: load-more skips the service
    // until the next restart.
    static constexpr std::int64_t kExhausted = -1;

    SearchResultTableViewController();

    // The search text, also the title; set before the view loads.
    const std::string& keyword() const { return m_keyword; }
    void setKeyword(std::string keyword) { m_keyword = std::move(keyword); }

    std::vector<Row> booksList;
    net::DataTask::Ptr zhuiShuSearchResultTask;
    net::DataTask::Ptr getSearchResultTask;
    net::DataTask::Ptr leiDianSearchResultTask;
    std::int64_t resultPageOfZhuShu = 0;
    std::int64_t resultPageOfYiSou = 1;
    std::int64_t resultFromNumberOfLeiDian = 0;
    std::int64_t resultPage = 1;

    std::shared_ptr<ui::RefreshHeader> refreshHeader;
    std::shared_ptr<ui::RefreshFooter> refreshFooter;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Pull-to-refresh: every counter back to its start, the list emptied, then the three first pages
    // asked for on the main queue (source 5, 4, 6).
    void headerRereshing();
    // Load-more: the next page of source 5, 6 and 4.
    void footerRereshing();
    // The single requests for the current counters.
    void getZhuiShuSearchResult();
    void getYiSouSearchResult();
    void leiDianSourceSearchResult();
    // The source-3 search: built, started by nothing.
    void getSearchResult();

    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

    // What a row shows, by its service.
    static void fillCell(BookInfoTableViewCell& cell, const Row& row);
    // The detail scene a row opens and the properties it is given.
    static std::pair<std::string, BookDetailOpening> detailFor(const Row& row);
    // Opens the row's detail screen on this screen's navigation stack.
    void openDetail(const Row& row);

private:
    using Completion = net::DataTask::Completion;
    // Starts a request as `slot`'s current one, cancelling the running one.
    void start(net::DataTask::Ptr& slot,
               net::HttpRequest request,
               void (SearchResultTableViewController::*answer)(const std::string&));
    void endRefreshing();
    // Schedules the requests on the main queue, in this order.
    void schedule(const std::vector<void (SearchResultTableViewController::*)()>& requests);
    // Appends the page's entries as rows of `source`.
    void append(const search_answers::Page& page, int source);
    void zhuiShuAnswered(const std::string& data);
    void yiSouAnswered(const std::string& data);
    void leiDianAnswered(const std::string& data);
    void souGouAnswered(const std::string& data);
    void applyTheme();

    std::string m_keyword;
};
