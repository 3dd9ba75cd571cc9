/*
 * Keeps the reader's place in the book. It fills one shared position record from the book, the
 * pages and the loader, then writes it together with a statistics row. The row id that comes back
 * is kept, so later saves update that row instead of adding new ones. A folder-book save first
 * lowers the shelf row's unread new-chapter count. Bookmarks are added or removed for the page on
 * screen, and the page badge's visibility stands for whether that page is marked.
 */
#include "reader/screen/ReaderPosition.h"

#include <algorithm>

#include "core/AddressKey.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Strings.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "reader/E_SettingTopBar.h"
#include "reader/PageReadingViewController.h"
#include "reader/PageView.h"
#include "reader/screen/ReaderBook.h"
#include "reader/screen/ReaderChapterLoader.h"
#include "reader/screen/ReaderMenus.h"
#include "reader/screen/ReaderPages.h"
#include "sources/requests/SourceTable.h"

namespace {

// The id a position record of an online book carries in place of a shelf row's.
constexpr std::int64_t kOnlineBookPK = -10;
// Bookmark text keeps at most this many UTF-16 units of the page, before the surrogate check may
// drop one more.
constexpr std::size_t kBookmarkTextUnits = 20;

}  // namespace

ReaderPosition::ReaderPosition(const ReaderBook& book,
                               const ReaderPages& pages,
                               const ReaderChapterLoader& loader,
                               const ReaderMenus& menus,
                               const std::shared_ptr<ui::Button>& bookmarkButton)
    : m_book(book), m_pages(pages), m_loader(loader), m_menus(menus), m_bookmarkButton(bookmarkButton) {}

// Creates the record only once; an existing record keeps its values.
void ReaderPosition::makeRecord() {
    if (!m_record) {
        m_record = std::make_shared<BookModel>();
    }
}

std::string ReaderPosition::positionPercentage(std::int64_t chapter, std::int64_t count) {
    // Integer division truncates: chapter 3 of 12 gives 25 and chapter 5 of 12 gives 41. A count
    // of 0 or less gives 0 instead of dividing by zero.
    const std::int64_t percent = count > 0 ? chapter * 100 / count : 0;
    return ns::format("%zd％", percent);
}

std::string ReaderPosition::bookmarkText(const std::u16string& page, const std::string& bookName) {
    // An empty page falls back to the book's name followed by the fixed suffix.
    if (page.empty()) {
        return bookName + " 书签";
    }
    // Example: a 30-unit page whose unit at index 19 is a high surrogate keeps 19 units. A page of
    // 20 units or fewer is kept whole, because units then equals the size and the check is
    // skipped.
    std::size_t units = std::min(page.size(), kBookmarkTextUnits);
    // A cut between the halves of a surrogate pair would store text that is not valid.
    if (units < page.size() && units > 0 && page[units - 1] >= 0xD800 && page[units - 1] <= 0xDBFF) {
        --units;
    }
    return ns::fromUtf16(page.substr(0, units));
}

std::string ReaderPosition::bookmarkPercentage(std::int64_t start, std::int64_t chapterLength) {
    if (chapterLength <= 0) {
        return "0.0";
    }
    // start counts the words before the page, so its first word is start + 1: start 49 in a
    // chapter of 200 gives 25.0.
    return ns::format("%.1f", static_cast<double>(start + 1) / static_cast<double>(chapterLength) * 100.0);
}

// ----- The position ----------------------------------------------------------------------------------

bool ReaderPosition::fillRecord(bool asFolderBook) {
    // Until the pages have shown a chapter, nothing is filled and the record is not even created,
    // so saveAs saves nothing.
    if (!m_pages.chapterShown()) {
        return false;
    }
    if (!m_record) {
        m_record = std::make_shared<BookModel>();
    }
    BookModel& record = *m_record;
    std::string title;
    std::int64_t count = 0;
    // Starts from the book's current chapter; only the online branch may replace it with the
    // chapter still on screen.
    std::int64_t chapter = m_book.currentChapter;
    if (asFolderBook) {
        if (!m_book.localBookModel) {
            return false;
        }
        record.bookName = m_book.localBookModel->bookName;
        record.BookAuthor = m_book.localBookModel->BookAuthor;
        record.bookPK = m_book.localBookModel->bookPK;
        // The same key saveAs later passes to saveRecord, so the record and the statistics look-up
        // agree.
        record.bookDownloadFirstAddress = positionKey(true).text();
        title = m_pages.pageOnScreen()->chapterNameLabel()->text();
        count = m_book.localBookModel->bookSubCount;
    } else {
        const SourceInfo* row = m_book.onlineSource();
        if (!m_book.onLineBookModel || !row) {
            return false;
        }
        record.bookName = m_book.onLineBookModel->bookName;
        record.BookAuthor = m_book.onLineBookModel->BookAuthor;
        // Online records carry the fixed marker id instead of a shelf row's id.
        record.bookPK = kOnlineBookPK;
        record.bookDownloadFirstAddress = positionKey(false).text();
        // The online count is the number of entries in the book's chapter detail list.
        count = static_cast<std::int64_t>(m_book.bookDetailSubDict.size());
        // A chapter still being asked for has not reached the screen (leaving or going to the
        // background mid-change): the position is the chapter shown, whose page is on screen.
        if (const ChapterOnDisplay* shown = m_loader.chapterShownWhileAsking()) {
            chapter = shown->index;
            title = m_book.onlineChapterTitle(shown->chapter, shown->entry.get());
        } else {
            title = m_book.onlineChapterTitle();
        }
    }
    record.rScheduleChapter = chapter;
    record.rScheduleChapterName = title;
    // The word number is 1-based: a page with 120 words before it stores 121.
    record.rScheduleWordNumber = m_pages.wordsBefore(m_pages.current()) + 1;
    record.rSchedulePercentage = positionPercentage(chapter, count);
    record.rScheduleStoring = 1;
    record.rSendTime = Common::getTheCurrentTime();
    // Carries this visit's row id, which is 0 before the first successful save or setRecordId.
    record.RScheduleID = m_recordId;
    return true;
}

AddressKey ReaderPosition::positionKey(bool asFolderBook) const {
    if (asFolderBook) {
        // With no shelf model, the key is made from an empty address.
        return AddressKey::ofAddress(m_book.localBookModel ? m_book.localBookModel->bookDownloadWebPath
                                                           : std::string());
    }
    // The key the opening looks the position up with, so that the same row is found again.
    const SourceInfo* row = m_book.onlineSource();
    if (row != nullptr && !row->addressKey.empty()) {
        return AddressKey(row->addressKey);
    }
    return AddressKey::ofAddress(m_book.onLineBookModel ? m_book.onLineBookModel->bookDownloadWebPath
                                                        : std::string());
}

std::int64_t ReaderPosition::saveRecord(const AddressKey& key) {
    // Precondition: m_record is set. saveAs reaches this only after fillRecord succeeded, and
    // fillRecord creates the record.
    const BookModel& record = *m_record;
    // A statistics row written under the key's earlier form counts too.
    if (DataController::haveStatistic(record.bookName, record.BookAuthor, key) == 0) {
        DataController::addStatistic(record);
    }
    // A result of 0 means the save failed. The old id is then kept, so a failed save does not lose
    // the row being updated.
    const std::int64_t id = DataController::addRschedule(record);
    // Later saves of the visit update this row instead of adding one per save.
    if (id != 0) {
        m_recordId = id;
    }
    return id;
}

void ReaderPosition::save() {
    // Picks the folder or online branch from isFolderBook().
    saveAs(m_book.isFolderBook());
}

void ReaderPosition::saveAfterChapter() {
    // Picks the branch from the isLocalBookReading flag, not from isFolderBook().
    saveAs(m_book.isLocalBookReading);
}

void ReaderPosition::saveAs(bool asFolderBook) {
    // A source outside the table, or a screen that never showed a chapter, has nothing to save.
    if (!fillRecord(asFolderBook)) {
        return;
    }
    if (asFolderBook) {
        // The unread count is lowered before the record is written, and only for folder saves.
        lowerNewChapterCount();
    }
    saveRecord(positionKey(asFolderBook));
}

void ReaderPosition::lowerNewChapterCount() {
    if (!m_book.localBookModel) {
        return;
    }
    const BookModel& book = *m_book.localBookModel;
    // Each step returns early: no shelf model, no unread chapters or a negative downloaded count
    // leaves the row untouched.
    const std::int64_t unread = DataController::getBookIsNew(book.bookName, book.BookAuthor, book.bookSource);
    if (unread < 1) {
        return;
    }
    const std::int64_t inFolder = DataController::getBookDownloadStatus(book.bookPK);
    if (inFolder < 0) {
        return;
    }
    const std::int64_t after = inFolder - m_book.currentChapter;
    // Example: with 30 chapters downloaded, current chapter 25 and 10 unread, after is 5 and
    // lowered is min(10, 4) = 4. A current chapter of 30 or more gives 0. The result never exceeds
    // the unread count.
    const std::int64_t lowered = after < 1 ? 0 : std::min(unread, after - 1);
    DataController::updateBookIsNew(book.bookName, book.BookAuthor, lowered, book.bookSource);
}

void ReaderPosition::setTopBarImage(const char* image) {
    // Does nothing when the menus have no top bar or the bar has no multifunction button.
    if (auto bar = m_menus.topBar(); bar && bar->multifunctionBtn) {
        bar->multifunctionBtn->setImage(gfx::Image::named(image));
    }
}

void ReaderPosition::toggleBookmark(bool fromTopBar) {
    static constexpr const char* kNotOnShelf = "在线看书 不能添加书签!使用此功能需要下载图书";
    // Refusal shows an error message; from the top bar it also resets the bar's button to the
    // no-bookmark image.
    const auto refuse = [&] {
        kit::HUD::showMessage(kit::HUDKind::Error, kNotOnShelf, 1.0, kit::HUDMask::Clear);
        if (fromTopBar) {
            setTopBarImage(E_SettingTopBar::kNoBookMarkImage);
        }
    };
    // The record the bookmark is filed under: the shelf book, or for an online book on the shelf
    // its online record with the shelf row's id and address key (the chapter list finds it so).
    BookModel owner = m_book.localBookModel ? *m_book.localBookModel : BookModel{};
    if (!m_book.isFolderBook()) {
        // The shelf row id for the online book's name, author and source, or 0 when there is none
        // or no online model.
        const std::int64_t row =
            m_book.onLineBookModel
                ? DataController::haveDL(m_book.onLineBookModel->bookName, m_book.onLineBookModel->BookAuthor,
                                         m_book.onLineBookModel->bookSource)
                : 0;
        if (row >= 1) {
            DataController::BookRef shelfRow = DataController::getABookDataFromDL(
                m_book.onLineBookModel->bookName, m_book.onLineBookModel->BookAuthor,
                m_book.onLineBookModel->bookSource);
            // The shelf row fetched by the same name, author and source must carry that same id,
            // otherwise the bookmark is refused.
            if (!shelfRow || shelfRow->bookPK != row) {
                refuse();
                return;
            }
            if (m_book.localBookModel) {
                // Aligns the shelf model's id with the row, since onBookmarkedPage queries by the
                // shelf model's id.
                m_book.localBookModel->bookPK = row;
            }
            owner.bookName = m_book.onLineBookModel->bookName;
            owner.BookAuthor = m_book.onLineBookModel->BookAuthor;
            owner.bookPK = row;
            owner.bookDownloadWebPath = shelfRow->bookDownloadWebPath;
        } else if (!m_book.isLocalBookReading) {
            refuse();
            return;
        }
    }
    auto page = m_pages.pageOnScreen();
    // Without a page on screen, nothing is added or removed.
    if (!page) {
        return;
    }
    const std::shared_ptr<ui::ImageView> badge = page->bookMarkImageView();
    // The badge's visibility is the toggle's state: a hidden or missing badge means add, a shown
    // badge means remove. Without a badge, every call adds.
    if (!badge || badge->isHidden()) {
        BookModel mark;
        mark.bookName = owner.bookName;
        mark.BookAuthor = owner.BookAuthor;
        mark.bookPK = owner.bookPK;
        mark.bookDownloadFirstAddress = AddressKey::ofAddress(owner.bookDownloadWebPath).text();
        mark.markChapter = m_book.currentChapter;
        mark.markChapterName = page->chapterNameLabel()->text();
        mark.markContentString =
            bookmarkText(page->pageview()->textView()->textStorage()->string(), m_book.bookName);
        const std::int64_t start = m_pages.wordsBefore(m_pages.current());
        mark.markWordNumber = start + 1;
        // The chapter's length is taken as the words before page index total(), that is, past the
        // last page.
        mark.markPercentage = bookmarkPercentage(start, m_pages.wordsBefore(m_pages.total()));
        mark.rScheduleStoring = 1;
        const std::int64_t id = DataController::addBookMark(mark);
        // Failure leaves the badge and m_bookmarkId as they were.
        if (id == 0) {
            kit::HUD::showMessage(kit::HUDKind::Text, "添加书签失败", 1.0, kit::HUDMask::Clear);
            if (fromTopBar) {
                setTopBarImage(E_SettingTopBar::kNoBookMarkImage);
            }
            return;
        }
        kit::HUD::showMessage(kit::HUDKind::Text, "添加书签成功", 1.0, kit::HUDMask::Clear);
        if (badge) {
            badge->setHidden(false);
            gfx::Rect frame = badge->frame();
            // Only the height changes, to 80; the position and width stay.
            badge->setFrame({frame.x(), frame.y(), frame.width(), 80});
        }
        // Remembered so the next toggle on this page removes this row.
        m_bookmarkId = id;
        if (m_bookmarkButton) {
            m_bookmarkButton->setImage(gfx::Image::named("iPhone_Bookmark_Less"));
        }
        if (fromTopBar) {
            setTopBarImage(E_SettingTopBar::kBookMarkImage);
        }
        return;
    }
    if (m_bookmarkButton) {
        m_bookmarkButton->setImage(gfx::Image::named("iPhone_b_Bookmark"));
    }
    // Removes the id last found by onBookmarkedPage or added here; the id is not reset afterwards.
    DataController::delBookMark(m_bookmarkId);
    badge->setHidden(true);
    if (fromTopBar) {
        kit::HUD::showMessage(kit::HUDKind::Success, "删除书签", 1.0, kit::HUDMask::Clear);
        setTopBarImage(E_SettingTopBar::kNoBookMarkImage);
    } else {
        kit::HUD::showSuccess("删除书签");
    }
}

bool ReaderPosition::onBookmarkedPage() {
    // Queries under the shelf model, or under an empty model when there is none.
    const BookModel book = m_book.localBookModel ? *m_book.localBookModel : BookModel{};
    std::optional<DataController::BookList> marks = DataController::queryBookMark(
        book.bookPK, book.bookName, book.BookAuthor, AddressKey::ofAddress(book.bookDownloadWebPath));
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    if (marks) {
        for (const auto& mark : *marks) {
            if (mark && mark->markChapter == m_book.currentChapter && mark->rScheduleStoring == 1) {
                // pageHolding's result minus one, floored at 0, is what gets compared with
                // current(). Marks of other chapters, or with rScheduleStoring other than 1, are
                // skipped.
                pairs.emplace_back(std::max<std::int64_t>(m_pages.pageHolding(mark->markWordNumber) - 1, 0),
                                   mark->bookMarksID);
            }
        }
    }
    // The first mark on the current page wins and its id becomes m_bookmarkId; any later matches
    // are ignored.
    for (const auto& [page, id] : pairs) {
        if (page == m_pages.current()) {
            m_bookmarkId = id;
            return true;
        }
    }
    return false;
}

void ReaderPosition::showBookmarkState() {
    // Only a book read from its folder shows its bookmark: an online page asks no database.
    const bool marked = (m_book.readsChapterFromFolder()) && onBookmarkedPage();
    // The badge and button images match those toggleBookmark sets, so its hidden test sees this
    // state.
    if (auto shown = m_pages.pageOnScreen(); shown && shown->bookMarkImageView()) {
        shown->bookMarkImageView()->setHidden(!marked);
    }
    if (m_bookmarkButton) {
        m_bookmarkButton->setImage(gfx::Image::named(marked ? "iPhone_Bookmark_Less" : "iPhone_b_Bookmark"));
    }
}
