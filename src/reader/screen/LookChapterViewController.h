#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AddressKey.h"
#include "core/BookModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/ViewController.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_Paging.h"
#include "reader/ReaderMenuDelegates.h"
#include "reader/screen/PageChoice.h"
#include "reader/screen/ReaderAutoRead.h"
#include "reader/screen/ReaderBook.h"
#include "reader/screen/ReaderChapterLoader.h"
#include "reader/screen/ReaderMenus.h"
#include "reader/screen/ReaderPages.h"
#include "reader/screen/ReaderPosition.h"
#include "reader/screen/ReaderScreenShared.h"
#include "reader/screen/ReaderUpdateCheck.h"
#include "sources/requests/DetailRecord.h"

namespace ns {
class Timer;
}
namespace ui {
class AlertView;
class Animation;
class Button;
class ImageView;
class Slider;
class View;
}  // namespace ui
namespace net {
class DataTask;
class RequestOperation;
}  // namespace net
class AdsViewController;
class AppSession;
class AutoReadBookView;
class AutoReadSettingView;
class E_SettingBottomBar;
class E_SettingTopBar;
class FontSettingView;
class PageReadingViewController;
struct SourceInfo;

// Told when a shelf book's reading screen is left: the book's name and author, a book key (always
// empty) and the source of the online record (0 for a book opened from the shelf). The shelf then
// dismisses the screen it presented and refreshes its row.
class ComebackDLDelegate {
public:
    virtual ~ComebackDLDelegate() = default;
    virtual void comeBackDlViewController(const std::string& bookName,
                                          const std::string& author,
                                          const std::string& bookPk,
                                          std::int64_t bookSource) = 0;
};

// The reading screen (scene "lookChapterViewController"). It shows one book: a shelf book from its
// book folder (contentType 0) or an online book from its source (1, 2, 4, 6, 7). It reads and
// cleans a chapter, cuts it into pages for the text area, shows one page at a time in a page view
// controller whose container never turns pages itself, and turns pages and steps across chapters
// on taps and swipes with the page-turn style of the settings.
//
// Everything runs on the main thread. Observers, delayed steps and completions are bound to the
// screen's lifetime scope: leaving ends it (and all bound later), a dropped view cancels what is
// bound and the next opening binds anew. At most one chapter request is in flight: a newer request, leaving
// the screen or destroying it turns an older completion into nothing, and a failed or unreadable chapter
// change puts back the exact chapter index and record it started from.
//
// The screen is the book it shows (ReaderBook: what the opener fills, the current chapter, a folder
// book's chapter list) and composes owned parts, each with its own state: the pages (ReaderPages:
// the chapter's text, its page table, the page on screen, the page view controller), the chapter
// loader with the one request (ReaderChapterLoader), auto-read (ReaderAutoRead), the position and
// bookmarks (ReaderPosition), the catalogue check with its prompts (ReaderUpdateCheck) and the menus
// and panels (ReaderMenus); tests reach their inside through them. No part knows this class: each is
// given the book, the parts it works with, the slot of a scene view it touches, the screen as a
// plain view controller (its view, its scope, presenting) and, for what only the screen can do, a
// narrow interface of its own that the screen implements privately (the loader's Display, the
// Hosts of auto-read, the menus and the update check). A chapter goes on the page through one
// show(). The screen stays the delegate of the bars, panels, lists and alerts and hands their calls
// to the part concerned. The screen's own working state (the turn guard, the gestures) is private,
// with read access for tests. Views that only a storyboard scene could supply (an earlier tool bar)
// are kept as nullable members and touched only when present.
class LookChapterViewController : public ui::ViewController,
                                  public ReaderBook,
                                  public ui::GestureRecognizerDelegate,
                                  public ui::PageViewControllerDataSource,
                                  public ui::PageViewControllerDelegate,
                                  public E_SettingTopBarDelegate,
                                  public E_SettingBottomBarDelegate,
                                  public E_FontSettingDelegate,
                                  public ReadBookSettingDelegate,
                                  public ChapterListDelegate,
                                  public ui::AlertViewDelegate,
                                  private ReaderChapterLoader::Display,
                                  private ReaderAutoRead::Host,
                                  private ReaderMenus::Host,
                                  private ReaderUpdateCheck::Host {
public:
    static constexpr const char* kSceneIdentifier = "lookChapterViewController";
    // The running application's session; nullptr when none runs.
    static AppSession* session() { return reader_screen::session(); }
    // An iPad on a system before 8 reports its bounds upright in landscape; the menus and pages
    // then take the screen's height as their width.
    static bool oldPadLandscape() { return ReaderPages::oldPadLandscape(); }
    // The missing-chapter texts, the text of a chapter whose cleaning left nothing, the loading
    // message and the first load's time-out (ReaderScreenShared.h).
    static constexpr const char* kLongMissingText = reader_screen::kLongMissingText;
    static constexpr const char* kShortMissingText = reader_screen::kShortMissingText;
    static constexpr const char* kParseErrorText = reader_screen::kParseErrorText;
    static constexpr const char* kLoadingText = reader_screen::kLoadingText;
    static constexpr double kFirstLoadTimeout = reader_screen::kFirstLoadTimeout;
    // A turn request this soon after the previous accepted one is dropped (seconds, inclusive).
    static constexpr float kTurnGuardFrom = 0.1f;
    static constexpr float kTurnGuardTo = 0.3f;
    // The key every page-turn and chapter transition runs under, and the retry alert's tag.
    static constexpr const char* kTransitionKey = reader_screen::kTransitionKey;
    static constexpr int kRetryAlertTag = reader_screen::kRetryAlertTag;
    // Posted with {"bookName", "bookAuthor"} when a shelf book's folder lists no chapter.
    static constexpr const char* kBookErrorNotification = "BookError";
    // The notice a broken shelf book posts: kBookErrorNotification with the book's name and author.
    static void postBookError(const std::string& name, const std::string& author);

    LookChapterViewController();
    ~LookChapterViewController() override;

    // ---- Filled by the opener (and the book's fields, ReaderBook) ----
    // The shelf cell that was tapped; not read here.
    std::optional<ui::IndexPath> DLViewCellNo;
    std::weak_ptr<ComebackDLDelegate> dlDelegate;
    gfx::ImagePtr shareImage;
    std::int32_t storing = 0;

    // ---- Views a scene may supply (none is made here) ----
    std::shared_ptr<ui::ImageView> firstHelpImageView;
    std::shared_ptr<ui::View> popView;
    std::shared_ptr<ui::View> topToolbar;
    std::shared_ptr<ui::Button> dismissButton;
    std::shared_ptr<ui::Button> downLoadOrUpdateButton;
    std::shared_ptr<ui::Button> listenButton;
    std::shared_ptr<ui::Button> booMarksButton;
    std::shared_ptr<ui::View> bottomToolView;
    std::shared_ptr<ui::View> bottomFunctionView;
    std::shared_ptr<ui::Button> lastChapterButton;
    std::shared_ptr<ui::Button> nextChapterButton;
    std::shared_ptr<ui::View> rightVericalView;
    std::shared_ptr<ui::View> leftVericalView;
    std::shared_ptr<ui::View> statusView;
    std::shared_ptr<ui::Slider> chapterSlider;

    // ---- Life cycle (opening, observers, first display) ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    bool canBecomeFirstResponder() const override { return true; }
    void motionEnded(ui::EventSubtype motion, const ui::Event& event) override;
    // What lies under the status bar decides: the top bar and dark pages take light text.
    ui::StatusBarStyle preferredStatusBarStyle() const override;

    // The brightness overlay: black at the opacity stored under settings_key::kTransparency, over the whole
    // screen, letting touches through.
    void installBrightnessWindow();
    // The banner slot at the foot of the screen.
    void addFunctionView();
    // The reading menu; built by the menus.
    virtual void menuViewShow();
    void menuViewHidden();
    // Leaving: the position saved, requests and delayed steps ended, the observers gone, and the
    // screen handed back (popped, given to the shelf, or the add-to-shelf prompt first).
    void comeBackBeforeviewController() override;
    // postBookError for the book shown.
    void sendNotification();
    bool hasLeft() const;
    // Whether a memory warning let the view go and it has not been loaded again.
    bool viewDropped() const override { return m_viewDropped; }

    // ---- Online chapters ----
    // Loads the chapter the source's chapter field names (for the first service the `chapterDict`
    // given) and swaps it into the page on display, on the page chapterType names (`markWord` for
    // HoldingWord), with the transition of `animation`.
    void readingAbookFixedChapters(const ns::Value& chapterDict,
                                   ChapterPage chapterType,
                                   std::int64_t markWord,
                                   ChapterMove animation);
    // The retry alert's "刷新": the first-load request again.
    void againRequestOnlineChapter();
    // Dismisses the HUD and leaves the screen.
    void backBookDetail() override;
    void comeBackBookDetailView() override;
    void hudDismiss();
    // The retry alert on screen, if any.
    const std::shared_ptr<ui::AlertView>& retryAlert() const { return m_loader.retryAlert(); }
    // The time-out of the first load and its retry: kFirstLoadTimeout, shortened by tests that
    // reach the time-out without waiting for it.
    double firstLoadTimeout() const { return m_loader.firstLoadTimeout(); }
    void setFirstLoadTimeout(double seconds) { m_loader.setFirstLoadTimeout(seconds); }
    // The chapter loader and the request in flight.
    ReaderChapterLoader& loader() { return m_loader; }
    const ReaderChapterLoader& loader() const { return m_loader; }

    // ---- Pages ----
    // The rectangle pages are cut for (ReaderPages::textArea).
    static gfx::Size textArea() { return ReaderPages::textArea(); }
    // Cuts the text into pages for the current font and text area; the page lengths.
    std::vector<std::int64_t> pagingText(const std::u16string& text) { return m_pages.paginate(text); }
    // The chapter held cut into pages; one empty page when it cuts into none.
    void cutContentIntoPages() { m_pages.cut(); }
    // A page controller filled with page i (sets currentPage and pageStartNumber); nullptr when
    // there are no pages or i is past the last.
    std::shared_ptr<PageReadingViewController> viewControllerAtIndex(std::uint64_t i) override;
    void bookMarkStatus() override;
    void preferredContentSizeChanged();
    void delaypreferredContentSizeChanged();
    void preferredContentBackgroundChanged();
    void padChangeStatusBarOrientation();
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;
    void fontStyleChange() override;
    void jianJuChange() override;
    void dongHuaChange() override;

    // ---- Turning pages ----
    void tappedWithGestureRecognizer(ui::GestureRecognizer& recognizer);
    void leftRightSwipToNextPage();
    void leftRightSwipToLastPage();
    void upDownSwipToNextPage();
    void upDownSwipToLastPage();
    void gotoNextPage();
    void gotoLastPage();
    void readNextChapter();
    void readLastChapter();
    void gotoNextChapter();
    void gotoLastChapter();
    // Where page n starts: the sum of the first n page lengths; 0 for n ≤ 0.
    std::int64_t chaptersTotalNumberWords(std::int64_t n) const { return m_pages.wordsBefore(n); }
    // The address key of a catalogue address (AddressKey).
    static std::string interceptionLink(const std::string& address);
    void randomAlgorithm();

    // ---- Book-folder chapters ----
    void getChapterNameList();
    void loadLocalBookChapter(std::int64_t n,
                              ChapterPage chapterType,
                              std::int64_t markWord,
                              ChapterMove animation,
                              bool firstIn);
    // Steps one chapter: next 1 or 0, fromBegin opens a previous chapter on its first page.
    void readingAbookChapters(std::int32_t next, bool fromBegin, ChapterMove animation);
    bool isBookMarkPage() override;
    // The count whose value minus 1 is the page holding stored position w.
    std::int64_t inThepage(std::int64_t w) const { return m_pages.pageHolding(w); }

    // ---- Change of source, forum page and share ----
    // Presents the change-of-source list for the chapter on screen, in a navigation controller of
    // its own. The sites tried are kept only while the chapter is the one whose source was changed.
    void changeBookSource();
    // The list's choice `chapter` (a first-service chapter dictionary): remembered for the run as
    // the book's changed chapter, and the chapter on screen loaded again from it, on its first page.
    void changeSourceData(const ns::Value& chapter);
    // Opens the book's forum page in the in-app web page screen.
    void bookTieBa();
    // The forum page of a book: its address (the name and "小说" escaped as a query value) and title.
    static std::string forumAddress(const std::string& bookName);
    static std::string forumTitle(const std::string& bookName);
    struct ShareContent {
        std::string text;
        gfx::ImagePtr image;
    };
    // The recommendation text with the store link, and the cover (or the opener's image).
    ShareContent shareContent() const;
    // The share action: composes the text and the image and drops them; nothing is sent.
    void shareBook(ui::Button* sender);

    // ---- Position, bookmarks and leaving ----
    // Saves the reading position (after each folder chapter).
    void addAutoBookmark();
    // Entering the background: the position saved, the screen left as it is.
    void homeExit();
    // Becoming active again: a running auto-read curtain moves on.
    void startRecordReadingTime();
    // The position saved and, with isBack, the leaving sequence.
    void comeBackBeforeviewController(bool isBack);
    // Adds the bookmark of the page on screen, or removes it when the page has one (the top bar's
    // bookmark button); bookMarkCkick is the same for a scene's own button, without the top bar.
    void bookMarkButtonClick() override;
    void bookMarkCkick();
    // The chapter list's choices: chapter k counted from 1, and a bookmark row.
    void readingSpecifiedSection(std::int64_t chapter, bool isLocalBook) override;
    void readingBookMark(const DataController::BookRef& bookmark) override;
    void errorAlert() { m_loader.showRetryAlert(); }
    void clearAddView() {}
    // Drops the lists, records and the scene's views.
    void releaseMemory();
    // An online book: its detail screen's download posted 0.8 s later.
    void downLoadOrUpdateClick();
    void bookDetailDownLoadPostNotification();
    // The detail-download notification of a contentType; nullptr for none.
    static const char* detailDownloadNotificationName(std::int32_t contentType);
    // The alert dispatcher: it acts on the alert it is given, by identity and tag.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    const std::shared_ptr<ui::AlertView>& backAlert() const { return m_backAlert; }
    // The position record, its saves and the bookmarks.
    ReaderPosition& position() { return m_position; }
    const ReaderPosition& position() const { return m_position; }

    // ---- Menus and panels ----
    void goBack() override;
    void shutOffPageViewControllerGesture(bool) override {}
    void callDrawerView() override;
    void turnToNextChapter() override { gotoNextChapter(); }
    void turnToPreChapter() override { gotoLastChapter(); }
    // Page n counted from 1, clamped into the chapter's pages.
    void sliderToChapterPage(std::int64_t page) override;
    void nightModelAction() override;
    void showMoreSettingView() override;
    void brightSlider(double value) override;
    void fontSizeChanged(std::int32_t) override { preferredContentSizeChanged(); }
    void themeButtonAction(FontSettingView& panel, std::int64_t index) override;
    void moreButtonAction() override;
    // The earlier slider and bar toggles (no view of the screen sends them).
    void updateValue(ui::Slider& slider);
    void upfateChapterContent(double value);
    void disPopView();
    void callToolBar();
    void menuHidden();
    void settingButtonHidden();
    // The bars, the font panel, the page slider's pop-up and the brightness overlay.
    ReaderMenus& menus() { return m_menus; }
    const ReaderMenus& menus() const { return m_menus; }

    // ---- Download and update of a shelf book from the reader ----
    ReaderUpdateCheck& updateCheck() { return m_updateCheck; }

    // ---- State, for the parts and tests ----
    // The chapter's text, its page table and the page on screen.
    ReaderPages& pages() { return m_pages; }
    const ReaderPages& pages() const { return m_pages; }
    const std::u16string& contentText() const { return m_pages.text(); }
    const std::vector<std::int64_t>& bookEachTextCount() const { return m_pages.table(); }
    std::int64_t totalPages() const { return m_pages.total(); }
    std::int64_t currentPage() const { return m_pages.current(); }
    std::int64_t pageStartNumber() const { return m_pages.start(); }
    const E_Paging* paginater() const { return m_pages.paginater(); }
    const std::optional<gfx::Font>& preferredFont() const { return m_pages.font(); }
    const std::shared_ptr<ui::PageViewController>& pageViewController() const { return m_pages.controller(); }
    // The page on screen (the last controller of the page view controller), or nullptr.
    std::shared_ptr<PageReadingViewController> pageOnScreen() const { return m_pages.pageOnScreen(); }
    const std::shared_ptr<AdsViewController>& adsViewController() const { return m_adsViewController; }
    std::int32_t animType() const { return m_animType; }
    std::int32_t currentReadBgNum() const { return m_pages.settings().colourStyle; }
    std::int32_t currentFontStyleNum() const { return m_pages.settings().fontStyle; }
    float lineSpacing() const { return m_pages.settings().lineSpacing; }
    float readBookFontSize() const { return m_pages.settings().fontSize; }
    std::int64_t onLineLookChapter() const { return m_onLineLookChapter; }
    bool isUpdateButton() const { return m_isUpdateButton; }
    std::optional<double> lastClickTime() const { return m_lastClickTime; }
    // The tap and the four swipes of the first display.
    const std::vector<std::shared_ptr<ui::GestureRecognizer>>& pageGestures() const { return m_pageGestures; }

protected:
    // The reading settings copied into the pages (font style, spacing, script, colour style, size).
    void readSettings() { m_pages.readSettings(); }
    // Takes the chapter text as it is and cuts it into pages (the page table, page 0).
    void paginateChapter(const std::u16string& text) { m_pages.takeTextAsIs(text); }
    // A new page view controller (the screen its data source and delegate), not yet shown.
    void makePageViewController();
    // The page as the page view controller's only page, its view taking the page's frame.
    void installPage(const std::shared_ptr<PageReadingViewController>& page) { m_pages.install(page); }
    // The page view controller's view added to the screen's.
    void addPageViewToView();
    // settings_key::kReaderNeedsHelp: stored NO when absent; when YES the menu opens and the help overlay is
    // laid.
    void helpOverlayCheck();
    // The banner slot stopped and dropped.
    void stopFunctionView();

public:
    // ---- A chapter put on the page ----
    std::shared_ptr<LookChapterViewController> shared();
    // The screen's bounds; an old system on a landscape status bar reports them upright.
    static gfx::Rect screenFrame() { return reader_screen::screenFrame(); }
    // Whether a chapter's page is on screen.
    bool chapterShown() const { return m_pages.chapterShown(); }
    // A chapter put on the page: its text taken and cut into pages, the page `choice` names made
    // the page on screen and placed as `placement` says, and its bookmark state shown. The page's
    // controller, or nullptr.
    std::shared_ptr<PageReadingViewController> show(const std::u16string& text,
                                                    PageChoice choice,
                                                    PagePlacement placement) override;
    // The colours of the reading style (or night mode) on a page and the screen's background; a
    // page on screen also its page view and status band.
    void applyColours(PageReadingViewController& page, bool onScreen) override;

private:
    void registerObservers();
    // Memory warnings: a screen whose view is out of the window lets the view go. The position is
    // saved, requests and delayed steps end, auto-read stops, and the display and the observers
    // go, so that the next use of the view runs a clean opening on the same chapter and page.
    void dropView();
    // A caller that needs the display while the view is dropped (a choice made in a screen that
    // covers this one) first has the view loaded again, with its opening.
    void reloadDroppedView() override;
    // The online chapter still held, shown again after a dropped view was loaded anew: no request.
    void reopenHeldChapter(std::int64_t markWord);
    // The bars, the font panel, the brightness overlay and the banner taken down (leaving and a
    // dropped view).
    void takeDownOverlays();

    // Opening.
    void folderFirstLoad();
    void onlineFirstLoad();
    // The gestures, the banner slot, the colours, the overlay and the help check of the first
    // display, once its page is in the page view controller.
    void finishFirstDisplay(bool online, bool helpCheck, bool colourRefresh);
    void onBookDownloadFinished(const ns::Notification& notification);
    void onBookUpdateFinished(const ns::Notification& notification);
    void onOrientationChange();
    // The chapter loader's display: a folder chapter put on the page (and the position saved), an
    // online book's first show and later swap, the count of online chapters shown.
    void showFolderChapter(const std::u16string& text,
                           bool parseError,
                           PageChoice choice,
                           ChapterMove animation,
                           bool firstIn) override;
    void firstShow(const std::u16string& text, bool retried) override;
    void chapterSwap(const std::u16string& text, PageChoice choice, ChapterMove animation) override;
    void countChapterShown() override { ++m_onLineLookChapter; }
    void recordBrowse() override;
    void lookUpOnlinePosition() override;

    // Pages.
    // The second half of show, after the text is taken and cut: the page chosen, made, its
    // bookmark state shown and placed.
    std::shared_ptr<PageReadingViewController> placePage(PageChoice choice, PagePlacement placement);

    // Turning.
    bool turnGuardDrops();
    void shakeAtEnd() override;
    // Page `page` of the chapter on screen, copied into the page on display, with the turn's
    // transition.
    void turnTo(std::int64_t page, bool next);
    // The page as it is drawn now, taken before a turn or a chapter step changes it (nothing when
    // the style turns without a transition). The transition starts from it, so that only the page
    // moves: the last frame holds the status bar and any bar or panel over the page as well.
    gfx::ImagePtr pageBeforeChange() const;
    // The turn's transition from `from` (from the last frame when nothing is given).
    void addTransition(bool next, bool directionless, gfx::ImagePtr from);
    // The transition of a chapter arriving on `page`, from `from`.
    void addChapterTransition(ChapterPage page, gfx::ImagePtr from);

    // Change of source: the list's delegate, handing its choice to the screen while it exists.
    class SourceChoiceDelegate;
    std::string chapterNameOnScreen() const;
    std::shared_ptr<SourceChoiceDelegate> m_sourceChoiceDelegate;

    // ---- Working state ----
    // The page-turn style of the settings (0–3; another value turns with the layer's fade).
    std::int32_t m_animType = 0;
    std::optional<double> m_lastClickTime;
    std::int64_t m_onLineLookChapter = 0;
    std::shared_ptr<AdsViewController> m_adsViewController;
    bool m_isUpdateButton = false;
    bool m_isYuyinModel = false;
    bool m_isYunyinSpeedShow = false;
    bool m_colorPickerIsPop = false;
    bool m_isbackgroundPausedComeBack = false;
    double m_startReadTime = 0;
    std::vector<std::shared_ptr<ui::GestureRecognizer>> m_pageGestures;
    bool m_observersRegistered = false;
    // Set while the view is dropped: the chapter and the stored offset (as the position saves it)
    // the next opening shows.
    struct Reopening {
        std::int64_t chapter = 0;
        std::int64_t markWord = 0;
    };
    std::optional<Reopening> m_reopenAt;
    bool m_viewDropped = false;
    // Set from an opening that showed a page until the main queue's next turn: the page's bookmark
    // state was read and nothing can have changed it.
    bool m_bookmarkStateFresh = false;

public:
    // ---- Auto-read ----
    // The font panel's auto-read button.
    void openAutoRead() override;
    // The speed panel's stop button, and a rotation of the pad while auto-read is on.
    void closeAutoRead();
    ReaderAutoRead& autoRead() { return m_autoRead; }
    const ReaderAutoRead& autoRead() const { return m_autoRead; }

private:
    // The parts, each given the book, the parts it works with, the slot of a scene view it
    // touches and the screen as a view controller and as its narrow host.
    ReaderPages m_pages;
    ReaderMenus m_menus{*this, *this, *this, m_pages, popView};
    ReaderChapterLoader m_loader{*this, *this, *this};
    ReaderAutoRead m_autoRead{*this, *this, *this, m_pages, m_loader, m_menus, chapterSlider};
    ReaderPosition m_position{*this, m_pages, m_loader, m_menus, booMarksButton};
    ReaderUpdateCheck m_updateCheck{*this, *this, *this, m_loader, downLoadOrUpdateButton};
    // The menus' delegates, the prompts' delegate (the screen in each role), and the end-of-book
    // step's button.
    ReaderMenus::Delegates menuDelegates() override;
    std::shared_ptr<ui::AlertViewDelegate> alertDelegate() override;
    void enableStepButton(bool next) override;

    // Position, bookmarks, leaving and menus.
    void handBack();
    void popScreen();
    // The previous and next chapter buttons a scene may supply, enabled again after a change.
    void enableChapterButtons() override;
    std::shared_ptr<ui::AlertView> m_backAlert;
};
