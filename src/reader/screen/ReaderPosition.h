#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/AddressKey.h"
#include "core/BookModel.h"

namespace ui {
class Button;
}
class ReaderBook;
class ReaderChapterLoader;
class ReaderMenus;
class ReaderPages;

// Where the reader is in the book on the reading screen: the position record (saved after each
// folder chapter, on leaving, in the background and when the view is dropped, updating the row of
// this visit once it has one), the shelf row's count of unread new chapters, and the bookmarks of
// the chapter on screen (added for the page on screen, removed when the page has one).
//
// A folder book files its position and bookmarks under its shelf row's address key; an online
// book under the source's key (or its catalogue's address), and its bookmarks under its shelf row
// when it has one. It reads the book and its current chapter (ReaderBook), the page through the
// pages, the chapter still on screen during a request through the loader, and sets the top bar's
// bookmark button through the menus and the bookmark button a scene may supply. Owned by the screen;
// main thread only.
class ReaderPosition {
public:
    // `bookmarkButton` is the slot of the bookmark button a scene may supply.
    ReaderPosition(const ReaderBook& book,
                   const ReaderPages& pages,
                   const ReaderChapterLoader& loader,
                   const ReaderMenus& menus,
                   const std::shared_ptr<ui::Button>& bookmarkButton);
    ReaderPosition(const ReaderPosition&) = delete;
    ReaderPosition& operator=(const ReaderPosition&) = delete;

    // Record values: "%zd％" of chapter × 100 / count ("0％" for no count); a bookmark's text (the
    // first 20 UTF-16 units, 19 when the 20th starts a surrogate pair; "<name> 书签" for none) and
    // its percentage (one decimal; "0.0" for a chapter of length 0).
    static std::string positionPercentage(std::int64_t chapter, std::int64_t count);
    static std::string bookmarkText(const std::u16string& page, const std::string& bookName);
    static std::string bookmarkPercentage(std::int64_t start, std::int64_t chapterLength);

    // An empty record before the first save.
    void makeRecord();
    // The position of the chapter and page shown saved, as leaving and the background save it.
    void save();
    // Saves the reading position after a chapter, as the book is being read.
    void saveAfterChapter();
    // Fills and saves the position record, as a folder book's (with its new-chapter count) or an
    // online book's.
    void saveAs(bool asFolderBook);
    // Lowers the shelf row's count of unread new chapters to what lies after the chapter read.
    void lowerNewChapterCount();
    // The key the book shown files its position, bookmarks and statistics under, as a folder book
    // or as an online book.
    AddressKey positionKey(bool asFolderBook) const;

    // Adds the bookmark of the page on screen, or removes it when the page has one; from the top
    // bar the bar's button shows the outcome.
    void toggleBookmark(bool fromTopBar);
    // Whether the page on screen has a bookmark (remembering its id).
    bool onBookmarkedPage();
    // The page's bookmark badge and the scene's bookmark button set to the page on screen.
    void showBookmarkState();

    // The position record as the last save filled it.
    const std::shared_ptr<BookModel>& record() const { return m_record; }
    // The position row of this visit (0 before its first save or look-up).
    std::int64_t recordId() const { return m_recordId; }
    void setRecordId(std::int64_t id) { m_recordId = id; }
    // The bookmark of the page on screen, as last found or added.
    std::int64_t bookmarkId() const { return m_bookmarkId; }
    // The record and the list it came from go with the screen's memory.
    void releaseRecord() { m_record.reset(); }

private:
    // Fills the position record for the book shown; false when there is nothing to save.
    bool fillRecord(bool asFolderBook);
    // Saves the filled record and the statistics row (looked up under `key`); the saved row's id (0
    // when it failed).
    std::int64_t saveRecord(const AddressKey& key);
    void setTopBarImage(const char* image);

    const ReaderBook& m_book;
    const ReaderPages& m_pages;
    const ReaderChapterLoader& m_loader;
    const ReaderMenus& m_menus;
    const std::shared_ptr<ui::Button>& m_bookmarkButton;
    std::shared_ptr<BookModel> m_record;
    std::int64_t m_recordId = 0;
    std::int64_t m_bookmarkId = 0;
};
