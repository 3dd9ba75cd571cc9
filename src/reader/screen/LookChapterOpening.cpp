// The reading screen's spine: opening a book, the observers, the first display, the brightness
// overlay and the life cycle.
#include <algorithm>
#include <utility>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/MainStoryboard.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/kit/StatusBarMessage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "reader/AdsViewController.h"
#include "reader/DAMarksHelper.h"
#include "reader/FontSettingView.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/LookChapterViewController.h"
#include "sources/download/BookFolder.h"
#include "sources/download/DownloadNotifications.h"
#include "sources/requests/BookDetailModel.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/LeiDianDetailModel.h"
#include "sources/requests/SourceTable.h"
#include "sources/requests/YiSouBookDetailModel.h"
#include "sources/requests/YiSouChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"
#include "sources/requests/ZhuiShuDetailModel.h"

LookChapterViewController::LookChapterViewController() = default;

LookChapterViewController::~LookChapterViewController() {
    // The scope the base class ends stops the timers, observers and callbacks; the request and the
    // screen-awake hold are the screen's own.
    m_loader.cancelRequest();
    m_autoRead.holdScreen(false);
    releaseMemory();
}

std::shared_ptr<LookChapterViewController> LookChapterViewController::shared() {
    return std::static_pointer_cast<LookChapterViewController>(sharedFromThis());
}

void LookChapterViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // A view loaded again after a memory warning: the opening shows what the dropped view showed.
    const bool reloaded = std::exchange(m_viewDropped, false);
    // A screen left open by an earlier reader must not keep this one in auto-read.
    if (AppSession* s = session()) {
        s->setIsAutoRead(false);
    }
    m_autoRead.resetForOpening();
    m_isYuyinModel = false;
    m_isYunyinSpeedShow = false;
    m_isbackgroundPausedComeBack = false;
    m_menus.setHidden(true);

    readSettings();

    view()->setFrame(screenFrame());
    m_startReadTime = ns::Clock::wall();
    m_colorPickerIsPop = false;
    m_position.makeRecord();

    ui::Lifetime& scope = lifetime();
    scope.observe(
        ui::ApplicationDidBecomeActiveNotification,
        [this](const ns::Notification&) { startRecordReadingTime(); },
        ns::NotificationCenter::Queue::Posting);
    scope.observe(
        ui::ApplicationDidEnterBackgroundNotification, [this](const ns::Notification&) { homeExit(); },
        ns::NotificationCenter::Queue::Posting);

    m_menus.restyleStatusBar();
    m_pages.setCurrent(1);

    bool registerRest = true;
    switch (contentType) {
        case 0:
            registerRest = false;
            folderFirstLoad();
            registerRest = m_pages.controller() != nullptr;
            break;
        case 1:
        case 2:
        case 4:
        case 6:
        case 7:
            if (!reloaded) {
                onlineFirstLoad();
            } else if (m_pages.hasText() && m_reopenAt) {
                // The visit is already in the browse history and the chapter text is still held.
                lookUpOnlinePosition();
                reopenHeldChapter(m_reopenAt->markWord);
            } else {
                // The first load had not been answered when the view went: it is sent once more.
                lookUpOnlinePosition();
                m_loader.requestFirstLoad();
            }
            break;
        default:
            break;
    }
    m_reopenAt.reset();
    if (registerRest) {
        registerObservers();
    }
    // The page shown just now had its bookmark state read; an appearance in this same turn of the
    // main queue finds nothing changed and need not read it again.
    m_bookmarkStateFresh = chapterShown();
    if (m_bookmarkStateFresh) {
        ns::dispatchMain(lifetime().bind([this] { m_bookmarkStateFresh = false; }));
    }
}

void LookChapterViewController::reopenHeldChapter(std::int64_t markWord) {
    m_animType =
        static_cast<std::int32_t>(ns::UserDefaults::standard().integerForKey(settings_key::kReadAnimation));
    makePageViewController();
    // Cut again: the reading settings may have changed while the view was away.
    cutContentIntoPages();
    placePage({ChapterPage::HoldingWord, markWord}, PagePlacement::Install);
    const SourceInfo* row = onlineSource();
    finishFirstDisplay(false, row && row->firstDisplayChecksHelp, true);
}

void LookChapterViewController::registerObservers() {
    if (m_observersRegistered) {
        return;
    }
    m_observersRegistered = true;
    ui::Lifetime& scope = lifetime();
    auto onMain = [&](const char* name, std::function<void(const ns::Notification&)> fn) {
        scope.observe(name, std::move(fn));
    };
    const auto now = ns::NotificationCenter::Queue::Posting;
    scope.observe(
        FontSettingView::kFontSizeChangeNotification,
        [this](const ns::Notification&) { preferredContentSizeChanged(); }, now);
    scope.observe(
        "Corvanthe_Background_Change",
        [this](const ns::Notification&) { preferredContentBackgroundChanged(); }, now);
    ThemeColor::onThemeChange(scope, [this] { preferredContentBackgroundChanged(); });
    onMain(DownloadNotifications::kBookDownloadFinishedNotification,
           [this](const ns::Notification& n) { onBookDownloadFinished(n); });
    onMain(DownloadNotifications::kBookUpdateFinishedNotification,
           [this](const ns::Notification& n) { onBookUpdateFinished(n); });
    // Nothing posts these three; they are kept so that a poster added later finds the reader.
    for (const char* name : {"stopAnimation", "ChapterListClickUpdate", "ActivityStart"}) {
        scope.observe(
            name, [](const ns::Notification&) {}, now);
    }
    onMain(ui::ApplicationDidChangeStatusBarOrientationNotification,
           [this](const ns::Notification&) { onOrientationChange(); });
}

void LookChapterViewController::folderFirstLoad() {
    kit::HUD::dismiss();
    getChapterNameList();
    if (chapters().empty()) {
        lifetime().after(1.0, [this] { comeBackBeforeviewController(); });
        // Posted after leaving; the screen may be gone by then, the post is not.
        std::string name = bookName, author = bookAuthor;
        // Not one of the screen's own steps: leaving does not cancel it.
        ns::performAfterDelay(1.0, [name, author] { postBookError(name, author); });
        return;
    }
    const BookModel book = localBookModel ? *localBookModel : BookModel{};
    DataController::BookRef row = DataController::queryReadSchedule(
        book.bookName, book.BookAuthor, AddressKey::ofAddress(book.bookDownloadWebPath));
    m_position.setRecordId(row ? row->RScheduleID : 0);
    if (bookPath.empty()) {
        return;
    }
    // No row reads as a record of zeros.
    const std::int64_t savedChapter = row ? row->rScheduleChapter : 0;
    const bool saved = savedChapter < book.bookSubCount;
    currentChapter = saved ? savedChapter : book.bookSubCount - 1;
    // A view loaded again after a memory warning shows the chapter and page the dropped one
    // showed, whatever the saved row says.
    if (m_reopenAt) {
        currentChapter = m_reopenAt->chapter;
    }
    // A shelf row that counts no chapter, or fewer titles than it counts, must not send the index
    // outside the list.
    currentChapter =
        std::clamp<std::int64_t>(currentChapter, 0, static_cast<std::int64_t>(chapters().size()) - 1);

    const bool positioned = m_position.recordId() != 0 || m_reopenAt;
    // A positioned opening reads the chapter through the loader below; the opening's own reading is
    // needed for the text shown without a position, and for the length a position past the saved
    // chapters starts at.
    std::int64_t rawLength = 0;
    std::u16string text;
    if (!positioned || (!saved && !m_reopenAt)) {
        // The file's length is the position only for a positioned opening past the saved chapters.
        text = m_loader.folderChapterText(currentChapter, true, true, positioned ? &rawLength : nullptr);
    }
    const std::int64_t markWord =
        m_reopenAt ? m_reopenAt->markWord : (saved ? (row ? row->rScheduleWordNumber : 0) : rawLength);

    m_animType =
        static_cast<std::int32_t>(ns::UserDefaults::standard().integerForKey(settings_key::kReadAnimation));
    makePageViewController();
    m_pages.setCurrent(0);
    m_pages.setStart(0);
    if (positioned) {
        m_loader.loadFolderChapter(currentChapter, ChapterPage::HoldingWord, markWord, ChapterMove::AutoRead,
                                   true);
    } else {
        show(text, PageChoice{}, PagePlacement::Install);
    }
    finishFirstDisplay(false, true, true);
}

void LookChapterViewController::makePageViewController() {
    m_pages.makeController(std::static_pointer_cast<ui::PageViewControllerDataSource>(shared()),
                           std::static_pointer_cast<ui::PageViewControllerDelegate>(shared()));
}

void LookChapterViewController::addPageViewToView() {
    const std::shared_ptr<ui::PageViewController>& pages = m_pages.controller();
    addChildViewController(pages);
    view()->addSubview(pages->view());
    pages->didMoveToParentViewController(this);
}

void LookChapterViewController::finishFirstDisplay(bool online, bool helpCheck, bool colourRefresh) {
    addPageViewToView();

    for (const auto& gesture : m_pageGestures) {
        view()->removeGestureRecognizer(gesture.get());
    }
    m_pageGestures.clear();
    auto screen = shared();
    auto delegate = std::static_pointer_cast<ui::GestureRecognizerDelegate>(screen);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(screen, &LookChapterViewController::tappedWithGestureRecognizer);
    m_pageGestures.push_back(tap);
    const std::pair<unsigned, void (LookChapterViewController::*)()> swipes[] = {
        {ui::SwipeDirectionLeft, &LookChapterViewController::leftRightSwipToNextPage},
        {ui::SwipeDirectionRight, &LookChapterViewController::leftRightSwipToLastPage},
        {ui::SwipeDirectionUp, &LookChapterViewController::upDownSwipToNextPage},
        {ui::SwipeDirectionDown, &LookChapterViewController::upDownSwipToLastPage},
    };
    ui::Lifetime& scope = lifetime();
    for (const auto& [direction, action] : swipes) {
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
        swipe->direction = direction;
        swipe->addAction(
            // Copied by name: clang before 16 cannot capture a structured binding itself.
            scope.bind([this, action = action](ui::GestureRecognizer&) { (this->*action)(); }), screen);
        m_pageGestures.push_back(swipe);
    }
    for (const auto& gesture : m_pageGestures) {
        gesture->delegate = delegate;
        view()->addGestureRecognizer(gesture);
    }

    addFunctionView();
    if (colourRefresh) {
        preferredContentBackgroundChanged();
    }
    if (online) {
        kit::HUD::dismiss();
    }
    // The overlay goes on after the current pass, above the page view added just now.
    ns::dispatchMain(scope.bind([this] {
        // A view dropped before this turn gets its overlay when it is loaded again.
        if (!m_viewDropped) {
            installBrightnessWindow();
        }
    }));
    if (helpCheck) {
        helpOverlayCheck();
    }
    m_lastClickTime.reset();
}

void LookChapterViewController::helpOverlayCheck() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (!defaults.objectForKey(settings_key::kReaderNeedsHelp)) {
        defaults.setBool(settings_key::kReaderNeedsHelp, false);
    }
    if (defaults.boolForKey(settings_key::kReaderNeedsHelp)) {
        menuViewShow();
        DAMarksHelper::showHomeMarksInViewController(*this);
    }
}

void LookChapterViewController::addFunctionView() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    gfx::Rect s = ui::Screen::main().bounds();
    gfx::Rect band{0, s.height() - 50, s.width(), 50};
    if (device.isPad()) {
        bool oldLandscape = device.systemVersionFloat() < 8.0f && device.isLandscape();
        band = oldLandscape ? gfx::Rect{(s.height() - s.width()) / 2, s.width() - 90, s.width(), 90}
                            : gfx::Rect{0, s.height() - 90, s.width(), 90};
    }
    if (m_adsViewController) {
        m_adsViewController->stopAds();
    }
    m_adsViewController = std::make_shared<AdsViewController>();
    m_adsViewController->view()->setFrame(band);
    m_adsViewController->setAdRootController(sharedFromThis());
    m_adsViewController->view()->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin |
                                                     ui::FlexibleTopMargin);
    view()->addSubview(m_adsViewController->view());
    m_adsViewController->setIsShown(true);
}

void LookChapterViewController::stopFunctionView() {
    if (!m_adsViewController) {
        return;
    }
    m_adsViewController->stopAds();
    m_adsViewController->setAdRootController(nullptr);
    m_adsViewController.reset();
}

void LookChapterViewController::menuViewHidden() {
    m_menus.setHidden(true);
}

void LookChapterViewController::postBookError(const std::string& name, const std::string& author) {
    ns::Value info = ns::Value::dictionary();
    info.set("bookName", name);
    info.set("bookAuthor", author);
    ns::NotificationCenter::defaultCenter().post(kBookErrorNotification, info);
}

void LookChapterViewController::sendNotification() {
    postBookError(bookName, bookAuthor);
}

void LookChapterViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
    if (AppSession* s = session()) {
        s->setCurrentviewType(ViewType::Reader);
    }
    if (!std::exchange(m_bookmarkStateFresh, false)) {
        bookMarkStatus();
    }
    if (!m_menus.isHidden()) {
        menuViewHidden();
    }
    // Back from a screen shown over the page (the chapter list, the read settings), which set the
    // status bar for its own bar.
    m_menus.restyleStatusBar();
}

ui::StatusBarStyle LookChapterViewController::preferredStatusBarStyle() const {
    return m_menus.statusBarStyle();
}

void LookChapterViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    ui::Application::shared().beginReceivingRemoteControlEvents();
    becomeFirstResponder();
}

void LookChapterViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    ui::Application::shared().endReceivingRemoteControlEvents();
    resignFirstResponder();
}

void LookChapterViewController::didReceiveMemoryWarning() {
    ui::ViewController::didReceiveMemoryWarning();
    // Out of the window: under the chapter list, the change-of-source list, the forum page or
    // another screen pushed or presented over this one.
    if (isViewLoaded() && !viewIfLoaded()->window()) {
        dropView();
    }
}

void LookChapterViewController::dropView() {
    // A left screen is on its way out. A chapter change on its way is awaited by the screen that
    // asked for it (the change-of-source list closes on its answer): the view stays this time.
    if (lifetime().hasEnded() || m_loader.changeOnItsWay()) {
        return;
    }
    const bool asking = m_loader.isAsking();
    m_autoRead.endForDroppedView();

    // The position first, as the background saves it; the next opening shows the same place even
    // when the save fails.
    if (chapterShown()) {
        m_reopenAt = Reopening{currentChapter, m_pages.wordsBefore(m_pages.current()) + 1};
    }
    m_position.save();
    // Delayed steps, observers and bound callbacks end; the next opening binds anew.
    m_loader.endRequests();
    lifetime().cancelAll();
    if (asking) {
        // The loading message of the request just ended.
        kit::HUD::dismiss();
    }

    takeDownOverlays();
    ui::View* dropped = viewIfLoaded();
    for (const auto& gesture : m_pageGestures) {
        dropped->removeGestureRecognizer(gesture.get());
    }
    m_pageGestures.clear();
    m_pages.removeController();
    m_lastClickTime.reset();
    m_menus.setHidden(true);
    m_observersRegistered = false;
    // The cancelled scope no longer clears it; the next appearance reads the state again.
    m_bookmarkStateFresh = false;
    m_viewDropped = true;
    // A navigation stack holds its top controller's view in its own: it goes from there too.
    dropped->removeFromSuperview();
    setView(nullptr);
}

void LookChapterViewController::reloadDroppedView() {
    if (m_viewDropped && !lifetime().hasEnded()) {
        view();
    }
}

void LookChapterViewController::onBookDownloadFinished(const ns::Notification& notification) {
    const ns::Value* info = notification.objectAs<ns::Value>();
    if (!info) {
        return;
    }
    const std::string name = (*info)[0].stringValue();
    const std::string author = (*info)[1].stringValue();
    AppSession* s = session();
    if (s && s->currentviewType() == ViewType::Reader) {
        kit::StatusBarMessage::show(name + "下载完成", 1.0, kit::StatusBarMessage::kStyleSuccess);
    }
    // Another author's book of the same name is not this one.
    if (name != bookName || author != bookAuthor) {
        return;
    }
    // The list is read off the main thread into fresh containers and handed over on it, so no
    // reader of the list ever sees it half filled.
    const std::string folder = Common::saveBookPath(bookPath);
    auto swapIn =
        lifetime().bind([this](std::vector<std::string> titles, std::map<std::string, std::string> files) {
            takeChapterList(std::move(titles), std::move(files));
        });
    ns::dispatchGlobal([swapIn, folder] {
        std::vector<std::string> titles;
        std::map<std::string, std::string> files;
        BookFolder shelfFolder(folder);
        if (!shelfFolder.readIndexText()) {
            return;
        }
        for (const BookIndexRecord& record : shelfFolder.readIndex()) {
            titles.push_back(record.title);
            files[record.title] = record.fileName;
        }
        ns::dispatchMain([swapIn, titles = std::move(titles), files = std::move(files)]() mutable {
            swapIn(std::move(titles), std::move(files));
        });
    });
    // An online book that has just reached the shelf takes its new shelf row.
    if (!isFolderBook() && onLineBookModel) {
        DataController::BookRef row = DataController::getABookDataFromDL(
            onLineBookModel->bookName, onLineBookModel->BookAuthor, onLineBookModel->bookSource);
        if (row && row->bookPK != 0) {
            // That lookup leaves the source out of the record it gives.
            row->bookSource = onLineBookModel->bookSource;
            localBookModel = row;
        }
    }
    m_isUpdateButton = true;
    if (downLoadOrUpdateButton) {
        downLoadOrUpdateButton->setImage(gfx::Image::named("iPhone_update"));
        downLoadOrUpdateButton->setHidden(false);
    }
}

void LookChapterViewController::onBookUpdateFinished(const ns::Notification& notification) {
    const ns::Value* info = notification.objectAs<ns::Value>();
    const std::string name = info ? info->stringValue() : "";
    AppSession* s = session();
    if (s && s->currentviewType() == ViewType::Reader) {
        kit::StatusBarMessage::show(name + "更新完成", 1.0, kit::StatusBarMessage::kStyleSuccess);
    }
    if (name == bookName) {
        getChapterNameList();
        if (downLoadOrUpdateButton) {
            downLoadOrUpdateButton->setImage(gfx::Image::named("iPhone_update"));
            downLoadOrUpdateButton->setHidden(false);
        }
    }
}

void LookChapterViewController::onOrientationChange() {
    // The bars and the panel still stand where the old bounds put them (the bottom ones perhaps
    // below the new foot): each is set against its edge of the new bounds and slides out from there.
    m_menus.placeForBounds(view()->bounds());
    padChangeStatusBarOrientation();
}
