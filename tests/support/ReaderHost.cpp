#include "support/ReaderHost.h"

#include "reader/ReaderSettings.h"

#include <cmath>
#include <numeric>

#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "core/OBCConvertor.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "reader/AdsViewController.h"
#include "reader/DAMarksHelper.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReaderScenes.h"
#include "reader/SearchReaderStyle.h"

namespace {

bool dayMode() {
    return ns::UserDefaults::standard().stringForKey("NightModelKey").value_or("") == "ThemeName_Normal";
}

}  // namespace

ReaderHost::ReaderHost() {
    registerReaderScenes(mainStoryboard());
}

ReaderHost::~ReaderHost() = default;

gfx::Size ReaderHost::textArea() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    gfx::Rect screen = ui::Screen::main().bounds();
    double band = device.isPad() ? 90 : 50;
    double gap = device.isPad() ? 20 : 15;
    double w = screen.width(), h = screen.height() - band - 20 - 35;
    if (device.isPad() && device.systemVersionFloat() < 8.0f && Common::getDeviceDirection()) {
        w = screen.height();
        h = screen.width() - band - 20 - 35;
    }
    return {std::trunc(w) - 10, std::trunc(h - gap)};
}

std::unique_ptr<E_Paging> ReaderHost::paginate(const std::string& chapter, gfx::Size area) {
    auto paginater = std::make_unique<E_Paging>();
    paginater->setContentFont(
        static_cast<uint64_t>(ns::UserDefaults::standard().integerForKey("Corvanthe_Font_Size")));
    paginater->setTextRenderSize(area);
    paginater->setTextAttributes(readerPageAttributes());
    paginater->setContentText(chapter);
    paginater->paginate();
    return paginater;
}

text::Attributes ReaderHost::pageAttributes(const E_Paging& paginater) {
    return paginater.stringAttrWithFont(paginater.contentFont());
}

void ReaderHost::setChapter(const std::string& title, const std::string& text) {
    m_chapterTitle = title;
    m_paginater = paginate(text);
    m_bookEachTextCount = m_paginater->pageCountNumber();
    m_currentPage = 0;
    m_pageStartNumber = 0;
    m_totalPages = m_bookEachTextCount.size();
}

std::shared_ptr<PageReadingViewController> ReaderHost::viewControllerAtIndex(uint64_t i) {
    if (!m_paginater || m_bookEachTextCount.empty() || i >= m_bookEachTextCount.size()) {
        return nullptr;
    }
    m_currentPage = i;
    auto page = std::dynamic_pointer_cast<PageReadingViewController>(
        mainStoryboard().instantiate("PageReadingController"));
    if (!page) {
        return nullptr;
    }
    if (page->bookMarkImageView()) {
        page->bookMarkImageView()->removeFromSuperview();
        page->setBookMarkImageView(nullptr);
    }
    const ui::ViewPtr& pageView = page->view();
    pageView->insertSubview(page->pageview(), 0);
    m_pageStartNumber = static_cast<uint64_t>(
        std::accumulate(m_bookEachTextCount.begin(),
                        m_bookEachTextCount.begin() + static_cast<std::ptrdiff_t>(i), int64_t{0}));

    // The page's text in the reader font, in the script the settings ask for.
    const text::Attributes attributes = pageAttributes(*m_paginater);
    const std::string pageText = m_paginater->stringOfPage(i);
    const OBCConvertor& convertor = OBCConvertor::getInstance();
    const std::string shown = ns::UserDefaults::standard().boolForKey("Corvanthe_TS")
                                  ? convertor.s2t(pageText)
                                  : convertor.t2s(pageText);
    ui::TextView& textView = *page->pageview()->textView();
    textView.textStorage()->setAttributedString(text::AttributedString(shown, attributes));
    if (attributes.font && !(textView.font() == *attributes.font)) {
        textView.setFont(*attributes.font);
    }
    // A page that ends inside a paragraph is justified to its last line.
    textView.setTextContinues(i + 1 < m_bookEachTextCount.size() && !pageText.empty() &&
                              pageText.back() != '\n');

    gfx::Font labelFont = attributes.font ? attributes.font->withSize(15) : gfx::Font::systemFont(15);
    page->chapterNameLabel()->setText(m_chapterTitle);
    page->chapterNameLabel()->setFont(labelFont);
    char number[64];
    std::snprintf(number, sizeof number, " %llu / %llu ", static_cast<unsigned long long>(i + 1),
                  static_cast<unsigned long long>(m_totalPages));
    page->pageNumLabel()->setText(number);
    page->pageNumLabel()->setFont(labelFont);
    page->setPageNum(static_cast<int32_t>(i));

    if (dayMode()) {
        auto style = SearchReaderStyle::styleAtIndex(
            ns::UserDefaults::standard().integerForKey("Corvanthe_readmodeal"));
        bool padLandscape = ns::DeviceProfile::current().isPad() && Common::getDeviceDirection();
        const gfx::Color& background = padLandscape ? style->bottomColorL() : style->bottomColorV();
        textView.setTextColor(style->textColor());
        page->chapterNameLabel()->setTextColor(style->textColor());
        page->pageNumLabel()->setTextColor(style->textColor());
        textView.setBackgroundColor(background);
        pageView->setBackgroundColor(background);
        view()->setBackgroundColor(background);
    } else {
        gfx::Color text = Common::getColor("969696"), background = Common::getColor("292929");
        textView.setTextColor(text);
        textView.setBackgroundColor(background);
        page->chapterNameLabel()->setTextColor(text);
        page->pageNumLabel()->setTextColor(text);
        pageView->setBackgroundColor(background);
        view()->setBackgroundColor(background);
    }
    reports.push_back("page: " + std::to_string(i));
    return page;
}

void ReaderHost::showFirstPage(uint64_t page) {
    m_pageViewController = std::make_shared<ui::PageViewController>(
        ui::PageViewControllerTransitionStyle::PageCurl,
        ui::PageViewControllerNavigationOrientation::Horizontal, ui::PageViewControllerSpineLocation::Min);
    auto controller = viewControllerAtIndex(page);
    if (!controller) {
        return;
    }
    m_pageViewController->view()->setFrame(controller->view()->frame());
    m_pageViewController->setViewControllers({controller}, ui::PageViewControllerNavigationDirection::Forward,
                                             false);
    addChildViewController(m_pageViewController);
    view()->addSubview(m_pageViewController->view());
    m_pageViewController->didMoveToParentViewController(this);
}

void ReaderHost::showFirstChapter(const std::string& title, const std::string& text, int contentType) {
    setChapter(title, text);
    showFirstPage(0);
    addFunctionView();
    if (contentType == 0 || contentType == 1) {
        helpOverlayCheck();
    }
}

void ReaderHost::addFunctionView() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    gfx::Rect s = ui::Screen::main().bounds();
    gfx::Rect band{0, s.height() - 50, s.width(), 50};
    if (device.idiom == ns::Idiom::Pad) {
        bool oldLandscape = device.systemVersionFloat() < 8.0f && device.isLandscape();
        band = oldLandscape ? gfx::Rect{(s.height() - s.width()) / 2, s.width() - 90, s.width(), 90}
                            : gfx::Rect{0, s.height() - 90, s.width(), 90};
    }
    m_adsViewController = std::make_shared<AdsViewController>();
    m_adsViewController->view()->setFrame(band);
    m_adsViewController->setAdRootController(sharedFromThis());
    m_adsViewController->view()->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin |
                                                     ui::FlexibleTopMargin);
    view()->addSubview(m_adsViewController->view());
    m_adsViewController->setIsShown(true);
    reports.push_back("ads: placed");
}

void ReaderHost::helpOverlayCheck() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (!defaults.objectForKey("needTxtHelp")) {
        defaults.setBool("needTxtHelp", false);
    }
    if (defaults.boolForKey("needTxtHelp")) {
        menuViewShow();
        DAMarksHelper::showHomeMarksInViewController(*this);
        reports.push_back("help: shown");
    }
}

void ReaderHost::menuViewShow() {
    reports.push_back("menuViewShow");
}

void ReaderHost::leave() {
    if (!m_adsViewController) {
        return;
    }
    m_adsViewController->stopAds();
    m_adsViewController->setAdRootController(nullptr);
    m_adsViewController.reset();
    reports.push_back("ads: stopped");
}

void ReaderHost::callDrawerView() {
    reports.push_back("callDrawerView");
    std::weak_ptr<ReaderHost> weak = std::static_pointer_cast<ReaderHost>(sharedFromThis());
    ns::dispatchMain([weak] {
        auto host = weak.lock();
        if (!host) {
            return;
        }
        auto list =
            std::dynamic_pointer_cast<ChapterListViewController>(mainStoryboard().instantiate("ChapterList"));
        auto nav = std::make_shared<ui::NavigationController>(list);
        list->delegate = std::static_pointer_cast<ChapterListDelegate>(host);
        list->bookCellDetail = host->book.catalogue;
        list->currentChapter = host->book.currentChapter;
        list->bookName = host->book.name;
        list->bookAuthor = host->book.author;
        list->bookPath = host->book.path;
        list->isLocalChapter = host->book.contentType == 0;
        list->markBookModel = host->book.shelfRecord;
        list->chapterListType = host->book.contentType;
        host->presentViewController(nav, true);
    });
}

void ReaderHost::readingSpecifiedSection(std::int64_t chapter, bool isLocalBook) {
    reports.push_back("section: " + std::to_string(chapter) + (isLocalBook ? " local" : " online"));
}

void ReaderHost::readingBookMark(const DataController::BookRef& bookmark) {
    reports.push_back("bookmark: " + std::to_string(bookmark ? bookmark->bookMarksID : 0));
}

namespace {

const char* opName(E_SettingTopBarDelegate::Op op) {
    using Op = E_SettingTopBarDelegate::Op;
    switch (op) {
        case Op::goBack:
            return "goBack";
        case Op::showMultifunctionButton:
            return "showMultifunctionButton";
        case Op::bookMarkButtonClick:
            return "bookMarkButtonClick";
        case Op::bookTieBa:
            return "bookTieBa";
        case Op::changeBookSource:
            return "changeBookSource";
    }
    return "";
}

const char* opName(E_SettingBottomBarDelegate::Op op) {
    using Op = E_SettingBottomBarDelegate::Op;
    switch (op) {
        case Op::shutOffPageViewControllerGesture:
            return "shutOffPageViewControllerGesture";
        case Op::callDrawerView:
            return "callDrawerView";
        case Op::turnToNextChapter:
            return "turnToNextChapter";
        case Op::turnToPreChapter:
            return "turnToPreChapter";
        case Op::sliderToChapterPage:
            return "sliderToChapterPage";
        case Op::nightModelAction:
            return "nightModelAction";
        case Op::showMoreSettingView:
            return "showMoreSettingView";
    }
    return "";
}

const char* opName(E_FontSettingDelegate::Op op) {
    using Op = E_FontSettingDelegate::Op;
    switch (op) {
        case Op::brightSlider:
            return "brightSlider";
        case Op::fontSizeChanged:
            return "fontSizeChanged";
        case Op::themeButtonAction:
            return "themeButtonAction";
        case Op::jianJuChange:
            return "jianJuChange";
        case Op::moreButtonAction:
            return "moreButtonAction";
        case Op::openAutoRead:
            return "openAutoRead";
    }
    return "";
}

const char* opName(ReadBookSettingDelegate::Op op) {
    return op == ReadBookSettingDelegate::Op::fontStyleChange ? "fontStyleChange" : "dongHuaChange";
}

const char* opName(AutoReadCloseDelegate::Op) {
    return "closeAutoRead";
}

const char* opName(AutoReadProcessDelegate::Op op) {
    return op == AutoReadProcessDelegate::Op::autoReadPageEnd ? "autoReadPageEnd" : "autoReadChapterEnd";
}

}  // namespace

bool ReaderHost::respondsTo(E_SettingTopBarDelegate::Op op) const {
    return !unanswered.count(opName(op));
}
bool ReaderHost::respondsTo(E_SettingBottomBarDelegate::Op op) const {
    return !unanswered.count(opName(op));
}
bool ReaderHost::respondsTo(E_FontSettingDelegate::Op op) const {
    return !unanswered.count(opName(op));
}
bool ReaderHost::respondsTo(ReadBookSettingDelegate::Op op) const {
    return !unanswered.count(opName(op));
}
bool ReaderHost::respondsTo(AutoReadCloseDelegate::Op op) const {
    return !unanswered.count(opName(op));
}
bool ReaderHost::respondsTo(AutoReadProcessDelegate::Op op) const {
    return !unanswered.count(opName(op));
}

void ReaderHost::goBack() {
    reports.push_back("goBack");
}
void ReaderHost::showMultifunctionButton() {
    reports.push_back("showMultifunctionButton");
}
void ReaderHost::bookMarkButtonClick() {
    reports.push_back("bookMarkButtonClick");
}
void ReaderHost::bookTieBa() {
    reports.push_back("bookTieBa");
}
void ReaderHost::changeBookSource() {
    reports.push_back("changeBookSource");
}
void ReaderHost::shutOffPageViewControllerGesture(bool on) {
    reports.push_back(std::string("shutOffPageViewControllerGesture: ") + (on ? "YES" : "NO"));
}
void ReaderHost::turnToNextChapter() {
    reports.push_back("turnToNextChapter");
}
void ReaderHost::turnToPreChapter() {
    reports.push_back("turnToPreChapter");
}
void ReaderHost::sliderToChapterPage(std::int64_t page) {
    reports.push_back("sliderToChapterPage: " + std::to_string(page));
}
void ReaderHost::nightModelAction() {
    reports.push_back("nightModelAction");
}
void ReaderHost::showMoreSettingView() {
    reports.push_back("showMoreSettingView");
}
void ReaderHost::brightSlider(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "brightSlider: %.2f", value);
    reports.push_back(text);
}
void ReaderHost::fontSizeChanged(std::int32_t size) {
    reports.push_back("fontSizeChanged: " + std::to_string(size));
}
void ReaderHost::themeButtonAction(FontSettingView&, std::int64_t index) {
    reports.push_back("themeButtonAction: " + std::to_string(index));
}
void ReaderHost::jianJuChange() {
    reports.push_back("jianJuChange");
}
void ReaderHost::moreButtonAction() {
    reports.push_back("moreButtonAction");
}
void ReaderHost::openAutoRead() {
    reports.push_back("openAutoRead");
}
void ReaderHost::fontStyleChange() {
    reports.push_back("fontStyleChange");
}
void ReaderHost::dongHuaChange() {
    reports.push_back("dongHuaChange");
}
void ReaderHost::closeAutoRead() {
    reports.push_back("closeAutoRead");
}
void ReaderHost::autoReadChapterEnd() {
    reports.push_back("autoReadChapterEnd");
}
void ReaderHost::autoReadPageEnd() {
    reports.push_back("autoReadPageEnd");
    if (onPageEnd) {
        onPageEnd();
    }
}
