/*
 * Test scaffolding that turns the real reading screen into a recorder. A test hands it a chapter's
 * text, which is paginated with the current user defaults and shown through a page view
 * controller. Every menu, list and auto-read callback the screen would handle is instead appended
 * to `reports` under its own name. `unanswered` uses those same names to switch off individual
 * responses. `paginate` and `pageAttributes` are static, so a test can compute the expected pages
 * without building a host.
 */
#include "support/ReaderHost.h"

#include "reader/ReaderSettings.h"

#include "core/MainStoryboard.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "reader/AdsViewController.h"
#include "reader/DAMarksHelper.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReaderScenes.h"

// Registers the reader scenes first, because `callDrawerView` later instantiates the "ChapterList"
// scene from the main storyboard.
ReaderHost::ReaderHost() {
    registerReaderScenes(mainStoryboard());
    // Opened for no book: the screen loads nothing and shows what the host hands it.
    contentType = -1;
    isLocalBookReading = true;
}

ReaderHost::~ReaderHost() = default;

// Sets font size, render area and text attributes before adding the text, and cuts pages only once
// every input is in place. The font size is the integer value of the "Corvanthe_Font_Size"
// default, so a test that changes that default changes the pages it gets.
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

// Builds the attributes from the paginator's own font, so they match what was used to cut the
// pages rather than the settings as they stand now.
text::Attributes ReaderHost::pageAttributes(const E_Paging& paginater) {
    return paginater.stringAttrWithFont(paginater.contentFont());
}

// Reads the settings first so the pagination sees the current defaults. It then makes a one-title
// chapter list and points `currentChapter` at its only entry, index 0, before the UTF-16 text is
// paginated.
void ReaderHost::setChapter(const std::string& title, const std::string& text) {
    readSettings();
    setChapterList({title});
    currentChapter = 0;
    paginateChapter(ns::toUtf16(text));
}

// A null page leaves `reports` unchanged, so the number of "page:" entries counts only controllers
// that were actually made.
std::shared_ptr<PageReadingViewController> ReaderHost::viewControllerAtIndex(uint64_t i) {
    auto page = LookChapterViewController::viewControllerAtIndex(i);
    if (page) {
        reports.push_back("page: " + std::to_string(i));
    }
    return page;
}

// The page view controller must exist before a page is requested. If no controller comes back,
// nothing is installed and no view is added to the host.
void ReaderHost::showFirstPage(uint64_t page) {
    makePageViewController();
    auto controller = viewControllerAtIndex(page);
    if (!controller) {
        return;
    }
    installPage(controller);
    addPageViewToView();
}

// The help check depends on the `contentType` argument, not on the member, which the constructor
// set to -1. For example, passing 2 places the ad band but skips the check.
void ReaderHost::showFirstChapter(const std::string& title, const std::string& text, int contentType) {
    setChapter(title, text);
    showFirstPage(0);
    addFunctionView();
    if (contentType == 0 || contentType == 1) {
        helpOverlayCheck();
    }
}

// The report is appended only after the screen's own call returns.
void ReaderHost::addFunctionView() {
    LookChapterViewController::addFunctionView();
    reports.push_back("ads: placed");
}

// The "needTxtHelp" default is read after the screen's check has run, and the report is made only
// when it is true.
void ReaderHost::helpOverlayCheck() {
    LookChapterViewController::helpOverlayCheck();
    if (ns::UserDefaults::standard().boolForKey("needTxtHelp")) {
        reports.push_back("help: shown");
    }
}

// Only records; the screen's own toggle is not run.
void ReaderHost::menuViewShow() {
    reports.push_back("menuViewShow");
}

// Without an ads controller nothing is stopped and nothing is reported, so a second call after the
// slot is dropped adds no report.
void ReaderHost::leave() {
    if (!adsViewController()) {
        return;
    }
    stopFunctionView();
    reports.push_back("ads: stopped");
}

// The report is made at once, while the presentation waits for the main queue. The block holds
// only a weak reference, so it does nothing if the host is gone by then.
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
        // Only source 0 counts as a local chapter list, and the source number is also passed on as
        // the list type.
        list->isLocalChapter = host->book.contentType == 0;
        list->markBookModel = host->book.shelfRecord;
        list->chapterListType = host->book.contentType;
        host->presentViewController(nav, true);
    });
}

void ReaderHost::readingSpecifiedSection(std::int64_t chapter, bool isLocalBook) {
    reports.push_back("section: " + std::to_string(chapter) + (isLocalBook ? " local" : " online"));
}

// An empty bookmark reference is reported as "bookmark: 0".
void ReaderHost::readingBookMark(const DataController::BookRef& bookmark) {
    reports.push_back("bookmark: " + std::to_string(bookmark ? bookmark->bookMarksID : 0));
}

namespace {

// Each name equals the host method and report name for that operation, so an entry in `unanswered`
// matches what shows up in `reports`. The trailing return covers values outside the listed
// enumerators.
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

// Any value other than fontStyleChange maps to "dongHuaChange".
const char* opName(ReadBookSettingDelegate::Op op) {
    return op == ReadBookSettingDelegate::Op::fontStyleChange ? "fontStyleChange" : "dongHuaChange";
}

// Every operation of this delegate maps to one name.
const char* opName(AutoReadCloseDelegate::Op) {
    return "closeAutoRead";
}

const char* opName(AutoReadProcessDelegate::Op op) {
    return op == AutoReadProcessDelegate::Op::autoReadPageEnd ? "autoReadPageEnd" : "autoReadChapterEnd";
}

}  // namespace

// An operation answers unless its name is in `unanswered`. For example, with {"brightSlider"} only
// that slider operation returns false, and every other one returns true.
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
// Formats to two decimals, so 0.5 is recorded as "brightSlider: 0.50". snprintf cuts the text at
// the 48-byte buffer.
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
// The report is appended before `onPageEnd` runs, so the callback already sees it in `reports`. An
// empty callback is skipped.
void ReaderHost::autoReadPageEnd() {
    reports.push_back("autoReadPageEnd");
    if (onPageEnd) {
        onPageEnd();
    }
}
