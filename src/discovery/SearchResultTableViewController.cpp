/*
 * Runs one keyword against three book-search services at once and lists their rows in a single
 * table, in the order the answers arrive. Pulling down resets every per-service counter, empties
 * the list and schedules the three first requests. Pulling up schedules the next page of each
 * service that still has results. Each request goes through start, which keeps one running task
 * per slot and drops answers from replaced tasks. Each service's answer handler parses the page,
 * appends its rows tagged with the source number, advances that service's counter and reloads.
 * fillCell and detailFor then read each row's dictionary with that service's own keys.
 */
#include "discovery/SearchResultTableViewController.h"

#include "core/BookSource.h"
#include "core/Common.h"
#include "core/ThemeColor.h"
#include "discovery/BookInfoTableViewCell.h"
#include "discovery/DiscoveryStyle.h"
#include "discovery/RowText.h"
#include "discovery/SearchAnswers.h"
#include "discovery/SearchRequests.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Strings.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "sources/text/HtmlText.h"

namespace {

using row_text::showCover;
using row_text::textOf;
using row_text::textOr;

// The category shown in the line: its text, or "未知" when missing or empty.
std::string categoryOf(const ns::Value& value) {
    // An empty string counts as missing, so a category of "" also shows "未知".
    std::optional<std::string> text = textOf(value);
    return text && !text->empty() ? *text : "未知";
}

}  // namespace

SearchResultTableViewController::SearchResultTableViewController() = default;

void SearchResultTableViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    ui::TableView& table = tableView();
    table.registerCell(BookInfoTableViewCell::kReuseIdentifier, [] { return BookInfoTableViewCell::make(); });
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setTintColor(gfx::Color::white());
    }
    // The keyword must already be set, because the title is read only once, here.
    setTitle(m_keyword);
    const gfx::Color background = ThemeColor::at("comicCellBG");
    table.setBackgroundColor(background);
    view()->setBackgroundColor(background);
    auto self = std::static_pointer_cast<SearchResultTableViewController>(sharedFromThis());
    // Both controls hold the shared pointer of this screen and call the misspelled refresh methods
    // as their actions.
    refreshHeader = ui::RefreshHeader::attach(table, self, &SearchResultTableViewController::headerRereshing);
    refreshFooter = ui::RefreshFooter::attach(table, self, &SearchResultTableViewController::footerRereshing);
    // Beginning the header's refresh here starts the first search, so the screen opens already
    // loading.
    refreshHeader->beginRefreshing();
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    // The theme callback is tied to the screen's lifetime.
    ThemeColor::followTheme(lifetime(), [this] { applyTheme(); });
}

void SearchResultTableViewController::applyTheme() {
    discovery_style::themeNavigationBar(*this);
}

void SearchResultTableViewController::viewWillAppear(bool animated) {
    ui::TableViewController::viewWillAppear(animated);
    if (ui::TabBarController* tabs = tabBarController()) {
        tabs->tabBar().setHidden(false);
    }
}

void SearchResultTableViewController::headerRereshing() {
    // The start values match the header defaults: SouGou page 1, YiSou page 1, ZhuiShu zero pages
    // received, LeiDian offset zero. kExhausted is cleared here too.
    resultPage = 1;
    resultPageOfYiSou = 1;
    resultPageOfZhuShu = 0;
    resultFromNumberOfLeiDian = 0;
    booksList.clear();
    if (refreshFooter) {
        // Without this, a footer that was marked as having no more data would stay that way for
        // the new search.
        refreshFooter->resetNoMoreData();
    }
    // Reloading before any answer arrives clears the old rows from the screen at once.
    tableView().reloadData();
    // Each request cancels its service's running task through start, so the older search's answers
    // are dropped.
    schedule({&SearchResultTableViewController::getZhuiShuSearchResult,
              &SearchResultTableViewController::getYiSouSearchResult,
              &SearchResultTableViewController::leiDianSourceSearchResult});
}

void SearchResultTableViewController::footerRereshing() {
    // A service that answered an empty page has nothing more for this keyword.
    std::vector<void (SearchResultTableViewController::*)()> requests;
    if (resultPageOfZhuShu != kExhausted) {
        requests.push_back(&SearchResultTableViewController::getZhuiShuSearchResult);
    }
    // LeiDian has no exhausted marker and is asked on every load-more.
    requests.push_back(&SearchResultTableViewController::leiDianSourceSearchResult);
    if (resultPageOfYiSou != kExhausted) {
        requests.push_back(&SearchResultTableViewController::getYiSouSearchResult);
    }
    schedule(requests);
}

void SearchResultTableViewController::schedule(
    const std::vector<void (SearchResultTableViewController::*)()>& requests) {
    for (auto request : requests) {
        // Each request is dispatched separately on the main queue, bound to the screen's lifetime,
        // and runs in vector order.
        ns::dispatchMain(lifetime().bind([this, request] { (this->*request)(); }));
    }
}

void SearchResultTableViewController::start(
    net::DataTask::Ptr& slot,
    net::HttpRequest request,
    void (SearchResultTableViewController::*answer)(const std::string&)) {
    if (slot) {
        // The cancelled task's completion may still run, but it is then no longer current and
        // changes nothing.
        slot->cancel();
    }
    // The shared weak pointer is filled only after the task exists, so the completion can compare
    // itself with whatever the slot holds when it runs.
    auto current = std::make_shared<std::weak_ptr<net::DataTask>>();
    // A pointer to the member slot, so the completion reads the slot's value at answer time rather
    // than at start time.
    net::DataTask::Ptr* slotAddress = &slot;
    net::DataTask::Ptr task = net::DataTask::make(
        std::move(request),
        lifetime().bind([this, current, slotAddress, answer](const std::string& data,
                                                             const std::optional<net::HttpResponse>&,
                                                             const std::optional<net::Error>& error) {
            // The slot lives in the screen, which is alive here. An answer of a request that was
            // replaced (or cancelled) changes nothing.
            bool isCurrent = !error && slotAddress->get() == current->lock().get() && *slotAddress;
            if (isCurrent) {
                (this->*answer)(data);
            }
            // This runs for every answer, including errors and stale ones, so the first service to
            // answer stops both spinners while the other services may still be loading.
            endRefreshing();
        }));
    *current = task;
    slot = task;
    task->resume();
}

void SearchResultTableViewController::endRefreshing() {
    if (refreshHeader) {
        refreshHeader->endRefreshing();
    }
    if (refreshFooter) {
        refreshFooter->endRefreshing();
    }
}

void SearchResultTableViewController::getZhuiShuSearchResult() {
    // resultPageOfZhuShu counts the pages received: 0 asks from offset 0, and 2 asks from offset
    // 40.
    start(zhuiShuSearchResultTask, search_requests::zhuiShu(m_keyword, resultPageOfZhuShu),
          &SearchResultTableViewController::zhuiShuAnswered);
}

void SearchResultTableViewController::getYiSouSearchResult() {
    start(getSearchResultTask, search_requests::yiSou(m_keyword, resultPageOfYiSou),
          &SearchResultTableViewController::yiSouAnswered);
}

void SearchResultTableViewController::leiDianSourceSearchResult() {
    start(leiDianSearchResultTask, search_requests::leiDian(m_keyword, resultFromNumberOfLeiDian),
          &SearchResultTableViewController::leiDianAnswered);
}

void SearchResultTableViewController::getSearchResult() {
    start(getSearchResultTask, search_requests::souGou(m_keyword, resultPage),
          &SearchResultTableViewController::souGouAnswered);
}

void SearchResultTableViewController::zhuiShuAnswered(const std::string& data) {
    // The read is given the source number 5. A body that does not parse leaves the counter as it
    // is, so the next load-more asks for the same page again.
    std::optional<search_answers::Page> page = search_answers::read(5, ns::parseJson(data));
    if (!page) {
        return;
    }
    append(*page, 5);
    // An empty page marks the service exhausted; otherwise the count grows from 0 to 1, and the
    // next request then starts at 20.
    resultPageOfZhuShu = page->entries == 0 ? kExhausted : resultPageOfZhuShu + 1;
    tableView().reloadData();
}

void SearchResultTableViewController::append(const search_answers::Page& page, int source) {
    for (const ns::Value& book : page.books) {
        // Rows are only ever appended, so earlier pages keep their positions during load-more.
        booksList.push_back({book, source});
    }
}

void SearchResultTableViewController::yiSouAnswered(const std::string& data) {
    // A body that is not valid UTF-8 shows the parse-error HUD and changes no counter or row.
    if (!ns::isValidUtf8(data)) {
        kit::HUD::showMessage(kit::HUDKind::Error, kParseErrorMessage, 1.0, kit::HUDMask::Clear);
        return;
    }
    std::optional<search_answers::Page> page = search_answers::read(4, ns::parseJson(data));
    if (!page) {
        return;
    }
    append(*page, 4);
    // The YiSou page runs from 1: after a non-empty page 1 the next request is for page 2, and an
    // empty page sets kExhausted.
    resultPageOfYiSou = page->entries == 0 ? kExhausted : resultPageOfYiSou + 1;
    tableView().reloadData();
}

void SearchResultTableViewController::leiDianAnswered(const std::string& data) {
    std::optional<search_answers::Page> page = search_answers::read(6, ns::parseJson(data));
    if (!page) {
        return;
    }
    // Every named entry moves the offset, listed or not.
    resultFromNumberOfLeiDian += page->named;
    append(*page, 6);
    tableView().reloadData();
}

void SearchResultTableViewController::souGouAnswered(const std::string& data) {
    if (!ns::isValidUtf8(data)) {
        kit::HUD::showMessage(kit::HUDKind::Error, kParseErrorMessage, 1.0, kit::HUDMask::Clear);
        return;
    }
    std::optional<search_answers::Page> page = search_answers::read(3, ns::parseJson(data));
    if (!page) {
        return;
    }
    append(*page, 3);
    // SouGou's page advances on every parsed answer, including an empty one, and is never marked
    // exhausted.
    ++resultPage;
    tableView().reloadData();
}

int SearchResultTableViewController::numberOfRows(ui::TableView&, int) {
    // There is a single section; the section argument is ignored.
    return static_cast<int>(booksList.size());
}

std::optional<double> SearchResultTableViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return BookInfoTableViewCell::kRowHeight;
}

ui::TableViewCellPtr SearchResultTableViewController::cellForRow(ui::TableView& table,
                                                                 const ui::IndexPath& indexPath) {
    std::shared_ptr<BookInfoTableViewCell> cell = BookInfoTableViewCell::dequeue(table, indexPath);
    // A row past the list, for example during a reload after clearing, gets an unfilled cell
    // instead of an out-of-range read.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(booksList.size())) {
        fillCell(*cell, booksList[static_cast<size_t>(indexPath.row)]);
    }
    return cell;
}

void SearchResultTableViewController::fillCell(BookInfoTableViewCell& cell, const Row& row) {
    const ns::Value& book = row.book;
    // The label reads 服务器 followed by the source number.
    auto sourceLabel = [](int source) { return ns::format("服务器%zd", source); };
    std::string title;
    std::optional<std::string> cover;
    // "desc" is the summary key of every source except 5, which switches to "shortIntro".
    std::string summaryKey = "desc";
    std::string categoryKey;
    bool showsStatus = false;
    bool finished = false;
    switch (row.source) {
        case 5: {
            title = textOr(book["title"], "");
            std::optional<std::string> address = textOf(book["cover"]);
            // The cover is the part after "/agent/". A missing address, or any split other than
            // into exactly two parts, leaves no cover.
            std::vector<std::string> parts =
                address ? ns::split(*address, "/agent/") : std::vector<std::string>{};
            if (parts.size() == 2) {
                cover = parts[1];
            }
            summaryKey = "shortIntro";
            categoryKey = "cat";
            break;
        }
        case 6:
            // LeiDian names go through plainText, here and in detailFor, so markup in the name
            // never reaches the label.
            title = HtmlText::plainText(textOr(book["name"], ""));
            cover = textOf(book["cover"]);
            categoryKey = "classify";
            showsStatus = true;
            // Status 1 shows the finished flag; any other value, or a missing one, shows the
            // ongoing flag.
            finished = book["status"].integerValue() == 1;
            break;
        case 4:
            title = textOr(book["name"], "");
            cover = textOf(book["imgUrl"]);
            categoryKey = "category";
            showsStatus = true;
            // Only the exact text "完本" counts as finished.
            finished = textOf(book["status"]) == std::optional<std::string>("完本");
            break;
        default:
            // Source 3 and any other number fall here and use SouGou's keys.
            title = textOr(book["book"], "");
            cover = textOf(book["icon"]);
            categoryKey = "type";
            break;
    }
    cell.bookNameLable->setText(title);
    showCover(*cell.bookCover, cover);
    cell.bookauthorLable->setText(textOr(book["author"], "未知"));
    cell.bookSummayLable->setText(textOr(book[summaryKey], "暂无"));
    // Only sources 6 and 4 set showsStatus, so the flag image stays hidden for 5 and 3.
    cell.bookhotImageView->setHidden(!showsStatus);
    if (showsStatus) {
        cell.bookhotImageView->setImage(gfx::Image::named(finished ? "wanben_flag" : "lianzai_flag"));
    }
    const std::string category = categoryOf(book[categoryKey]);
    // Source 3 puts the server name in its own label and its status, or "推荐" when there is no
    // status, after the category. Every other source hides that label and puts the server name
    // after the category.
    if (row.source == 3) {
        cell.bookSeverLabel->setHidden(false);
        cell.bookSeverLabel->setText(sourceLabel(3));
        std::optional<std::string> status = textOf(book["status"]);
        cell.bookTypeLable->setText(status ? ns::format("%@ | %@", category, *status)
                                           : ns::format("%@ | 推荐", category));
    } else {
        cell.bookSeverLabel->setHidden(true);
        cell.bookTypeLable->setText(ns::format("%@ | %@", category, sourceLabel(row.source)));
    }
}

std::pair<std::string, BookDetailOpening> SearchResultTableViewController::detailFor(const Row& row) {
    const ns::Value& book = row.book;
    BookDetailOpening opening;
    // The source is widened to match sourceCode's values, and it may be replaced below before it
    // picks the scene.
    std::int64_t source = row.source;
    switch (source) {
        case sourceCode(BookSource::ZhuiShu):
            opening.bookTocID = textOr(book["_id"], "");
            opening.bookName = textOr(book["title"], "");
            break;
        case sourceCode(BookSource::LeiDian):
            opening.bookLeiDianID = textOr(book["id"], "");
            opening.bookName = HtmlText::plainText(textOr(book["name"], ""));
            break;
        case sourceCode(BookSource::YiSou):
            opening.bookGID = textOr(book["gid"], "");
            opening.bookName = textOr(book["name"], "");
            // YiSou and SouGou rows also pass on their whole dictionary.
            opening.bookInfoDic = book;
            break;
        default:
            // A row of any other service opens as a SouGou row.
            source = sourceCode(BookSource::SouGou);
            opening.bookId = textOr(book["id"], "");
            opening.bookName = textOr(book["book"], "");
            opening.bookMd = textOr(book["bookMd"], "");
            opening.bookInfoDic = book;
            break;
    }
    // The scene identifier comes from the source as adjusted above, so an unknown source gets the
    // SouGou scene.
    return {row_text::detailScene(source), opening};
}

void SearchResultTableViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(booksList.size())) {
        return;
    }
    // The row as it is now: a restart before the deferred tap runs cannot change which book opens.
    Row row = booksList[static_cast<size_t>(indexPath.row)];
    ns::dispatchMain(lifetime().bind([this, row] { openDetail(row); }));
}

void SearchResultTableViewController::openDetail(const Row& row) {
    // The detail screen is pushed on this screen's navigation controller, which may be missing.
    auto [identifier, opening] = detailFor(row);
    pushBookDetail(navigationController(), identifier, opening);
}
