// The reading screen's memory of where the reader is: the saved position, the count of unread new
// chapters, bookmarks, jumps from the chapter list, and leaving the screen.
#include <algorithm>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Timer.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextView.h"
#include "reader/AdsViewController.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/FontSettingView.h"
#include "reader/PageReadingViewController.h"
#include "reader/PageView.h"
#include "reader/screen/LookChapterViewController.h"
#include "sources/requests/SourceTable.h"

namespace {

constexpr int kBackAlertTag = 1;
constexpr double kDetailDownloadDelay = 0.8;

}  // namespace

// Going to the background: auto-read is told it is in the background, then the leave without back
// only saves the position and dims the HUD later. The lifetime stays alive, so the screen can be
// used again on return.
void LookChapterViewController::homeExit() {
    m_autoRead.inBackground(true);
    comeBackBeforeviewController(false);
}

// Counterpart of homeExit: when the app becomes active again, auto-read is told it is back in the
// foreground.
void LookChapterViewController::startRecordReadingTime() {
    m_autoRead.inBackground(false);
}

// ----- Leaving -----------------------------------------------------------------------------------------

bool LookChapterViewController::hasLeft() const {
    // Reading the scope's state neither binds nor changes anything.
    return lifetime().hasEnded();
}

// With no argument this is a full leave, the same as goBack.
void LookChapterViewController::comeBackBeforeviewController() {
    comeBackBeforeviewController(true);
}

void LookChapterViewController::comeBackBeforeviewController(bool isBack) {
    // Once a full leave has ended the lifetime, any later call returns here. A second back, such
    // as backBookDetail after goBack, does nothing.
    if (lifetime().hasEnded()) {
        return;
    }
    kit::HUD::dismiss();
    if (isBack) {
        // Before the save: a next chapter auto-read is still asking for never reached the screen.
        m_autoRead.stopOnLeaving();
    }
    // The position is saved on both paths. Going to the background does nothing else that lasts.
    m_position.save();
    if (!isBack) {
        // Bound to the still-open lifetime, so the delayed dismissal is dropped if the screen is
        // left fully before it fires.
        lifetime().after(1.0, [this] { hudDismiss(); });
        return;
    }

    // Requests, delayed steps, observers and bound callbacks end here, and anything bound later.
    m_loader.endRequests();
    lifetime().end();
    if (AppSession* s = session()) {
        // A folder book hands the session back to the shelf; any other book goes back to the
        // detail view.
        s->setCurrentviewType(!isFolderBook() ? ViewType::Detail : ViewType::Shelf);
        s->setIsAutoRead(false);
    }
    takeDownOverlays();

    // Keeps a strong reference so the screen outlives handBack and clearAddView, even when popping
    // or dismissing drops the navigation's hold on it.
    auto keep = shared();
    handBack();
    clearAddView();
}

// The banner's view is taken before stopFunctionView, because that call resets
// m_adsViewController.
void LookChapterViewController::takeDownOverlays() {
    m_menus.takeDown();
    if (m_adsViewController) {
        const ui::ViewPtr banner = m_adsViewController->view();
        stopFunctionView();
        banner->removeFromSuperview();
    }
}

void LookChapterViewController::popScreen() {
    // Pops only when this screen is the top of a stack holding more than one controller. Otherwise
    // it dismisses if it was presented. If neither holds, nothing happens.
    if (ui::NavigationController* navigation = navigationController();
        navigation && navigation->viewControllers().size() > 1 && navigation->topViewController() == this) {
        navigation->popViewController(true);
    } else if (presentingViewController()) {
        dismissViewController(true);
    }
}

void LookChapterViewController::handBack() {
    // A local book pops when its source row asks for that or the shelf delegate has gone.
    // Otherwise the shelf takes the screen back itself.
    if (isLocalBookReading) {
        const SourceInfo* row = onlineSource();
        const bool pops = row && row->leavingShelfCopyPops;
        auto shelf = dlDelegate.lock();
        if (pops || !shelf) {
            popScreen();
            return;
        }
        // The shelf dismisses the screen it presented and flies the cover back.
        shelf->comeBackDlViewController(bookName, bookAuthor, "",
                                        onLineBookModel ? onLineBookModel->bookSource : 0);
        return;
    }
    // haveDL above zero means the book already has a shelf copy, so there is nothing to offer.
    const bool onShelf =
        onLineBookModel && DataController::haveDL(bookName, bookAuthor, onLineBookModel->bookSource) > 0;
    // m_onLineLookChapter grows by one on each chapter swap. With 0 or 1 swaps the screen pops
    // without asking; after two swaps, a book that is not on the shelf gets the add alert.
    if (m_onLineLookChapter < 2 || onShelf) {
        popScreen();
        return;
    }
    // The screen itself is the delegate, so the answer arrives in alertViewClickedButtonAtIndex
    // with the tag set below.
    m_backAlert = std::make_shared<ui::AlertView>("添加书籍", "喜欢就添加到书架吧~",
                                                  std::static_pointer_cast<ui::AlertViewDelegate>(shared()),
                                                  std::string("取消"), std::vector<std::string>{"确定"});
    m_backAlert->setTag(kBackAlertTag);
    m_backAlert->show();
}

// ----- Alerts and the detail screen's download -----------------------------------------------------------

void LookChapterViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Both the pointer and the tag must match before an alert counts as the back alert.
    if (&alert == m_backAlert.get() && alert.tag() == kBackAlertTag) {
        // Index 0 is the cancel button, so 1 is the confirming one. The screen pops whichever
        // button is pressed.
        if (buttonIndex == 1) {
            downLoadOrUpdateClick();
        }
        popScreen();
        return;
    }
    // Any other alert goes to the update check. If handleUpdateAlert does not claim it, the
    // again-download handler gets it.
    if (m_updateCheck.handleUpdateAlert(alert, buttonIndex)) {
        return;
    }
    m_updateCheck.handleAgainDownloadAlert(alert, buttonIndex);
}

const char* LookChapterViewController::detailDownloadNotificationName(std::int32_t contentType) {
    // Returns null when the content type has no source row or the row names no request. Callers
    // then post nothing.
    const SourceInfo* row = onlineSourceOf(contentType);
    // The table's names are literals: the view ends at their terminating zero.
    return row && !row->detailDownloadRequest.empty() ? row->detailDownloadRequest.data() : nullptr;
}

void LookChapterViewController::downLoadOrUpdateClick() {
    // A folder book runs the update check instead of posting to the detail screen.
    if (isFolderBook()) {
        m_updateCheck.checkFolderBook();
        return;
    }
    // The post goes out after the screen has been popped, while the detail screen is in front
    // again: it carries its values and does not keep the screen.
    const char* name = detailDownloadNotificationName(contentType);
    if (!name) {
        return;
    }
    // The object is an array of [bookName, bookAuthor], the same shape
    // bookDetailDownLoadPostNotification posts.
    ns::Value object = ns::Value::array();
    object.append(ns::Value(bookName));
    object.append(ns::Value(bookAuthor));
    // Copied into an owned string so the delayed block keeps the name without the screen.
    std::string notification = name;
    ns::performAfterDelay(kDetailDownloadDelay, [notification, object] {
        ns::NotificationCenter::defaultCenter().post(notification, object);
    });
}

// The same post as downLoadOrUpdateClick's, sent at once with no delay.
void LookChapterViewController::bookDetailDownLoadPostNotification() {
    if (const char* name = detailDownloadNotificationName(contentType)) {
        ns::Value object = ns::Value::array();
        object.append(ns::Value(bookName));
        object.append(ns::Value(bookAuthor));
        ns::NotificationCenter::defaultCenter().post(name, object);
    }
}

// ----- Bookmarks -------------------------------------------------------------------------------------

void LookChapterViewController::bookMarkButtonClick() {
    // Both toggles forward to m_position and differ only in the flag passed.
    m_position.toggleBookmark(true);
}

void LookChapterViewController::bookMarkCkick() {
    m_position.toggleBookmark(false);
}

void LookChapterViewController::addAutoBookmark() {
    m_position.saveAfterChapter();
}

bool LookChapterViewController::isBookMarkPage() {
    return m_position.onBookmarkedPage();
}

void LookChapterViewController::bookMarkStatus() {
    m_position.showBookmarkState();
}

// ----- The chapter list's choices ----------------------------------------------------------------------

void LookChapterViewController::readingSpecifiedSection(std::int64_t chapterNumber, bool isLocalBook) {
    // A view dropped on a memory warning is loaded again first, so the chapter lands in a live
    // view. chapterNumber counts from 1 and the index from 0.
    reloadDroppedView();
    menuViewHidden();
    const std::int64_t index = chapterNumber - 1;
    if (isLocalBook) {
        // The index changes only when a chapter is loaded for it.
        if (bookPath.empty() || chapters().empty()) {
            kit::HUD::dismiss();
            return;
        }
        // Clamped into the list: with 10 chapters, chapterNumber 0 gives index -1 and then 0;
        // chapterNumber 15 gives 14 and then 9.
        currentChapter = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(chapters().size()) - 1);
        loadLocalBookChapter(currentChapter, ChapterPage::First, 0, ChapterMove::Forward, false);
        return;
    }
    // Online indexes are not clamped. With 10 catalogue entries, chapterNumber 11 gives index 10
    // and the call returns without dismissing the HUD.
    if (!onlineSource() || index < 0 || index >= static_cast<std::int64_t>(bookDetailSubDict.size())) {
        return;
    }
    setCurrentRecordFromCatalogue(index);
    currentChapter = index;
    readingAbookFixedChapters(chapter, ChapterPage::First, 0, ChapterMove::Forward);
}

void LookChapterViewController::readingBookMark(const DataController::BookRef& bookmark) {
    reloadDroppedView();
    menuViewHidden();
    // A null bookmark, or a book with no path or chapters, only dismisses the HUD.
    if (!bookmark || bookPath.empty() || chapters().empty()) {
        kit::HUD::dismiss();
        return;
    }
    // The saved chapter is clamped like readingSpecifiedSection's. The page opens at the word
    // count markWordNumber.
    currentChapter =
        std::clamp<std::int64_t>(bookmark->markChapter, 0, static_cast<std::int64_t>(chapters().size()) - 1);
    loadLocalBookChapter(currentChapter, ChapterPage::HoldingWord, bookmark->markWordNumber,
                         ChapterMove::AutoRead, false);
}

// ----- Memory --------------------------------------------------------------------------------------------

void LookChapterViewController::releaseMemory() {
    // Called from the destructor. Book data goes first, then the views.
    bookDetailSubDict.clear();
    m_pages.release();
    chapter = ns::Value();
    bookName.clear();
    bookAuthor.clear();
    localBookModel.reset();
    onLineBookModel.reset();
    shareImage.reset();
    m_position.releaseRecord();
    releaseChapterFiles();
    // Buttons and the slider are cast to ui::View so one list holds every view. Null entries are
    // skipped, and each view leaves its superview before its pointer is reset below.
    for (std::shared_ptr<ui::View> scene :
         {topToolbar, std::static_pointer_cast<ui::View>(dismissButton),
          std::static_pointer_cast<ui::View>(downLoadOrUpdateButton),
          std::static_pointer_cast<ui::View>(listenButton),
          std::static_pointer_cast<ui::View>(booMarksButton), bottomToolView, bottomFunctionView,
          std::static_pointer_cast<ui::View>(lastChapterButton),
          std::static_pointer_cast<ui::View>(nextChapterButton), rightVericalView, leftVericalView,
          statusView, popView, std::static_pointer_cast<ui::View>(chapterSlider)}) {
        if (scene) {
            scene->removeFromSuperview();
        }
    }
    topToolbar.reset();
    dismissButton.reset();
    downLoadOrUpdateButton.reset();
    listenButton.reset();
    booMarksButton.reset();
    bottomToolView.reset();
    bottomFunctionView.reset();
    lastChapterButton.reset();
    nextChapterButton.reset();
    rightVericalView.reset();
    leftVericalView.reset();
    statusView.reset();
    popView.reset();
    chapterSlider.reset();
}

// The screen is its own alert delegate.
std::shared_ptr<ui::AlertViewDelegate> LookChapterViewController::alertDelegate() {
    return shared();
}
