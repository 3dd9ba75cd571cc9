// The detail screens' actions: reading, the catalogue, caching, the reading screen's download
// request and sharing.
#include <variant>

#include "core/DataController.h"
#include "core/MainStoryboard.h"
#include "core/Pigeon.h"
#include "detail/DetailAddresses.h"
#include "detail/DetailCollectionViewController.h"
#include "detail/DetailFirstCollectionViewCell.h"
#include "detail/MuLuTableViewController.h"
#include "detail/ReaderOpening.h"
#include "platform/foundation/Format.h"
#include "platform/kit/HUD.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/NavigationController.h"

namespace {

// Returns an empty string when detailRecordText finds no text, so lookups and titles still get a
// string before the detail has arrived.
std::string authorOf(const DetailRecord& record) {
    auto text = detailRecordText(record);
    return text ? text->author : "";
}

}  // namespace

// Forwards the saved reading schedule, which may be null when nothing was saved, and the chapter
// count to savedStartChapter; openReader uses the result as an index into m_chapters.
std::int64_t DetailCollectionViewController::startChapter(const BookModel* saved, std::size_t chapterCount) {
    return savedStartChapter(saved, chapterCount);
}

// The same address serves the catalogue screen, the jump to the latest chapter and the cached
// book, so all three agree for one source.
std::string DetailCollectionViewController::catalogueUrl() const {
    return detailAddresses(m_member.source).catalogueUrl(openingIds(), m_bookModel);
}

void DetailCollectionViewController::openReader(std::int64_t chapter,
                                                const gfx::ImagePtr& image,
                                                const std::string& webPath) {
    ReaderOpening opening = onlineReaderOpening(m_member.source, bookName, authorOf(m_bookModel), webPath);
    // Indexes m_chapters without a bounds check, so `chapter` must lie in [0, m_chapters.size());
    // both callers in this file return early on an empty catalogue.
    opening.chapter = m_chapters[static_cast<std::size_t>(chapter)];
    opening.detailRecord = m_bookModel;
    opening.bookDetailSubDict = m_chapters;
    opening.currentChapter = chapter;
    opening.shareImage = image;
    pushReader(navigationController(), opening);
}

void DetailCollectionViewController::readBookAction(const gfx::ImagePtr& cover) {
    // Without a catalogue there is no chapter to open, so the user is asked to wait instead.
    if (m_chapters.empty()) {
        kit::HUD::showWarning(BookCaching::kWaitForChapters);
        return;
    }
    // The schedule is looked up by book name, author and the source's address key, so the same
    // book from another source does not resume from this one's place.
    auto saved = DataController::queryReadSchedule(bookName, authorOf(m_bookModel),
                                                   std::string(sourceInfo(m_member.source).addressKey));
    openReader(startChapter(saved.get(), m_chapters.size()), cover,
               detailAddresses(m_member.source).readWebPath(openingIds(), m_bookModel));
}

void DetailCollectionViewController::jumpToFixedChapter() {
    if (m_chapters.empty()) {
        return;
    }
    // Opens the last chapter: with 120 chapters the index is 119. The placeholder cover becomes
    // the share image and the catalogue address becomes the web path.
    openReader(static_cast<std::int64_t>(m_chapters.size()) - 1, gfx::Image::named("book_Cover"),
               catalogueUrl());
}

void DetailCollectionViewController::lookMuLuBtnAction(const gfx::ImagePtr& cover) {
    // The cast gives null when the scene is not a MuLuTableViewController; then, as without a
    // navigation controller, nothing is pushed.
    auto catalogue = std::dynamic_pointer_cast<MuLuTableViewController>(
        mainStoryboard().instantiate(detailAddresses(m_member.source).catalogueScene));
    ui::NavigationController* navigation = navigationController();
    if (!catalogue || !navigation) {
        return;
    }
    catalogue->bookDetailChapterArry = m_chapters;
    catalogue->bookName = bookName;
    catalogue->bookAuthor = authorOf(m_bookModel);
    catalogue->bookShareImage = cover;
    catalogue->detailListUrl = catalogueUrl();
    catalogue->detailRecord = m_bookModel;
    navigation->pushViewController(catalogue, true);
}

CacheBook DetailCollectionViewController::cacheBook(const gfx::ImagePtr& cover) const {
    CacheBook book;
    // With no record text the name, author, status, summary and cover address stay at their
    // defaults; downLoadBtnAction checks for the text before it builds a CacheBook.
    auto text = detailRecordText(m_bookModel);
    if (text) {
        book.bookName = text->name;
        book.author = text->author;
        book.status = text->status;
        book.summary = text->desc;
        book.coverUrl = text->coverUrl;
    }
    book.source = sourceCode(m_member.source);
    book.openerName = bookName;
    book.catalogueUrl = catalogueUrl();
    book.taskIds = detailAddresses(m_member.source).taskIds(openingIds(), m_bookModel);
    book.chapters = m_chapters;
    book.cover = cover;
    return book;
}

void DetailCollectionViewController::downLoadBtnAction(const gfx::ImagePtr& cover) {
    if (!detailRecordText(m_bookModel)) {
        // No record yet: nothing names the book on the shelf.
        kit::HUD::showWarning(BookCaching::kWaitForChapters);
        return;
    }
    // Looks the head cell up at item 0 of section 0 each time it runs, so it updates the cell
    // shown at that moment and does nothing when that cell is off screen or of another kind.
    auto setButton = lifetime().bind([this](const char* title, bool busy) {
        auto* cell = dynamic_cast<DetailFirstCollectionViewCell*>(collectionView().cellForItem({0, 0}));
        if (cell) {
            cell->setCacheButtonState(title, busy);
        }
    });
    BookCaching::Hooks hooks;
    hooks.busy = [setButton]() mutable { setButton("缓存中", true); };
    hooks.restore = [setButton]() mutable { setButton("缓存全本", false); };
    // The hooks switch the cache button to its busy title and grey style, and back to its normal
    // title and theme style.
    lastCacheResult = BookCaching::cache(cacheBook(cover), hooks);
    // Only a positive bookPK marks the book as on the shelf; otherwise PK and haveDL keep their
    // earlier values.
    if (lastCacheResult.bookPK > 0) {
        PK = lastCacheResult.bookPK;
        haveDL = true;
    }
}

void DetailCollectionViewController::souGoudownloadOrUpdate(const ns::Notification& notification) {
    const auto requested = BookCaching::requestedBook(notification);
    auto text = detailRecordText(m_bookModel);
    // Another screen's request is acted on only when both its name and author match this book; the
    // cover is null because the notification carries none.
    if (requested && text && requested->name == bookName && requested->author == text->author) {
        downLoadBtnAction(nullptr);
    }
}

void DetailCollectionViewController::shareBtnAction(const gfx::ImagePtr& cover) {
    gfx::ImagePtr image = cover ? cover : gfx::Image::named("book_Cover");
    // The share text is the book's title in a short invitation, followed by a store link made from
    // Pigeon's store host and app id.
    std::string text =
        ns::format("《 %@ 》不错，和我一块看看吧 ", bookName) +
        ns::format("http://%@/app/id%@", Pigeon::kStoreHost, Pigeon::sharedInstance().appleId());
    // The share sheet gets no anchor view when this screen's view is not loaded.
    sdk::SocialShare::shared().presentShareSheet(isViewLoaded() ? view().get() : nullptr, text, image);
}
