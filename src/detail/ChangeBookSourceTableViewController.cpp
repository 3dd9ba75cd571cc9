/*
 * Lists other sites that carry the current chapter of a shelf book and hands the chosen one to the
 * reading screen. setOpening must run before the view loads, as viewDidLoad reads the book,
 * contentType and current chapter to start a chain of two requests: the book's detail gives the
 * chapter list, whose entry matching current_ChaptetName becomes the recommended source, and a
 * chapter's address then asks for the replacement sites. changSourceArry collects the usable sites
 * with the recommended chapter in front, so row 0 of the list is the recommendation whenever the
 * list has rows. Choosing a row either passes a chapter dictionary straight to the delegate
 * (contentType 1) or has NetWork download the chapter first (contentType 0) and passes it on in
 * bookDownLoadSuccess; the screen also closes on the chapter list's page-finished notice.
 */
#include "detail/ChangeBookSourceTableViewController.h"

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/ThemeColor.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "reader/ChapterListViewController.h"
#include "sources/NetWork.h"

namespace {

// Every section's header gets this height, the current-source section included, though only the
// list section ever has a caption.
constexpr double kHeaderHeight = 20;
// The recommended row is drawn in this red; rows whose domain was chosen before use kTriedColor,
// the rest stay black.
const gfx::Color kRecommendedColor{1, 0, 0, 1};
const gfx::Color kTriedColor = gfx::Color::gray(2.0 / 3.0);

gfx::Font zhunYuan(double size) {
    return gfx::Font::named("FZZhunYuan-M02S", size).value_or(gfx::Font::systemFont(size));
}

// Text or a number as text; nothing for null, a missing key or anything else.
std::optional<std::string> textOf(const ns::Value& value) {
    if (value.isString() || value.isInteger() || value.isReal()) {
        return value.stringValue();
    }
    return std::nullopt;
}

// Empty text counts the same as a missing value.
bool isNonEmptyText(const ns::Value& value) {
    std::optional<std::string> text = textOf(value);
    return text && !text->empty();
}

// Null while no AppState exists; every caller here checks for that.
AppSession* session() {
    AppState* state = AppState::current();
    return state ? &state->session() : nullptr;
}

}  // namespace

// One label set up once per cell; cellForRow only changes its text, colour, selection style and
// accessory.
BookSourcesTableViewCell::BookSourcesTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(zhunYuan(15));
    contentView().addSubview(label);
    sourceLabel = label.get();
}

void BookSourcesTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect b = contentView().bounds();
    // The label fills the content view with 15 points left free on each side.
    sourceLabel->setFrame({15, 0, b.width() - 30, b.height()});
}

ChangeBookSourceTableViewController::ChangeBookSourceTableViewController()
    : ui::TableViewController(ui::TableViewStyle::Plain) {}

ChangeBookSourceTableViewController::~ChangeBookSourceTableViewController() = default;

// Copies the opening's fields; viewDidLoad reads them to decide whether and what to request.
void ChangeBookSourceTableViewController::setOpening(const ChangeSourceOpening& opening) {
    delegate = opening.delegate;
    current_ChaptetName = opening.current_ChaptetName;
    current_Chapter = opening.current_Chapter;
    contentType = opening.contentType;
    current_ChapterDic = opening.current_ChapterDic;
    isHaveBookSourceRecored = opening.isHaveBookSourceRecored;
    bookModel = opening.bookModel;
}

void ChangeBookSourceTableViewController::loadView() {
    ui::TableViewController::loadView();
    ui::TableView& table = tableView();
    table.rowHeight = kRowHeight;
    table.registerCell(BookSourcesTableViewCell::kReuseIdentifier,
                       [] { return std::make_shared<BookSourcesTableViewCell>(); });
}

void ChangeBookSourceTableViewController::viewDidLoad() {
    changSourceArry.clear();
    setTitle("书籍换源");
    if (ui::NavigationController* nav = navigationController()) {
        ui::NavigationBar& bar = nav->navigationBar();
        bar.setTintColor(gfx::Color::white());
        bar.setBarTintColor(ThemeColor::at("Title"));
        ui::TextAttributes attributes;
        attributes.foregroundColor = gfx::Color::white();
        attributes.font = zhunYuan(18);
        bar.setTitleTextAttributes(attributes);
    }
    view()->setBackgroundColor(ThemeColor::at("comicCellBG"));

    // The close item sits on the left on a pad and on the right elsewhere.
    auto close = ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Stop, lifetime().bind([this](ui::BarButtonItem&) { closeViewCotroller(); }));
    if (ns::DeviceProfile::current().isPad()) {
        navigationItem().setLeftBarButtonItem(close);
    } else {
        navigationItem().setRightBarButtonItem(close);
    }

    // Without a book or without a gid for it no request is made, and the table is reloaded empty.
    const std::optional<std::string> gid =
        bookModel ? DataController::getOtherSourceInfo(*bookModel) : std::nullopt;
    // Other content types ask nothing, so they show no loading bubble either.
    if (!gid || (contentType != 0 && contentType != 1)) {
        tableView().reloadData();
        return;
    }
    addLoadingView();
    // For contentType 1 the index comes from the current chapter now; for 0 detailAnswered sets it
    // from the chapter it asks about.
    if (contentType == 1 && current_ChapterDic) {
        sourceChapterIndex = (*current_ChapterDic)["index"].stringValue();
    }
    // The callback is bound to the screen's lifetime and the task held by it, so closing the
    // screen drops a pending answer; an error turns into no result, which detailAnswered treats as
    // a failure.
    auto answered = lifetime().bind(
        [this, gid = *gid](const std::optional<ns::Value>& result, const std::optional<net::Error>& error) {
            detailAnswered(error ? std::nullopt : result, gid);
        });
    lifetime().hold(NetWork::getBookDetailTask(answered, bookModel->bookDownloadWebPath))->start();
}

void ChangeBookSourceTableViewController::detailAnswered(const std::optional<ns::Value>& result,
                                                         const std::string& gid) {
    // Without a "data" object or a "group" key only the bubble goes; the table keeps what it
    // showed.
    if (!result || !(*result)["data"].isDictionary() || !(*result)["data"].find("group")) {
        stopLoadingView();
        return;
    }
    bookDetailSubDict = (*result)["data"]["group"];
    // An empty or non-array list reloads the table; only contentType 0 also warns that there is no
    // source.
    if (!bookDetailSubDict.isArray() || bookDetailSubDict.elements().empty()) {
        stopLoadingView();
        tableView().reloadData();
        if (contentType == 0) {
            kit::HUD::showWarning("暂时没有来源");
        }
        return;
    }
    // Without a chapter matching current_ChaptetName there is nothing to ask about, and the list
    // stays empty.
    bestBookSourceDic = DataController::getChapterDetail(bookDetailSubDict, current_ChaptetName);
    if (!bestBookSourceDic) {
        stopLoadingView();
        return;
    }
    // The chapter sent with the second request is the current one when contentType is 1 or a
    // source record exists, provided a current chapter was given; otherwise the recommended one.
    const ns::Value& chapter = (contentType == 1 || isHaveBookSourceRecored) && current_ChapterDic
                                   ? *current_ChapterDic
                                   : *bestBookSourceDic;
    if (contentType == 0) {
        sourceChapterIndex = chapter["index"].stringValue();
    }
    requestOtherSourceList(chapter["href"].stringValue(), gid, chapter["cid"].stringValue(),
                           chapter["index"].stringValue());
}

void ChangeBookSourceTableViewController::requestOtherSourceList(const std::string& chapterUrl,
                                                                 const std::string& gid,
                                                                 const std::string& cid,
                                                                 const std::string& chapterIndex) {
    // Bound like the first request, so a late answer after closing is dropped.
    auto answered = lifetime().bind(
        [this](const std::optional<ns::Value>& result, const std::optional<net::Error>& error) {
            sitesAnswered(error ? std::nullopt : result);
        });
    lifetime().hold(NetWork::getChangeSourceUrl(answered, chapterUrl, gid, cid, chapterIndex))->start();
}

void ChangeBookSourceTableViewController::sitesAnswered(const std::optional<ns::Value>& result) {
    // A failed second request leaves the list empty, without the recommendation.
    if (!result) {
        stopLoadingView();
        return;
    }
    // Without "replacements" only contentType 0 shows the recommended chapter, as the single row;
    // contentType 1 keeps an empty list.
    const ns::Value* replacements = (*result)["data"].find("replacements");
    if (!replacements) {
        if (contentType == 0 && bestBookSourceDic) {
            changSourceArry.insert(changSourceArry.begin(), *bestBookSourceDic);
            tableView().reloadData();
        }
        stopLoadingView();
        return;
    }
    for (const ns::Value& site : replacements->elements()) {
        // A site without a host to show or an address to fetch cannot be chosen.
        if (isNonEmptyText(domainOf(site)) && isNonEmptyText(site["url"])) {
            changSourceArry.push_back(site);
        }
    }
    // The recommendation goes in front after filtering; cellForRow and didSelectRow treat row 0 as
    // the recommendation.
    if (bestBookSourceDic) {
        changSourceArry.insert(changSourceArry.begin(), *bestBookSourceDic);
    }
    stopLoadingView();
    tableView().reloadData();
}

// Takes "domain" whenever the key exists, even when its value is null, and reads "domian" only
// when it is missing.
const ns::Value& ChangeBookSourceTableViewController::domainOf(const ns::Value& site) {
    if (const ns::Value* domain = site.find("domain")) {
        return *domain;
    }
    return site["domian"];
}

// Compares with the session's list of domains already chosen; entries that are not text are
// skipped, and no session or no domain means not chosen.
bool ChangeBookSourceTableViewController::isChoosedSourceUrl(const std::optional<std::string>& domain) const {
    AppSession* s = session();
    if (!s || !domain) {
        return false;
    }
    const ns::Value chosen = s->alreadyChooeseSourceArry();
    for (const ns::Value& site : chosen.elements()) {
        if (site.isString() && site.stringValue() == *domain) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> ChangeBookSourceTableViewController::getHostUrl(
    const std::optional<std::string>& url) {
    if (!url || url->empty() || url->find("http://") == std::string::npos) {
        return std::nullopt;
    }
    // The host is what lies between the first "http://" and the next "/" on the same line.
    const std::string& text = *url;
    for (size_t start = text.find("http://"); start != std::string::npos;
         start = text.find("http://", start + 1)) {
        const size_t from = start + 7;
        const size_t slash = text.find('/', from);
        if (slash == std::string::npos) {
            return std::nullopt;
        }
        // find_first_of gives npos when no line break follows, which counts as lying beyond the
        // slash.
        if (text.find_first_of("\r\n", from) >= slash) {
            return text.substr(from, slash - from);
        }
    }
    return std::nullopt;
}

// Any earlier bubble is removed first, so at most one is shown; it takes the navigation
// controller's view size when there is one but is added to this screen's own view.
void ChangeBookSourceTableViewController::addLoadingView() {
    stopLoadingView();
    hud = std::make_shared<kit::HUDView>();
    hud->configure({.kind = kit::HUDKind::Spinner, .text = kLoadingText, .mask = kit::HUDMask::Clear});
    ui::View* over = navigationController() ? navigationController()->view().get() : view().get();
    hud->setFrame(over->bounds());
    view()->addSubview(hud);
}

void ChangeBookSourceTableViewController::stopLoadingView() {
    // Does nothing when no bubble is up, so each failure path can call it.
    if (hud) {
        hud->setHidden(true);
        hud->removeFromSuperview();
        hud.reset();
    }
}

void ChangeBookSourceTableViewController::stopObservingPageDidFinish() {
    // Clears the token after removing it, so the next choice registers its observer afresh.
    ns::NotificationCenter::defaultCenter().removeObserver(m_pageDidFinish);
    m_pageDidFinish = {};
}

void ChangeBookSourceTableViewController::closeViewCotroller() {
    // A choice still on its way leaves neither its spinner nor its observer behind.
    stopObservingPageDidFinish();
    kit::HUD::dismiss();
    dismissViewController(true);
}

// Called by the page-finished observer after a choice; closes the screen and then the loading HUD.
void ChangeBookSourceTableViewController::dismissView() {
    stopObservingPageDidFinish();
    dismissViewController(true);
    kit::HUD::dismiss();
}

void ChangeBookSourceTableViewController::viewWillAppear(bool animated) {
    // Each appearance marks the session as on this screen, uses light status bar text and shows a
    // translucent bar.
    ui::TableViewController::viewWillAppear(animated);
    if (AppSession* s = session()) {
        s->setCurrentviewType(ViewType::ChangeSource);
    }
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setTranslucent(true);
        nav->setNavigationBarHidden(false);
    }
}

void ChangeBookSourceTableViewController::viewWillDisappear(bool animated) {
    ui::TableViewController::viewWillDisappear(animated);
    // On leaving, the session's view type goes back to Reader and the navigation bar is hidden
    // again.
    if (AppSession* s = session()) {
        s->setCurrentviewType(ViewType::Reader);
    }
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setTranslucent(true);
        nav->setNavigationBarHidden(true);
    }
}

int ChangeBookSourceTableViewController::numberOfSections(ui::TableView&) {
    // A second section exists only with a source record; isCurrentSection tells which section
    // holds the single current-source row.
    return isHaveBookSourceRecored ? 2 : 1;
}

int ChangeBookSourceTableViewController::numberOfRows(ui::TableView&, int section) {
    if (isCurrentSection(section)) {
        return 1;
    }
    return static_cast<int>(changSourceArry.size());
}

ui::TableViewCellPtr ChangeBookSourceTableViewController::cellForRow(ui::TableView& table,
                                                                     const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<BookSourcesTableViewCell>(
        table.dequeueReusableCell(BookSourcesTableViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<BookSourcesTableViewCell>();
    }
    // Cells are reused, so colour, selection style and accessory are reset before each row's own
    // values are set.
    ui::Label& label = *cell->sourceLabel;
    label.setTextColor(gfx::Color::black());
    if (isCurrentSection(indexPath.section)) {
        const std::string href = current_ChapterDic ? (*current_ChapterDic)["href"].stringValue() : "";
        // Shows the current chapter's host, or its whole href when no http host can be read; the
        // row cannot be selected.
        label.setText(ns::format("当前:  %@", getHostUrl(href).value_or(href)));
        cell->selectionStyle = ui::TableViewCellSelectionStyle::None;
        cell->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
        return cell;
    }
    cell->selectionStyle = ui::TableViewCellSelectionStyle::Default;
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row beyond the list keeps whatever text the reused cell had.
    if (row >= changSourceArry.size()) {
        return cell;
    }
    if (row == 0) {
        const std::string href = bestBookSourceDic ? (*bestBookSourceDic)["href"].stringValue() : "";
        label.setText(ns::format("推荐:  %@", getHostUrl(href).value_or(href)));
        label.setTextColor(kRecommendedColor);
        return cell;
    }
    // Rows after the first show the site's domain, greyed when the session lists it as chosen
    // before.
    const std::optional<std::string> domain = textOf(domainOf(changSourceArry[row]));
    label.setText(domain.value_or(""));
    if (isChoosedSourceUrl(domain)) {
        label.setTextColor(kTriedColor);
    }
    return cell;
}

std::optional<double> ChangeBookSourceTableViewController::heightForHeader(ui::TableView&, int) {
    return kHeaderHeight;
}

ui::ViewPtr ChangeBookSourceTableViewController::viewForHeader(ui::TableView& table, int section) {
    // Only section 1 with a source record has a caption; with no sites it gets an almost empty
    // view, while heightForHeader still reserves 20 points.
    if (!isHaveBookSourceRecored || section != 1) {
        return nullptr;
    }
    if (changSourceArry.empty()) {
        auto empty = std::make_shared<ui::View>();
        empty->setFrame({0, 0, 0.01, 0.01});
        return empty;
    }
    const double width = table.bounds().width();
    auto header = std::make_shared<ui::View>();
    header->setFrame({0, 0, width, kHeaderHeight});
    auto label = std::make_shared<ui::Label>();
    label->setFrame({20, 0, width - 20, kHeaderHeight});
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setNumberOfLines(0);
    label->setFont(zhunYuan(13));
    label->setTextColor(gfx::Color::gray(0.5));
    label->setBackgroundColor(gfx::Color::clear());
    label->setText("可选其他来源");
    header->addSubview(label);
    return header;
}

void ChangeBookSourceTableViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    // The current row, rows beyond the list and any tap while a choice is under way are ignored.
    if (isCurrentSection(indexPath.section) || m_choicePending) {
        return;
    }
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= changSourceArry.size()) {
        return;
    }
    // Set before anything else, so a quick second tap returns early; the observer is replaced
    // rather than added, so only one choice can close the screen.
    m_choicePending = true;
    kit::HUD::show("玩命加载中..", kit::HUDMask::None);
    auto self = std::static_pointer_cast<ChangeBookSourceTableViewController>(sharedFromThis());
    stopObservingPageDidFinish();
    m_pageDidFinish = lifetime().observe(
        ChapterListViewController::kPageDidFinishNotification,
        [this](const ns::Notification&) { dismissView(); }, ns::NotificationCenter::Queue::Posting);

    // The delegate is weak; the choice is passed on only while the reading screen still exists.
    if (std::shared_ptr<ChangeSourceLookBookDelegate> reader = delegate.lock()) {
        ns::Value chosen;
        if (row == 0) {
            // Row 0 passes the recommended chapter as it came in the chapter list.
            chosen = bestBookSourceDic.value_or(changSourceArry[0]);
        } else {
            const ns::Value& site = changSourceArry[row];
            // Other rows get a dictionary in the chapter list's shape: the site's url as href, its
            // cid, the current chapter's index and name, and fixed create_time and rank.
            chosen = ns::Value::dictionary({
                {"href", ns::Value(site["url"].stringValue())},
                {"cid", ns::Value(textOf(site["cid"]).value_or(""))},
                {"create_time", ns::Value("")},
                {"rank", ns::Value("0")},
                {"index", ns::Value(sourceChapterIndex)},
                {"text", ns::Value(current_ChaptetName)},
            });
            const std::optional<std::string> domain = textOf(domainOf(site));
            AppSession* s = session();
            // The domain is added to the session's list once, which greys it in later rows; a
            // stored value that is not an array is replaced by a new one.
            if (s && domain && !isChoosedSourceUrl(domain)) {
                ns::Value sites = s->alreadyChooeseSourceArry();
                if (!sites.isArray()) {
                    sites = ns::Value::array();
                }
                sites.append(ns::Value(*domain));
                s->setAlreadyChooeseSourceArry(sites);
            }
        }
        // contentType 1 hands the dictionary straight to the reader; contentType 0 first has
        // NetWork download the chapter into the book's save path under its bookPK, reporting back
        // to this screen through bookDownLoadSuccess.
        if (contentType == 1) {
            reader->changeSourceData(chosen);
        } else if (contentType == 0 && bookModel) {
            kit::HUD::show("加载新源中...", kit::HUDMask::Clear);
            NetWork& network = NetWork::createNetWork();
            network.setBookSourceDelegate(self);
            network.updateSingleAbook(chosen, current_Chapter,
                                      Common::saveBookPath(bookModel->bookDownloadLocalPath),
                                      bookModel->bookPK);
        }
    }
    // The checkmark goes on the visible cell only; a reload clears it, as cellForRow sets none on
    // list rows.
    if (ui::TableViewCell* cell = table.cellForRow(indexPath)) {
        cell->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
    }
}

// Does nothing once the reading screen is gone; otherwise it closes the HUD, the observer and the
// screen, and only then passes the downloaded chapter on.
void ChangeBookSourceTableViewController::bookDownLoadSuccess(const ns::Value& bookDic) {
    std::shared_ptr<ChangeSourceLookBookDelegate> reader = delegate.lock();
    if (!reader) {
        return;
    }
    kit::HUD::dismiss();
    stopObservingPageDidFinish();
    dismissViewController(true);
    reader->changeSourceData(bookDic);
}
