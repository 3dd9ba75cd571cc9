/*
 * Runs every browsing list of the discovery screens from one BrowseListKind. viewDidLoad attaches
 * the refresh controls and starts page 1; headerRereshing and footerRereshing take tickets from
 * the PagedBookList. send turns a ticket into a request, through the book requests for source-5
 * categories and through requestFor otherwise. answered or failedWith then hand the result back to
 * the list, reload the table and end the controls. The source-5 ranking first asks the ranking
 * index for genderRankId, and only then refreshes the list.
 */
#include "discovery/BrowseListViewController.h"

#include "core/AppSession.h"
#include "core/BookSource.h"
#include "core/MainStoryboard.h"
#include "core/ThemeColor.h"
#include "discovery/BookInfoTableViewCell.h"
#include "discovery/DiscoveryStyle.h"
#include "discovery/IndexAnswers.h"
#include "discovery/RowText.h"
#include "discovery/SearchRequests.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Strings.h"
#include "platform/gfx/Image.h"
#include "platform/kit/HUD.h"
#include "platform/net/Error.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "sources/requests/BookRequests.h"
#include "sources/requests/ServiceHosts.h"

namespace {

using Host = ServiceHosts::Host;
using HeaderSet = ServiceHosts::HeaderSet;
using Notice = PagedListRules::Notice;
using row_text::showCover;
using row_text::textOf;
using row_text::textOr;

// The template filled in, escaped whole; an address that cannot be formed fails without going out.
net::HttpRequest escapedRequest(const std::string& filled, HeaderSet headers) {
    std::optional<std::string> escaped = net::escapeAddress(filled);
    return ServiceHosts::requestWithHeaderSet(escaped ? *escaped : std::string(), headers);
}

// An error HUD shown for one second, without blocking touches behind it.
void showError(const char* text) {
    kit::HUD::showMessage(kit::HUDKind::Error, text, 1.0, kit::HUDMask::Clear);
}

}  // namespace

// m_kind is declared before m_list, so it is already moved in when m_list reads its rules here;
// swapping the two declarations would build the list from a moved-from kind.
BrowseListViewController::BrowseListViewController(BrowseListKind kind)
    : m_kind(std::move(kind)), m_list(m_kind.rules) {}

// Rebuilding the list drops the rows and paging state of the previous kind. This must run before
// viewDidLoad, which reads tabTitle and loadsMore only once.
void BrowseListViewController::configure(BrowseListKind kind) {
    m_kind = std::move(kind);
    m_list = PagedBookList(m_kind.rules);
}

void BrowseListViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    ui::TableView& table = tableView();
    table.registerCell(BookInfoTableViewCell::kReuseIdentifier, [] { return BookInfoTableViewCell::make(); });
    // Category lists have no pager title, so they are titled by m_category; setCategory must
    // therefore come before the view loads.
    if (m_kind.tabTitle.empty()) {
        setTitle(m_category);
        if (ui::NavigationController* nav = navigationController()) {
            nav->navigationBar().setTintColor(gfx::Color::white());
        }
    }
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    auto self = std::static_pointer_cast<BrowseListViewController>(sharedFromThis());
    // The header is always attached, while the footer exists only for kinds that load more, so
    // refreshFooter stays null for the source-5 rankings.
    refreshHeader = ui::RefreshHeader::attach(table, self, &BrowseListViewController::headerRereshing);
    if (m_kind.loadsMore) {
        refreshFooter = ui::RefreshFooter::attach(table, self, &BrowseListViewController::footerRereshing);
    }
    ThemeColor::followTheme(lifetime(), [this] { applyTheme(); });
    // Starting the header's refresh is what sends the first request; nothing else asks for page 1
    // at load.
    refreshHeader->beginRefreshing();
}

void BrowseListViewController::applyTheme() {
    discovery_style::themeNavigationBar(*this);
    const gfx::Color background = ThemeColor::at("comicCellBG");
    tableView().setBackgroundColor(background);
}

void BrowseListViewController::viewWillAppear(bool animated) {
    ui::TableViewController::viewWillAppear(animated);
    if (m_kind.rankTab) {
        if (AppState* state = AppState::current()) {
            state->session().setCurrentviewType(ViewType::List);
        }
    }
    if (ui::TabBarController* tabs = tabBarController()) {
        tabs->tabBar().setHidden(false);
    }
}

std::string BrowseListViewController::titleForPagerTabStripViewController(kit::PagerTabStripViewController&) {
    return m_kind.tabTitle;
}

void BrowseListViewController::headerRereshing() {
    // A ranking refresh does not take a ticket here: askRankingIndex takes it once the new
    // genderRankId is stored, because requestFor reads that id.
    if (m_kind.request == BrowseListKind::Request::Ranking) {
        // Every refresh asks the index again: a ranking id is never reused.
        ns::dispatchMain(lifetime().bind([this] { askRankingIndex(); }));
        return;
    }
    // Without a category there is nothing to ask source 5 for, so both controls are released at
    // once.
    if (m_kind.request == BrowseListKind::Request::ZhuiShuCategory && m_category.empty()) {
        endControls(true, true);
        return;
    }
    PagedBookList::Ticket ticket = m_list.refresh();
    // Rank tabs send on the next turn of the main queue, after refresh() has already taken the
    // ticket.
    if (m_kind.rankTab) {
        ns::dispatchMain(lifetime().bind([this, ticket] { send(ticket); }));
        return;
    }
    send(ticket);
}

void BrowseListViewController::footerRereshing() {
    if (m_kind.request == BrowseListKind::Request::ZhuiShuCategory && m_category.empty()) {
        endControls(false, true);
        return;
    }
    // Nothing at the end of paging, nor while the counter's page is on its way.
    std::optional<PagedBookList::Ticket> ticket = m_list.loadMore();
    if (!ticket) {
        endControls(false, true);
        return;
    }
    send(*ticket);
}

void BrowseListViewController::askRankingIndex() {
    BookRequests::getZhuiShuRankList(lifetime().bind(
        [this](const std::optional<ns::Value>& answer, const std::optional<net::Error>& error) {
            // The first ranking of the tab's side; anything else is the same error.
            std::optional<std::string> id =
                error ? std::nullopt : index_answers::firstRankingId(answer, m_kind.genderKey);
            // A transport error, an unreadable index and a side with no ranking all land here.
            // Only the header is ended, since rankings have no footer.
            if (!id) {
                endControls(true, false);
                showError(kRankingIndexMessage);
                return;
            }
            genderRankId = *id;
            send(m_list.refresh());
        }));
}

net::HttpRequest BrowseListViewController::requestFor(std::int64_t page) const {
    // Offset of the first book of a page, 20 a page: page 1 gives 0 and page 3 gives 40. Only the
    // chart and the source-6 category use it; source 4 sends the page number itself.
    const std::int64_t offset = (page - 1) * 20;
    net::HttpRequest request;
    switch (m_kind.request) {
        case BrowseListKind::Request::Chart:
            request = escapedRequest(
                ServiceHosts::baseAddress(Host::LeiDian) +
                    ns::format("/api/search/appNovelBangdan?from=leidan&n=20&s=%zd&src=leidain&type=%@",
                               offset, m_kind.chartType),
                HeaderSet::LeiDianApp);
            break;
        case BrowseListKind::Request::Ranking:
            // The id goes in as one path segment: ids of letters and digits are unchanged.
            request = ServiceHosts::requestWithHeaderSet(
                ServiceHosts::baseAddress(Host::ZhuiShu) + "/ranking/" + net::escapeComponent(genderRankId),
                HeaderSet::None);
            break;
        case BrowseListKind::Request::SouGouCategory:
            return search_requests::souGou(m_category, page);
        case BrowseListKind::Request::LeiDianCategory:
            return escapedRequest(
                ServiceHosts::baseAddress(Host::LeiDian) +
                    ns::format("/api/search/appNovelList?from=list_kehuan&n=20&q=%@&s=%zd&src=leidain",
                               net::escapeQueryValue(m_category), offset),
                HeaderSet::LeiDianLowerCase);
        case BrowseListKind::Request::YiSouCategory:
            return escapedRequest(
                ServiceHosts::baseAddress(Host::YiSou) +
                    ns::format(
                        "/api/bookapp/search.m?word=%@&type=2&sort_type=0&page_id=%zd&count=20&cid=eef_"
                        "&version=002&os=ios&udid=0d2e4c6a8b1f3e5d7c9a0b2d4f6e8c1a3b5d7f90&appverion=1024"
                        "&ch=bnf1349_10388_001",
                        net::escapeQueryValue(m_category), page),
                HeaderSet::None);
        case BrowseListKind::Request::ZhuiShuCategory:
            break;
    }
    // Only the cases that break out of the switch get the ten-second timeout and accept any
    // certificate; the category requests of sources 3, 6 and 4 return above without these
    // settings.
    request.setTimeoutInterval(kRankTimeout);
    request.setAllowsInvalidCertificates(true);
    return request;
}

void BrowseListViewController::send(const PagedBookList::Ticket& ticket) {
    // Source-5 categories go through the book requests with the category, page and side. Their
    // failure carries no error code, so failedWith shows no network message for them.
    if (m_kind.request == BrowseListKind::Request::ZhuiShuCategory) {
        BookRequests::getZhuiShuCateContentListTask(
            lifetime().bind([this, ticket](const std::optional<ns::Value>& answer,
                                           const std::optional<net::Error>& error) {
                if (error) {
                    failedWith(ticket, std::nullopt);
                    return;
                }
                answered(ticket, answer);
            }),
            m_category, ticket.page, cateSource);
        return;
    }
    // Only kinds with cancelsRunning drop the running request; the others let an older request
    // finish alongside the new one.
    if (m_kind.cancelsRunning && runningTask) {
        runningTask->cancel();
    }
    // The request kind is copied into the callback so it judges the reply by the kind it was sent
    // for, even if configure changes m_kind later.
    const BrowseListKind::Request kind = m_kind.request;
    // Held by the scope: a list that leaves stops asking.
    runningTask = lifetime().hold(net::DataTask::make(
        requestFor(ticket.page),
        lifetime().bind([this, ticket, kind](const std::string& data, const std::optional<net::HttpResponse>&,
                                             const std::optional<net::Error>& error) {
            if (error) {
                failedWith(ticket, error->codeValue());
                return;
            }
            std::optional<ns::Value> answer;
            if (kind == BrowseListKind::Request::Chart || kind == BrowseListKind::Request::SouGouCategory) {
                // Only the chart and the source-3 answers are checked for valid UTF-8 before
                // parsing. Failing the ticket here bypasses take(), so no row changes, and both
                // controls end.
                if (!ns::isValidUtf8(data)) {
                    // The chart says nothing; the source-3 list calls it unreadable.
                    m_list.failed(ticket);
                    if (kind == BrowseListKind::Request::SouGouCategory) {
                        showError(kParseErrorMessage);
                    }
                    endControls(true, true);
                    return;
                }
            }
            // An empty body from sources 6 and 4 reaches the list as no answer at all rather than
            // as a failed parse. Other kinds parse even an empty body.
            if (data.empty() && (kind == BrowseListKind::Request::LeiDianCategory ||
                                 kind == BrowseListKind::Request::YiSouCategory)) {
                answer = std::nullopt;
            } else {
                answer = ns::parseJson(data);
            }
            answered(ticket, answer);
        })));
    // The task is built suspended by make and only starts here, after runningTask holds it.
    runningTask->resume();
}

void BrowseListViewController::failedWith(const PagedBookList::Ticket& ticket,
                                          const std::optional<int>& code) {
    // The table is reloaded because failing a ticket may change the rows the list reports.
    m_list.failed(ticket);
    tableView().reloadData();
    // The header ends only when the failed ticket was page 1, the refresh; a failed load-more
    // leaves a running refresh alone. The footer always ends.
    endControls(ticket.page == 1, true);
    if (!m_kind.rankTab) {
        return;
    }
    // A missing code matches neither case, and any other error code shows nothing.
    if (code == static_cast<int>(net::ErrorCode::NotConnectedToInternet)) {
        showError(kNotConnectedMessage);
    } else if (code == static_cast<int>(net::ErrorCode::TimedOut)) {
        showError(kTimedOutMessage);
    }
}

void BrowseListViewController::answered(const PagedBookList::Ticket& ticket,
                                        const std::optional<ns::Value>& answer) {
    PagedBookList::Outcome outcome = m_list.take(ticket, answer);
    // A stale outcome leaves the rows and table untouched, and the header stays as the newer
    // refresh left it.
    if (outcome.stale) {
        // A request of an earlier refresh: only the load-more it came from ends.
        endControls(false, true);
        return;
    }
    if (outcome.notice == Notice::ParseError) {
        showError(kParseErrorMessage);
    } else if (outcome.notice == Notice::NoMoreBooks) {
        kit::HUD::showMessage(kit::HUDKind::Warning, kNoMoreBooksMessage, 1.0, kit::HUDMask::Clear);
    }
    // A further page is sent at once, so the footer keeps spinning: the second argument below is
    // false until a page comes back with no further one.
    if (outcome.further) {
        send(*outcome.further);
    }
    tableView().reloadData();
    endControls(true, !outcome.further);
}

void BrowseListViewController::endControls(bool header, bool footer) {
    // Either control may be absent, since the header exists only after viewDidLoad and the footer
    // only for kinds that load more.
    if (header && refreshHeader) {
        refreshHeader->endRefreshing();
    }
    if (footer && refreshFooter) {
        refreshFooter->endRefreshing();
    }
}

int BrowseListViewController::numberOfRows(ui::TableView&, int) {
    return static_cast<int>(m_list.rows().size());
}

std::optional<double> BrowseListViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return BookInfoTableViewCell::kRowHeight;
}

ui::TableViewCellPtr BrowseListViewController::cellForRow(ui::TableView& table,
                                                          const ui::IndexPath& indexPath) {
    std::shared_ptr<BookInfoTableViewCell> cell = BookInfoTableViewCell::dequeue(table, indexPath);
    // A row outside the current list is returned as the dequeued cell, unfilled.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_list.rows().size())) {
        fillCell(*cell, m_list.rows()[static_cast<size_t>(indexPath.row)]);
    }
    return cell;
}

void BrowseListViewController::fillCell(BookInfoTableViewCell& cell, const ns::Value& row) const {
    cell.bookNameLable->setText(textOr(row[m_kind.titleKey], ""));
    std::optional<std::string> cover = textOf(row[m_kind.coverKey]);
    if (m_kind.agentCover && cover) {
        // Only "/agent/" followed by the address: anything else shows the placeholder.
        std::vector<std::string> parts = ns::split(*cover, "/agent/");
        cover = parts.size() == 2 ? std::optional<std::string>(parts[1]) : std::nullopt;
    }
    showCover(*cell.bookCover, cover);
    cell.bookauthorLable->setText(textOr(row["author"], "未知"));
    std::optional<std::string> summary = textOf(row[m_kind.summaryKey]);
    // A missing summary always reads "暂无"; an empty one does so only for kinds with
    // emptySummaryShowsFallback, and otherwise stays blank.
    if (!summary || (summary->empty() && m_kind.emptySummaryShowsFallback)) {
        summary = "暂无";
    }
    cell.bookSummayLable->setText(*summary);
    if (m_kind.statusLine) {
        cell.bookTypeLable->setText(textOr(row["status"], "连载中"));
    } else {
        // With an empty categoryKey, as in the source-6 category lists, a list for category "X"
        // reads "X | 服务器6".
        const std::string category =
            m_kind.categoryKey.empty() ? m_category : textOr(row[m_kind.categoryKey], "其他");
        cell.bookTypeLable->setText(ns::format("%@ | %@", category, ns::format("服务器%zd", m_kind.source)));
    }
    bool finished = false;
    switch (m_kind.statusMark) {
        case BrowseListKind::StatusMark::Hidden:
            break;
        case BrowseListKind::StatusMark::AlwaysFinished:
            finished = true;
            break;
        case BrowseListKind::StatusMark::StatusIsOne:
            // Both a readable "status" and its integer value 1 are needed; any other status, or
            // none, shows "lianzai_flag".
            finished = textOf(row["status"]) && row["status"].integerValue() == 1;
            break;
        case BrowseListKind::StatusMark::StatusIsWanBen:
            finished = textOf(row["status"]) == std::optional<std::string>("完本");
            break;
    }
    // Hidden hides the image on every row, overriding whatever image a reused cell carried.
    const bool marked = m_kind.statusMark != BrowseListKind::StatusMark::Hidden;
    cell.bookhotImageView->setHidden(!marked);
    if (marked) {
        cell.bookhotImageView->setImage(gfx::Image::named(finished ? "wanben_flag" : "lianzai_flag"));
    }
    cell.bookSeverLabel->setHidden(!m_kind.showsServer);
    if (m_kind.showsServer) {
        cell.bookSeverLabel->setText(ns::format("服务器%zd", m_kind.source));
    }
}

std::pair<std::string, BookDetailOpening> BrowseListViewController::detailFor(const ns::Value& row) const {
    BookDetailOpening opening;
    opening.bookName = textOr(row[m_kind.titleKey], "");
    // The source is copied so that the default case can replace it, and the scene is chosen from
    // the replaced value.
    std::int64_t source = m_kind.source;
    switch (source) {
        case sourceCode(BookSource::ZhuiShu):
            opening.bookTocID = textOr(row["_id"], "");
            break;
        case sourceCode(BookSource::LeiDian):
            opening.bookLeiDianID = textOr(row["id"], "");
            break;
        case sourceCode(BookSource::YiSou):
            opening.bookGID = textOr(row["gid"], "");
            break;
        default:
            // A list of any other service opens its rows as SouGou rows.
            source = sourceCode(BookSource::SouGou);
            opening.bookId = textOr(row["id"], "");
            opening.bookMd = textOr(row["bookMd"], "");
            // Only rows opened as SouGou rows hand the whole row to the detail screen.
            opening.bookInfoDic = row;
            break;
    }
    return {row_text::detailScene(source), opening};
}

void BrowseListViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_list.rows().size())) {
        return;
    }
    // The row as it is at the tap: an answer before a deferred tap runs cannot change the book.
    ns::Value row = m_list.rows()[static_cast<size_t>(indexPath.row)];
    if (!m_kind.deferredTap) {
        openDetail(row);
        return;
    }
    ns::dispatchMain(lifetime().bind([this, row] { openDetail(row); }));
}

void BrowseListViewController::openDetail(const ns::Value& row) {
    // The scene identifier and the opening come from the same row, so they always describe one
    // book.
    auto [identifier, opening] = detailFor(row);
    pushBookDetail(navigationController(), identifier, opening);
}
