#pragma once

// The reading screen as the reader's pages and panels tests drive it: the real screen, opened for
// no book, taking a chapter's text directly instead of loading one, with the hand-overs of the
// chapter list (not yet the screen's) recorded. It paginates a chapter, fills page controllers for
// a page index and shows them in a page view controller, and records every report it gets.
//
// Pagination for comparison is reached only through paginate() and pageAttributes(): the one place
// that knows how the paginator takes its font, size and spacing.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/ViewController.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_Paging.h"
#include "reader/ReaderMenuDelegates.h"
#include "reader/screen/LookChapterViewController.h"

class AdsViewController;
class PageReadingViewController;

// The menu and chapter-list delegates are the screen's own; the host overrides them to record.
class ReaderHost : public LookChapterViewController,
                   public AutoReadCloseDelegate,
                   public AutoReadProcessDelegate {
public:
    ReaderHost();
    ~ReaderHost() override;

    // The text area pages are cut for: (screen width − 10) × (screen height − band − 20 − 35 − gap),
    // with the band 50 and the gap 15 on a phone, 90 and 20 on a pad (an old pad in landscape takes
    // the screen's height as its width).
    static gfx::Size textArea() { return LookChapterViewController::textArea(); }
    // The paginator for a chapter, cut for the text area and the current settings.
    static std::unique_ptr<E_Paging> paginate(const std::string& chapter, gfx::Size area = textArea());
    // The attributes of a page's text: the reader font, size and line spacing of the settings.
    static text::Attributes pageAttributes(const E_Paging& paginater);

    // Takes a chapter: the settings read again, the text paginated and its page lengths kept.
    void setChapter(const std::string& title, const std::string& text);
    // The screen's viewControllerAtIndex:, recorded ("page: i") when it makes a page.
    std::shared_ptr<PageReadingViewController> viewControllerAtIndex(uint64_t i);
    // The first display: the page view controller showing page `page`, its view taking that
    // page's frame, added to the host's view.
    void showFirstPage(uint64_t page = 0);

    // The first chapter's display: the chapter paginated and its first page shown, the ad band
    // placed, and, for a book read from its folder (source 0) or of the first service (1), the
    // help-overlay check.
    void showFirstChapter(const std::string& title, const std::string& text, int contentType);
    // The screen's addFunctionView, recorded.
    void addFunctionView();
    // The screen's help check, recorded when the overlay is laid.
    void helpOverlayCheck();
    // Leaving the reader: the slot stopped, its root controller cleared and the slot dropped.
    void leave();
    // The reading menu's toggle; recorded.
    void menuViewShow() override;

    // The book the chapter list is opened for: the catalogue (the folder's titles for a shelf
    // book), the chapter read, the source number (0 a shelf book) and the shelf record.
    struct Book {
        std::vector<ChapterListItem> catalogue;
        std::int32_t currentChapter = 0;
        std::string name;
        std::string author;
        std::string path;
        std::int32_t contentType = 0;
        DataController::BookRef shelfRecord;
    };
    Book book;
    // The catalogue button: on the next turn of the main queue the list from the scene
    // "ChapterList", set up for `book` with the host as its delegate, is presented animated in a
    // navigation controller.
    void callDrawerView() override;
    // The list's hand-overs, recorded ("section: n local|online", "bookmark: id").
    void readingSpecifiedSection(std::int64_t chapter, bool isLocalBook) override;
    void readingBookMark(const DataController::BookRef& bookmark) override;

    // The reading menu's reports, recorded by name ("sliderToChapterPage: 3"). An operation named
    // in `unanswered` is one the host does not respond to (it still records a report sent to it
    // without asking).
    std::set<std::string> unanswered;
    bool respondsTo(E_SettingTopBarDelegate::Op op) const override;
    bool respondsTo(E_SettingBottomBarDelegate::Op op) const override;
    bool respondsTo(E_FontSettingDelegate::Op op) const override;
    bool respondsTo(ReadBookSettingDelegate::Op op) const override;
    bool respondsTo(AutoReadCloseDelegate::Op op) const override;
    bool respondsTo(AutoReadProcessDelegate::Op op) const override;
    void goBack() override;
    void showMultifunctionButton() override;
    void bookMarkButtonClick() override;
    void bookTieBa() override;
    void changeBookSource() override;
    void shutOffPageViewControllerGesture(bool on) override;
    void turnToNextChapter() override;
    void turnToPreChapter() override;
    void sliderToChapterPage(std::int64_t page) override;
    void nightModelAction() override;
    void showMoreSettingView() override;
    void brightSlider(double value) override;
    void fontSizeChanged(std::int32_t size) override;
    void themeButtonAction(FontSettingView& panel, std::int64_t index) override;
    void jianJuChange() override;
    void moreButtonAction() override;
    void openAutoRead() override;
    void fontStyleChange() override;
    void dongHuaChange() override;
    void closeAutoRead() override;
    void autoReadChapterEnd() override;
    void autoReadPageEnd() override;
    // Runs after each recorded autoReadPageEnd (a test's stand-in for the screen's next step).
    std::function<void()> onPageEnd;

    // Every report the host received, in order ("name: detail").
    std::vector<std::string> reports;
};
