/*
 * Shows one book's detail screen for any of four sources: the controller keeps a per-source member
 * (`m_member`) of requests, answer readers and cell setters, and runs the same load path for each
 * source. The detail request goes first; its answer either holds the catalogue itself or starts
 * the catalogue request, and recommendations start either at load or after the detail, depending
 * on the member. Every request passes through `send`, whose completion keeps the screen alive and
 * calls one of two member functions, for an answer or a failure. The grid has three sections: the
 * head cell, the summary cell, and the recommendations under a header. The shelf state (`PK`,
 * `haveDL`, `downLoadBook`) is refreshed after the detail answer and after a matching finish
 * notice, and it picks the head cell's cache button title.
 */
#include "detail/DetailCollectionViewController.h"

#include <algorithm>
#include <cmath>

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/TabBars.h"
#include "core/ThemeColor.h"
#include "detail/DetailFirstCollectionViewCell.h"
#include "detail/DetailMember.h"
#include "detail/DetailSecondCollectionViewCell.h"
#include "detail/DetailTuiJianlCollectionReusableView.h"
#include "detail/ReaderOpening.h"
#include "detail/RecommendBookCollectionViewCell.h"
#include "platform/foundation/Format.h"
#include "platform/kit/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Window.h"
#include "sources/NetWork.h"

namespace {

// The font of the navigation title; when it cannot be made, the 18-point system font is used
// instead.
constexpr const char* kTitleFont = "FZZhunYuan-M02S";

// Sets the bar's tint to the theme's "Title" colour and its items to white; only `withTitle` sets
// the title attributes. viewDidLoad passes true and viewWillAppear false, so a reappearance
// recolours the bar but keeps the title attributes already set.
void styleNavigationBar(ui::NavigationController& navigation, bool withTitle) {
    ui::NavigationBar& bar = navigation.navigationBar();
    bar.setBarTintColor(ThemeColor::at("Title"));
    bar.setTintColor(gfx::Color::white());
    if (withTitle) {
        ui::TextAttributes attributes;
        attributes.foregroundColor = gfx::Color::white();
        attributes.font = gfx::Font::named(kTitleFont, 18).value_or(gfx::Font::systemFont(18));
        bar.setTitleTextAttributes(attributes);
    }
}

// The main screen's width, used for the head and summary cell widths and to measure the summary
// text.
double screenWidth() {
    return ui::Screen::main().bounds().width();
}

// An answer that did not parse is an answer without keys.
const ns::Value& answerOf(const std::optional<ns::Value>& result) {
    // One shared empty dictionary, so the reference returned for a missing result stays valid
    // after the call.
    static const ns::Value none = ns::Value::dictionary();
    return result ? *result : none;
}

}  // namespace

// The member is chosen once from the source; every per-source difference below goes through it.
DetailCollectionViewController::DetailCollectionViewController(BookSource source)
    : m_member(detailMember(source)) {}

DetailCollectionViewController::~DetailCollectionViewController() = default;

BookSource DetailCollectionViewController::source() const {
    return m_member.source;
}

// Needs the screen to be owned by a shared pointer; the pointer keeps the screen alive inside
// completions and is handed to cells as their delegate.
std::shared_ptr<DetailCollectionViewController> DetailCollectionViewController::self() {
    return std::static_pointer_cast<DetailCollectionViewController>(sharedFromThis());
}

void DetailCollectionViewController::loadView() {
    CollectionViewController::loadView();
    // The storyboard's prototypes.
    ui::CollectionView& collection = collectionView();
    // Each reuse identifier gets a factory of its own cell type, which is what the dynamic casts
    // in cellForItem expect to find.
    collection.registerCell(DetailFirstCollectionViewCell::kReuseIdentifier, [](const gfx::Rect& frame) {
        return std::make_shared<DetailFirstCollectionViewCell>(frame);
    });
    collection.registerCell(DetailSecondCollectionViewCell::kReuseIdentifier, [](const gfx::Rect& frame) {
        return std::make_shared<DetailSecondCollectionViewCell>(frame);
    });
    collection.registerCell(RecommendBookCollectionViewCell::kReuseIdentifier, [](const gfx::Rect& frame) {
        return std::make_shared<RecommendBookCollectionViewCell>(frame);
    });
}

void DetailCollectionViewController::viewDidLoad() {
    setTitle("图书详情");
    if (AppState* state = AppState::current()) {
        if (auto window = state->session().window()) {
            window->setBackgroundColor(gfx::Color::white());
        }
    }
    if (ui::NavigationController* navigation = navigationController()) {
        styleNavigationBar(*navigation, true);
    }
    // An empty ring without a mask: the screen stays usable behind it.
    kit::HUD::showProgress(0.000001, kLoadingText, kit::HUDMask::None);

    // The chapter and recommendation lists live with the screen and are only appended to.
    commicSumHeight = 0;

    // Vertical flow: no top inset, 5 points left, bottom and right, and 5 points between items.
    m_flowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
    m_flowLayout->scrollDirection = ui::CollectionViewScrollDirection::Vertical;
    m_flowLayout->sectionInset = {0, 5, 5, 5};
    m_flowLayout->minimumInteritemSpacing = 5;

    // Made through make() so the bar follows the theme; viewForSupplementaryElement later replaces
    // it with the view the grid dequeues.
    m_headerView = DetailTuiJianlCollectionReusableView::make({0, 0, screenWidth(), kHeaderHeight});
    ui::CollectionView& collection = collectionView();
    collection.registerSupplementaryView(
        ui::kCollectionElementKindSectionHeader, DetailTuiJianlCollectionReusableView::kReuseIdentifier,
        [](const gfx::Rect& frame) { return DetailTuiJianlCollectionReusableView::make(frame); });
    // Zero here; the real per-section header size comes from referenceSizeForHeader, which gives
    // one only to section 2.
    m_flowLayout->headerReferenceSize = {0, 0};

    collection.setCollectionViewLayout(m_flowLayout);
    collection.alwaysBounceVertical = true;
    collection.shouldGroupAccessibilityChildren = true;
    collection.setBackgroundColor(Common::getColor("f6f6f6"));

    // Members without `recommendationsAtLoad` start their recommendations from readDetailAnswer
    // instead, after the detail has arrived.
    loadBookInfoData();
    if (m_member.recommendationsAtLoad) {
        loadRecommendedOfBookList();
    }

    // The finish notices and the reading screen's download request are heard while the screen lives
    // and has not left.
    BookCaching::observeFinishNotices(lifetime(), [this](const std::optional<std::string>& finishedName) {
        // The notice's book name decides whether this screen refreshes; see afterFinishNotice.
        afterFinishNotice(finishedName);
    });
    // The request's notification name comes from the source's info, and the handler runs on the
    // posting queue.
    lifetime().observe(
        std::string(sourceInfo(m_member.source).detailDownloadRequest),
        [this](const ns::Notification& notification) { souGoudownloadOrUpdate(notification); },
        ns::NotificationCenter::Queue::Posting);
}

// Each appearance marks the session as being on the detail view, shows the navigation bar,
// recolours it and hides the tab bars.
void DetailCollectionViewController::viewWillAppear(bool animated) {
    CollectionViewController::viewWillAppear(animated);
    if (AppState* state = AppState::current()) {
        state->session().setCurrentviewType(ViewType::Detail);
    }
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        styleNavigationBar(*navigation, false);
    }
    hiddenTabBar();
}

// ---------------------------------------------------------------------------------------------
// Loading

void DetailCollectionViewController::failed(const std::string& message) {
    // A failure arriving after the screen's lifetime has ended only closes the ring.
    if (lifetime().hasEnded()) {
        // The user has left: the ring closes, and no report covers the screen now in front.
        kit::HUD::dismiss();
        return;
    }
    reportFailure(message);
}

void DetailCollectionViewController::reportFailure(const std::string& message) {
    kit::HUD::dismiss();
    // The request's own message is shown only when the network check passes; otherwise the user is
    // told to check the network. The error shows for a duration of 1 behind a clear mask.
    std::string shown = Common::checkNetworkType() ? message : std::string("请检查您的网络");
    kit::HUD::showMessage(kit::HUDKind::Error, shown, 1, kit::HUDMask::Clear);
}

// The empty ring from viewDidLoad is closed first, so only one ring shows at a time.
void DetailCollectionViewController::completeLoadingHud() {
    kit::HUD::dismiss();
    // A full ring closes itself half a second later.
    kit::HUD::showProgress(1, kLoadingText, kit::HUDMask::None);
}

// Answers that arrive before the view has loaded reload nothing.
void DetailCollectionViewController::reload() {
    if (isViewLoaded()) {
        collectionView().reloadData();
    }
}

// A member that has no such request leaves it null, and then neither handler runs and the loading
// ring stays open. The request is given the opening ids, the book name and the address of
// `m_bookModel`, which the member's readers fill.
void DetailCollectionViewController::send(DetailRequest request,
                                          void (DetailCollectionViewController::*onAnswer)(const ns::Value&),
                                          void (DetailCollectionViewController::*onFailure)()) {
    if (!request) {
        return;
    }
    // The completion holds the screen: it runs, and closes the HUD, also after the user has left
    // (without a failure's report then).
    auto screen = self();
    request(
        [screen, onAnswer, onFailure](const std::optional<ns::Value>& result,
                                      const std::optional<net::Error>& error) {
            // An error wins even when a result came with it.
            if (error) {
                ((*screen).*onFailure)();
                return;
            }
            ((*screen).*onAnswer)(answerOf(result));
        },
        {openingIds(), bookName, &m_bookModel});
}

void DetailCollectionViewController::loadBookInfoData() {
    send(m_member.detailRequest, &DetailCollectionViewController::readDetailAnswer,
         &DetailCollectionViewController::detailFailed);
}

void DetailCollectionViewController::detailFailed() {
    failed("详情加载失败");
}

void DetailCollectionViewController::readDetailAnswer(const ns::Value& answer) {
    // The member reads the record into `m_bookModel` and reports whether the answer held one.
    bool hadRecord = m_member.readDetail(answer, m_bookModel);
    // The summary height is measured at screen width in 13-point text, truncated to whole points
    // and capped: for example, a measure of 87.6 gives 87, and a measure above
    // `kSummaryMaxTextHeight` gives the cap. An empty summary leaves the previous height.
    if (auto text = detailRecordText(m_bookModel); text && !text->desc.empty()) {
        double height = heigtOfLabelForFromString(text->desc, screenWidth(), 13, 0);
        commicSumHeight = std::min<std::int64_t>(static_cast<std::int64_t>(height), kSummaryMaxTextHeight);
    }
    // The shelf is checked when a record arrived, or even without one for members that ask for it.
    if (hadRecord || m_member.shelfCheckWithoutRecord) {
        checkShelfState();
    }
    if (m_member.recommendationsInDetail) {
        m_member.recommendationsInDetail(answer, m_recommendations);
    }
    // With no catalogue request, the detail answer is read as the catalogue, and recommendations
    // are not started after the detail on this path.
    if (!m_member.catalogueRequest) {
        // The detail answer holds the catalogue too.
        readCatalogueAnswer(answer);
        return;
    }
    loadBookMuLuList();
    // Skipped when the recommendations already started at load, so one load never requests them
    // twice.
    if (m_member.recommendationRequest && !m_member.recommendationsAtLoad) {
        loadBookRecommendList();
    }
}

void DetailCollectionViewController::loadBookMuLuList() {
    send(m_member.catalogueRequest, &DetailCollectionViewController::readCatalogueAnswer,
         &DetailCollectionViewController::catalogueFailed);
}

void DetailCollectionViewController::catalogueFailed() {
    failed("目录加载失败");
    // What arrived before still shows.
    reload();
}

// The member's extras are read first, even from an answer that is not a dictionary. Chapters come
// only from a dictionary answer and are appended, so a repeated answer appends its chapters again.
// The ring closes and the grid reloads either way.
void DetailCollectionViewController::readCatalogueAnswer(const ns::Value& answer) {
    if (m_member.readCatalogueExtras) {
        m_member.readCatalogueExtras(answer, m_bookModel);
    }
    if (answer.isDictionary()) {
        ChapterList entries = catalogueEntries(sourceInfo(m_member.source), answer);
        m_chapters.insert(m_chapters.end(), entries.begin(), entries.end());
    }
    completeLoadingHud();
    reload();
}

void DetailCollectionViewController::loadBookRecommendList() {
    send(m_member.recommendationRequest, &DetailCollectionViewController::readRecommendationAnswer,
         &DetailCollectionViewController::recommendationsFailed);
}

void DetailCollectionViewController::readRecommendationAnswer(const ns::Value& answer) {
    // The member's reader adds the parsed entries to `m_recommendations`, which numberOfItems and
    // cellForItem index.
    m_member.readRecommendations(answer, m_recommendations);
    reload();
}

void DetailCollectionViewController::recommendationsFailed() {
    // SouGou's recommendations run beside the detail request, whose loading ring a report would cut
    // short: the grid just stays empty.
    if (m_member.reportsFailedRecommendations) {
        failed("详情加载失败");
    }
}

// Starts the same recommendation request as after the detail; viewDidLoad calls it for members
// whose recommendations start at load.
void DetailCollectionViewController::loadRecommendedOfBookList() {
    loadBookRecommendList();
}

// Without a record, the shelf state is cleared to "not on the shelf, nothing queued".
void DetailCollectionViewController::checkShelfState() {
    auto text = detailRecordText(m_bookModel);
    if (!text) {
        PK = 0;
        haveDL = false;
        downLoadBook = nullptr;
        return;
    }
    std::int64_t code = sourceCode(m_member.source);
    // The shelf lookup uses name, author and the source's code; a positive result means the book
    // is on the shelf.
    PK = DataController::haveDL(text->name, text->author, code);
    haveDL = PK > 0;
    // The task is dropped once its key has left the queue, so the busy title never outlives the
    // download.
    downLoadBook = BookCaching::queuedTask(text->name, text->author, code);
}

// Only a notice naming this book, by its exact name, refreshes the shelf state and the grid; a
// notice without a name is ignored.
void DetailCollectionViewController::afterFinishNotice(const std::optional<std::string>& finishedName) {
    auto text = detailRecordText(m_bookModel);
    if (text && finishedName && *finishedName == text->name) {
        checkShelfState();
        reload();
    }
}

// Zero lines means no line limit; the 20000-point height bounds the measure, so the result is the
// wrapped text's full height at the given width.
double DetailCollectionViewController::heigtOfLabelForFromString(const std::string& text,
                                                                 double width,
                                                                 double fontSize,
                                                                 double lineSpace) {
    ui::TextStyle style;
    style.font = gfx::Font::systemFont(fontSize);
    style.numberOfLines = 0;
    style.lineBreakMode = ui::LineBreakMode::TruncatingTail;
    style.lineSpacing = lineSpace;
    return ui::TextLayout::measure(text, style, {width, 20000}).height;
}

void DetailCollectionViewController::hiddenTabBar() {
    setTabBarsHidden(*this, true);
}

void DetailCollectionViewController::showTabBar() {
    setTabBarsHidden(*this, false);
}

// ---------------------------------------------------------------------------------------------
// The collection view

int DetailCollectionViewController::numberOfItems(ui::CollectionView&, int section) {
    // Sections 0 and 1 hold one cell each. Any later section shows the recommendations, capped by
    // the member's limit: 12 entries with a limit of 6 give 6 cells.
    if (section < 2) {
        return 1;
    }
    std::size_t count = m_recommendations.size();
    if (m_member.recommendationLimit) {
        count = std::min(count, *m_member.recommendationLimit);
    }
    return static_cast<int>(count);
}

// The cache button is busy only when a task is queued and the book is on the shelf, reading "更新中"
// for a download type other than 0 and "缓存中" otherwise. Every other case is not busy, reading
// "更新章节" on the shelf and "缓存全本" off it; a queued task for a book not on the shelf still reads
// "缓存全本".
void DetailCollectionViewController::configureHeadCell(DetailFirstCollectionViewCell& cell) {
    cell.setDetailType(m_member.detailType);
    // The cell keeps the delegate weakly, so the cell does not keep the screen alive.
    cell.setDelegate(std::static_pointer_cast<DetailFirstFuncActionDelegate>(self()));
    m_member.setHead(cell, m_bookModel);
    if (downLoadBook && haveDL) {
        cell.setCacheButtonState(downLoadBook->downLoadType != 0 ? "更新中" : "缓存中", true);
    } else {
        cell.setCacheButtonState(haveDL ? "更新章节" : "缓存全本", false);
    }
}

ui::CollectionViewCellPtr DetailCollectionViewController::cellForItem(ui::CollectionView& collection,
                                                                      const ui::IndexPath& ip) {
    if (ip.section == 0) {
        auto cell = collection.dequeueReusableCell(DetailFirstCollectionViewCell::kReuseIdentifier, ip);
        // A dequeued cell of any other type is returned without being configured.
        if (auto* head = dynamic_cast<DetailFirstCollectionViewCell*>(cell.get())) {
            configureHeadCell(*head);
        }
        return cell;
    }
    if (ip.section == 1) {
        auto cell = collection.dequeueReusableCell(DetailSecondCollectionViewCell::kReuseIdentifier, ip);
        if (auto* summary = dynamic_cast<DetailSecondCollectionViewCell*>(cell.get())) {
            summary->setDelegate(std::static_pointer_cast<SouGouDetailJumpChapterDelegate>(self()));
            m_member.setSummary(*summary, m_bookModel);
        }
        return cell;
    }
    auto cell = collection.dequeueReusableCell(RecommendBookCollectionViewCell::kReuseIdentifier, ip);
    auto* recommended = dynamic_cast<RecommendBookCollectionViewCell*>(cell.get());
    // An index outside the recommendation list gets its cell returned without being configured.
    if (recommended && ip.item() >= 0 && static_cast<std::size_t>(ip.item()) < m_recommendations.size()) {
        m_member.setRecommendation(*recommended, m_recommendations[static_cast<std::size_t>(ip.item())]);
    }
    return cell;
}

ui::CollectionReusableViewPtr DetailCollectionViewController::viewForSupplementaryElement(
    ui::CollectionView& collection,
    const std::string& kind,
    const ui::IndexPath& ip) {
    auto view = collection.dequeueReusableSupplementaryView(
        kind, DetailTuiJianlCollectionReusableView::kReuseIdentifier, ip);
    if (auto header = std::dynamic_pointer_cast<DetailTuiJianlCollectionReusableView>(view)) {
        // The latest dequeued header replaces the one made in viewDidLoad.
        m_headerView = header;
    }
    return view;
}

std::optional<gfx::Size> DetailCollectionViewController::sizeForItem(ui::CollectionView&,
                                                                     ui::CollectionViewFlowLayout&,
                                                                     const ui::IndexPath& ip) {
    if (ip.section == 0) {
        return gfx::Size{screenWidth(), static_cast<double>(kHeadHeight)};
    }
    if (ip.section == 1) {
        // The summary cell is its base height plus the measured summary text from
        // readDetailAnswer, which is 0 until a summary arrives.
        return gfx::Size{screenWidth(), static_cast<double>(kSummaryBaseHeight + commicSumHeight)};
    }
    // Each member gives its own recommendation cell size.
    return m_member.recommendationSize;
}

std::optional<gfx::Size> DetailCollectionViewController::referenceSizeForHeader(ui::CollectionView&,
                                                                                ui::CollectionViewFlowLayout&,
                                                                                int section) {
    if (section == 2) {
        // Only the recommendations' section gets a header, as wide as the view.
        return gfx::Size{view()->bounds().width(), kHeaderHeight};
    }
    return gfx::Size{0, 0};
}

std::optional<gfx::Size> DetailCollectionViewController::referenceSizeForFooter(ui::CollectionView&,
                                                                                ui::CollectionViewFlowLayout&,
                                                                                int) {
    return gfx::Size{0, 0};
}

// Only a valid recommendation index opens a screen; any other selection is ignored.
void DetailCollectionViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& ip) {
    if (ip.section != 2 || ip.item() < 0 || static_cast<std::size_t>(ip.item()) >= m_recommendations.size()) {
        return;
    }
    const Recommendation& entry = m_recommendations[static_cast<std::size_t>(ip.item())];
    ui::Storyboard* board = storyboard();
    // The next screen is the source's detail scene from the same storyboard; without a storyboard,
    // a controller of this type or a navigation controller, nothing happens.
    std::string identifier(sourceInfo(m_member.source).detailScene);
    auto next =
        board ? std::dynamic_pointer_cast<DetailCollectionViewController>(board->instantiate(identifier))
              : nullptr;
    ui::NavigationController* navigation = navigationController();
    if (!next || !navigation) {
        return;
    }
    DetailOpening opening = m_member.openingOf(entry);
    // Each subclass keeps the ids it needs: only SouGou uses the second one.
    next->setOpeningIds(opening.ids[0], opening.ids[1]);
    next->bookName = opening.bookName;
    navigation->pushViewController(next, true);
}

// The book name is replaced only when the opening carries one; the source's own fields go to the
// subclass's takeOpening.
void DetailCollectionViewController::setOpening(const BookDetailOpening& opening) {
    if (opening.bookName) {
        bookName = *opening.bookName;
    }
    takeOpening(opening);
}

// ---------------------------------------------------------------------------------------------
// The four members

SouGouDetailCollectionViewController::SouGouDetailCollectionViewController()
    : DetailCollectionViewController(BookSource::SouGou) {}

// SouGou's opening needs both ids: the first is `bookId`, the second `bookMd`.
void SouGouDetailCollectionViewController::setOpeningIds(const std::string& firstId,
                                                         const std::string& secondId) {
    bookId = firstId;
    bookMd = secondId;
}

// Each field is set only when the opening carries it, so values set before stay.
void SouGouDetailCollectionViewController::takeOpening(const BookDetailOpening& opening) {
    if (opening.bookId) {
        bookId = *opening.bookId;
    }
    if (opening.bookMd) {
        bookMd = *opening.bookMd;
    }
    if (opening.bookInfoDic) {
        bookInfoDic = *opening.bookInfoDic;
    }
}

YiSouDetailCollectionViewController::YiSouDetailCollectionViewController()
    : DetailCollectionViewController(BookSource::YiSou) {}

// YiSou needs only the first id; the second is ignored.
void YiSouDetailCollectionViewController::setOpeningIds(const std::string& firstId, const std::string&) {
    bookGID = firstId;
}

void YiSouDetailCollectionViewController::takeOpening(const BookDetailOpening& opening) {
    if (opening.bookGID) {
        bookGID = *opening.bookGID;
    }
    if (opening.bookInfoDic) {
        bookInfoDic = *opening.bookInfoDic;
    }
}

ZhuiShuDetailCollectionViewController::ZhuiShuDetailCollectionViewController()
    : DetailCollectionViewController(BookSource::ZhuiShu) {}

// ZhuiShu keeps only the first id, as its catalogue id.
void ZhuiShuDetailCollectionViewController::setOpeningIds(const std::string& firstId, const std::string&) {
    bookTocID = firstId;
}

void ZhuiShuDetailCollectionViewController::takeOpening(const BookDetailOpening& opening) {
    if (opening.bookTocID) {
        bookTocID = *opening.bookTocID;
    }
}

LeiDianDetailCollectionViewController::LeiDianDetailCollectionViewController()
    : DetailCollectionViewController(BookSource::LeiDian) {}

// LeiDian keeps only the first id.
void LeiDianDetailCollectionViewController::setOpeningIds(const std::string& firstId, const std::string&) {
    bookLeiDianID = firstId;
}

void LeiDianDetailCollectionViewController::takeOpening(const BookDetailOpening& opening) {
    if (opening.bookLeiDianID) {
        bookLeiDianID = *opening.bookLeiDianID;
    }
}
