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

constexpr std::int64_t kOnlineBookPK = -10;
constexpr std::size_t kBookmarkTextUnits = 20;
constexpr int kBackAlertTag = 1;
constexpr double kDetailDownloadDelay = 0.8;

}  // namespace

// ----- Record values -------------------------------------------------------------------------------

std::string LookChapterViewController::positionPercentage(std::int64_t chapter, std::int64_t count) {
    const std::int64_t percent = count > 0 ? chapter * 100 / count : 0;
    return ns::format("%zd％", percent);
}

std::string LookChapterViewController::bookmarkText(const std::u16string& page, const std::string& bookName) {
    if (page.empty()) {
        return bookName + " 书签";
    }
    std::size_t units = std::min(page.size(), kBookmarkTextUnits);
    // A cut between the halves of a surrogate pair would store text that is not valid.
    if (units < page.size() && units > 0 && page[units - 1] >= 0xD800 && page[units - 1] <= 0xDBFF) {
        --units;
    }
    return ns::fromUtf16(page.substr(0, units));
}

std::string LookChapterViewController::bookmarkPercentage(std::int64_t start, std::int64_t chapterLength) {
    if (chapterLength <= 0) {
        return "0.0";
    }
    return ns::format("%.1f", static_cast<double>(start + 1) / static_cast<double>(chapterLength) * 100.0);
}

// ----- The position ----------------------------------------------------------------------------------

bool LookChapterViewController::chapterShown() const {
    return m_hasContentText && pageOnScreen() != nullptr;
}

bool LookChapterViewController::fillPositionRecord(bool asFolderBook) {
    if (!chapterShown()) {
        return false;
    }
    if (!m_bookModel) {
        m_bookModel = std::make_shared<BookModel>();
    }
    BookModel& record = *m_bookModel;
    std::string title;
    std::int64_t count = 0;
    if (asFolderBook) {
        if (!localBookModel) {
            return false;
        }
        record.bookName = localBookModel->bookName;
        record.BookAuthor = localBookModel->BookAuthor;
        record.bookPK = localBookModel->bookPK;
        record.bookDownloadFirstAddress = positionKey(true).text();
        title = pageOnScreen()->chapterNameLabel()->text();
        count = localBookModel->bookSubCount;
    } else {
        const SourceInfo* row = onlineSource();
        if (!onLineBookModel || !row) {
            return false;
        }
        record.bookName = onLineBookModel->bookName;
        record.BookAuthor = onLineBookModel->BookAuthor;
        record.bookPK = kOnlineBookPK;
        record.bookDownloadFirstAddress = positionKey(false).text();
        title = onlineChapterTitle();
        count = static_cast<std::int64_t>(bookDetailSubDict.size());
    }
    record.rScheduleChapter = currentChapter;
    record.rScheduleChapterName = title;
    record.rScheduleWordNumber = chaptersTotalNumberWords(m_currentPage) + 1;
    record.rSchedulePercentage = positionPercentage(currentChapter, count);
    record.rScheduleStoring = 1;
    record.rSendTime = Common::getTheCurrentTime();
    record.RScheduleID = m_currentRscheduleID;
    return true;
}

AddressKey LookChapterViewController::positionKey(bool asFolderBook) const {
    if (asFolderBook) {
        return AddressKey::ofAddress(localBookModel ? localBookModel->bookDownloadWebPath : std::string());
    }
    // The key the opening looks the position up with, so that the same row is found again.
    const SourceInfo* row = onlineSource();
    if (row != nullptr && !row->addressKey.empty()) {
        return AddressKey(row->addressKey);
    }
    return AddressKey::ofAddress(onLineBookModel ? onLineBookModel->bookDownloadWebPath : std::string());
}

std::int64_t LookChapterViewController::savePositionRecord(const AddressKey& key) {
    const BookModel& record = *m_bookModel;
    // A statistics row written under the key's earlier form counts too.
    if (DataController::haveStatistic(record.bookName, record.BookAuthor, key) == 0) {
        DataController::addStatistic(record);
    }
    const std::int64_t id = DataController::addRschedule(record);
    // Later saves of the visit update this row instead of adding one per save.
    if (id != 0) {
        m_currentRscheduleID = id;
    }
    return id;
}

void LookChapterViewController::addAutoBookmark() {
    savePositionAs(isLocalBookReading);
}

void LookChapterViewController::savePositionAs(bool asFolderBook) {
    // A source outside the table, or a screen that never showed a chapter, has nothing to save.
    if (!fillPositionRecord(asFolderBook)) {
        return;
    }
    if (asFolderBook) {
        updateIsNewChapterNumber();
    }
    savePositionRecord(positionKey(asFolderBook));
}

void LookChapterViewController::updateIsNewChapterNumber() {
    if (!localBookModel) {
        return;
    }
    const BookModel& book = *localBookModel;
    const std::int64_t unread = DataController::getBookIsNew(book.bookName, book.BookAuthor, book.bookSource);
    if (unread < 1) {
        return;
    }
    const std::int64_t inFolder = DataController::getBookDownloadStatus(book.bookPK);
    if (inFolder < 0) {
        return;
    }
    const std::int64_t after = inFolder - currentChapter;
    const std::int64_t lowered = after < 1 ? 0 : std::min(unread, after - 1);
    DataController::updateBookIsNew(book.bookName, book.BookAuthor, lowered, book.bookSource);
}

void LookChapterViewController::homeExit() {
    autoReadInBackground(true);
    comeBackBeforeviewController(false);
}

void LookChapterViewController::startRecordReadingTime() {
    autoReadInBackground(false);
}

// ----- Leaving -----------------------------------------------------------------------------------------

void LookChapterViewController::comeBackBeforeviewController() {
    comeBackBeforeviewController(true);
}

void LookChapterViewController::comeBackBeforeviewController(bool isBack) {
    if (m_hasLeft) {
        return;
    }
    kit::HUD::dismiss();
    if (isBack) {
        // Before the save: a next chapter auto-read is still asking for never reached the screen.
        stopAutoReadOnLeaving();
    }
    savePosition();
    if (!isBack) {
        performLater(1.0, [this] { hudDismiss(); });
        return;
    }

    cancelPendingWork();
    m_hasLeft = true;
    if (AppSession* s = session()) {
        s->setCurrentviewType(contentType != 0 ? ViewType::Detail : ViewType::Shelf);
        s->setIsAutoRead(false);
    }
    takeDownOverlays();

    auto keep = self();
    handBack();

    removeObservers();
    clearAddView();
}

void LookChapterViewController::savePosition() {
    savePositionAs(contentType == 0);
}

void LookChapterViewController::takeDownOverlays() {
    for (std::shared_ptr<ui::View>* panel : {&m_settingToolBar, &m_settingBottomBar, &m_fontSettingView}) {
        if (*panel) {
            (*panel)->removeFromSuperview();
            panel->reset();
        }
    }
    if (m_brightnessWindow) {
        m_brightnessWindow->removeFromSuperview();
        m_brightnessWindow.reset();
    }
    if (m_adsViewController) {
        const ui::ViewPtr banner = m_adsViewController->view();
        stopFunctionView();
        banner->removeFromSuperview();
    }
}

void LookChapterViewController::removeObservers() {
    auto& center = ns::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    for (const ns::ObserverToken& token : m_observerTokens) {
        center.removeObserver(token);
    }
    m_observerTokens.clear();
}

void LookChapterViewController::popScreen() {
    if (ui::NavigationController* navigation = navigationController();
        navigation && navigation->viewControllers().size() > 1 && navigation->topViewController() == this) {
        navigation->popViewController(true);
    } else if (presentingViewController()) {
        dismissViewController(true);
    }
}

void LookChapterViewController::handBack() {
    if (isLocalBookReading) {
        const bool pops =
            contentType == 1 || contentType == 3 || contentType == 4 || contentType == 6 || contentType == 7;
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
    const bool onShelf =
        onLineBookModel && DataController::haveDL(bookName, bookAuthor, onLineBookModel->bookSource) > 0;
    if (m_onLineLookChapter < 2 || onShelf) {
        popScreen();
        return;
    }
    m_backAlert = std::make_shared<ui::AlertView>("添加书籍", "喜欢就添加到书架吧~",
                                                  std::static_pointer_cast<ui::AlertViewDelegate>(self()),
                                                  std::string("取消"), std::vector<std::string>{"确定"});
    m_backAlert->setTag(kBackAlertTag);
    m_backAlert->show();
}

// ----- Alerts and the detail screen's download -----------------------------------------------------------

void LookChapterViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (&alert == m_backAlert.get() && alert.tag() == kBackAlertTag) {
        if (buttonIndex == 1) {
            downLoadOrUpdateClick();
        }
        popScreen();
        return;
    }
    if (handleUpdateAlert(alert, buttonIndex)) {
        return;
    }
    handleAgainDownloadAlert(alert, buttonIndex);
}

const char* LookChapterViewController::detailDownloadNotificationName(std::int32_t contentType) {
    const SourceInfo* row = onlineSourceOf(contentType);
    // The table's names are literals: the view ends at their terminating zero.
    return row && !row->detailDownloadRequest.empty() ? row->detailDownloadRequest.data() : nullptr;
}

void LookChapterViewController::downLoadOrUpdateClick() {
    if (contentType == 0) {
        downLoadOrUpdateFolderBook();
        return;
    }
    // The post goes out after the screen has been popped, while the detail screen is in front
    // again: it carries its values and does not keep the screen.
    const char* name = detailDownloadNotificationName(contentType);
    if (!name) {
        return;
    }
    ns::Value object = ns::Value::array();
    object.append(ns::Value(bookName));
    object.append(ns::Value(bookAuthor));
    std::string notification = name;
    ns::performAfterDelay(kDetailDownloadDelay, [notification, object] {
        ns::NotificationCenter::defaultCenter().post(notification, object);
    });
}

void LookChapterViewController::bookDetailDownLoadPostNotification() {
    if (const char* name = detailDownloadNotificationName(contentType)) {
        ns::Value object = ns::Value::array();
        object.append(ns::Value(bookName));
        object.append(ns::Value(bookAuthor));
        ns::NotificationCenter::defaultCenter().post(name, object);
    }
}

// ----- Bookmarks -------------------------------------------------------------------------------------

void LookChapterViewController::setTopBarBookmarkImage(const char* image) {
    if (auto bar = settingToolBar(); bar && bar->multifunctionBtn) {
        bar->multifunctionBtn->setImage(gfx::Image::named(image));
    }
}

void LookChapterViewController::bookMarkButtonClick() {
    addOrRemoveBookmark(true);
}

void LookChapterViewController::bookMarkCkick() {
    addOrRemoveBookmark(false);
}

void LookChapterViewController::addOrRemoveBookmark(bool fromTopBar) {
    static constexpr const char* kNotOnShelf = "在线看书 不能添加书签!使用此功能需要下载图书";
    const auto refuse = [&] {
        kit::HUD::showMessage(kit::HUDKind::Error, kNotOnShelf, 1.0, kit::HUDMask::Clear);
        if (fromTopBar) {
            setTopBarBookmarkImage(E_SettingTopBar::kNoBookMarkImage);
        }
    };
    // The record the bookmark is filed under: the shelf book, or for an online book on the shelf
    // its online record with the shelf row's id and address key (the chapter list finds it so).
    BookModel owner = localBookModel ? *localBookModel : BookModel{};
    if (contentType != 0) {
        const std::int64_t row =
            onLineBookModel ? DataController::haveDL(onLineBookModel->bookName, onLineBookModel->BookAuthor,
                                                     onLineBookModel->bookSource)
                            : 0;
        if (row >= 1) {
            DataController::BookRef shelfRow = DataController::getABookDataFromDL(
                onLineBookModel->bookName, onLineBookModel->BookAuthor, onLineBookModel->bookSource);
            if (!shelfRow || shelfRow->bookPK != row) {
                refuse();
                return;
            }
            if (localBookModel) {
                localBookModel->bookPK = row;
            }
            owner.bookName = onLineBookModel->bookName;
            owner.BookAuthor = onLineBookModel->BookAuthor;
            owner.bookPK = row;
            owner.bookDownloadWebPath = shelfRow->bookDownloadWebPath;
        } else if (!isLocalBookReading) {
            refuse();
            return;
        }
    }
    auto page = pageOnScreen();
    if (!page) {
        return;
    }
    const std::shared_ptr<ui::ImageView> badge = page->bookMarkImageView();
    if (!badge || badge->isHidden()) {
        BookModel mark;
        mark.bookName = owner.bookName;
        mark.BookAuthor = owner.BookAuthor;
        mark.bookPK = owner.bookPK;
        mark.bookDownloadFirstAddress = interceptionLink(owner.bookDownloadWebPath);
        mark.markChapter = currentChapter;
        mark.markChapterName = page->chapterNameLabel()->text();
        mark.markContentString =
            bookmarkText(page->pageview()->textView()->textStorage()->string(), bookName);
        const std::int64_t start = chaptersTotalNumberWords(m_currentPage);
        mark.markWordNumber = start + 1;
        mark.markPercentage = bookmarkPercentage(
            start, chaptersTotalNumberWords(static_cast<std::int64_t>(m_bookEachTextCount.size())));
        mark.rScheduleStoring = 1;
        const std::int64_t id = DataController::addBookMark(mark);
        if (id == 0) {
            kit::HUD::showMessage(kit::HUDKind::Text, "添加书签失败", 1.0, kit::HUDMask::Clear);
            if (fromTopBar) {
                setTopBarBookmarkImage(E_SettingTopBar::kNoBookMarkImage);
            }
            return;
        }
        kit::HUD::showMessage(kit::HUDKind::Text, "添加书签成功", 1.0, kit::HUDMask::Clear);
        if (badge) {
            badge->setHidden(false);
            gfx::Rect frame = badge->frame();
            badge->setFrame({frame.x(), frame.y(), frame.width(), 80});
        }
        m_currentBookMarksID = id;
        if (booMarksButton) {
            booMarksButton->setImage(gfx::Image::named("iPhone_Bookmark_Less"));
        }
        if (fromTopBar) {
            setTopBarBookmarkImage(E_SettingTopBar::kBookMarkImage);
        }
        return;
    }
    if (booMarksButton) {
        booMarksButton->setImage(gfx::Image::named("iPhone_b_Bookmark"));
    }
    DataController::delBookMark(m_currentBookMarksID);
    badge->setHidden(true);
    if (fromTopBar) {
        kit::HUD::showMessage(kit::HUDKind::Success, "删除书签", 1.0, kit::HUDMask::Clear);
        setTopBarBookmarkImage(E_SettingTopBar::kNoBookMarkImage);
    } else {
        kit::HUD::showSuccess("删除书签");
    }
}

// ----- The chapter list's choices ----------------------------------------------------------------------

void LookChapterViewController::readingSpecifiedSection(std::int64_t chapterNumber, bool isLocalBook) {
    reloadDroppedView();
    menuViewHidden();
    const std::int64_t index = chapterNumber - 1;
    if (isLocalBook) {
        // The index changes only when a chapter is loaded for it.
        if (bookPath.empty() || m_chapters.empty()) {
            kit::HUD::dismiss();
            return;
        }
        currentChapter = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(m_chapters.size()) - 1);
        loadLocalBookChapter(currentChapter, 1, 0, 1, false);
        return;
    }
    if (!onlineSource() || index < 0 || index >= static_cast<std::int64_t>(bookDetailSubDict.size())) {
        return;
    }
    setCurrentRecordFromCatalogue(index);
    currentChapter = index;
    readingAbookFixedChapters(chapter, 1, 0, 1);
}

void LookChapterViewController::readingBookMark(const DataController::BookRef& bookmark) {
    reloadDroppedView();
    menuViewHidden();
    if (!bookmark || bookPath.empty() || m_chapters.empty()) {
        kit::HUD::dismiss();
        return;
    }
    currentChapter =
        std::clamp<std::int64_t>(bookmark->markChapter, 0, static_cast<std::int64_t>(m_chapters.size()) - 1);
    loadLocalBookChapter(currentChapter, 2, bookmark->markWordNumber, 2, false);
}

// ----- Memory --------------------------------------------------------------------------------------------

void LookChapterViewController::releaseMemory() {
    bookDetailSubDict.clear();
    m_bookEachTextCount.clear();
    chapter = ns::Value();
    bookName.clear();
    bookAuthor.clear();
    localBookModel.reset();
    onLineBookModel.reset();
    shareImage.reset();
    m_contentText.clear();
    m_bookModel.reset();
    m_chapterDics.clear();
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
