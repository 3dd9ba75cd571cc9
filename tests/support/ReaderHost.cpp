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

ReaderHost::ReaderHost() {
    registerReaderScenes(mainStoryboard());
    // Opened for no book: the screen loads nothing and shows what the host hands it.
    contentType = -1;
    isLocalBookReading = true;
}

ReaderHost::~ReaderHost() = default;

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
    readSettings();
    setChapterList({title});
    currentChapter = 0;
    paginateChapter(ns::toUtf16(text));
}

std::shared_ptr<PageReadingViewController> ReaderHost::viewControllerAtIndex(uint64_t i) {
    auto page = LookChapterViewController::viewControllerAtIndex(i);
    if (page) {
        reports.push_back("page: " + std::to_string(i));
    }
    return page;
}

void ReaderHost::showFirstPage(uint64_t page) {
    makePageViewController();
    auto controller = viewControllerAtIndex(page);
    if (!controller) {
        return;
    }
    installPage(controller);
    addPageViewToView();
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
    LookChapterViewController::addFunctionView();
    reports.push_back("ads: placed");
}

void ReaderHost::helpOverlayCheck() {
    LookChapterViewController::helpOverlayCheck();
    if (ns::UserDefaults::standard().boolForKey("needTxtHelp")) {
        reports.push_back("help: shown");
    }
}

void ReaderHost::menuViewShow() {
    reports.push_back("menuViewShow");
}

void ReaderHost::leave() {
    if (!adsViewController()) {
        return;
    }
    stopFunctionView();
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
