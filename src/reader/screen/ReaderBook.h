#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/BookModel.h"
#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"
#include "reader/ChapterListViewController.h"
#include "sources/requests/DetailRecord.h"

struct SourceInfo;

// The book the reading screen shows and which of its chapters is current: a shelf book read from its
// book folder (contentType 0) or an online book from its source (1, 2, 4, 6, 7). The opener fills
// the plain fields before the screen's view loads; the screen and its parts move the current chapter
// (its index, and an online book's record of it) and read the rest. A folder book's chapter list is
// read from its index. Main thread only.
class ReaderBook {
public:
    // ---- Filled by the opener ----
    // The book's number: 0 a shelf book read from its book folder, else its online source's.
    std::int32_t contentType = 0;
    std::string bookName;
    std::string bookAuthor;
    // The chapter on screen is read from the book folder: always for a shelf book, and for an online
    // book whose chapter the shelf holds.
    bool isLocalBookReading = false;
    // The book folder relative to the library folder.
    std::string bookPath;
    std::shared_ptr<BookModel> localBookModel;
    bool isNeiZhiLocalBook = false;
    std::shared_ptr<BookModel> onLineBookModel;
    std::int64_t currentChapter = 0;
    // The online book's whole catalogue: the source's chapter entries, or the first service's
    // chapter dictionaries.
    std::vector<ChapterListItem> bookDetailSubDict;
    // The first service's current chapter: "text", "href", "cid", "index".
    ns::Value chapter;
    // The current chapter of a source whose catalogue is read as entries (the catalogue's entry);
    // the source's chapter request reads it.
    std::shared_ptr<ChapterEntry> chapterEntry;
    // The book's detail record; the table of sources reads the ids its chapter requests carry.
    DetailRecord detailRecord;

    // Fills the fields of a shelf book read from its book folder: `row` as the shelf stores it,
    // `builtIn` for a book that came with the program.
    void openShelfBook(const std::shared_ptr<BookModel>& row, bool builtIn);

    // A shelf book read from its book folder (contentType 0), not an online book.
    bool isFolderBook() const { return contentType == 0; }
    // The chapter on screen comes from the book folder: a folder book's, or an online book's that
    // the shelf holds.
    bool readsChapterFromFolder() const { return isFolderBook() || isLocalBookReading; }

    // ---- A folder book's chapters ----
    // The chapter titles in the index's order, and each title's chapter file.
    const std::vector<std::string>& chapters() const { return m_chapters; }
    const std::map<std::string, std::string>& chapterDics() const { return m_chapterDics; }
    void setChapterList(std::vector<std::string> titles) { m_chapters = std::move(titles); }
    // New titles, and their files added to those known (a title read before keeps its file until
    // the memory is released).
    void takeChapterList(std::vector<std::string> titles, std::map<std::string, std::string> files);
    // The list read from the book folder's index; false, with nothing changed, when it has none.
    bool readChapterList();
    // The files known for the titles forgotten (the screen's memory released).
    void releaseChapterFiles() { m_chapterDics.clear(); }
    // Whether the book folder holds the online book's current chapter (the first service's
    // dictionary names it by title), readable as UTF-8.
    bool isHavedLocalChapter() const;

    // ---- An online book's source and chapter ----
    // The online book's source; nullptr for a folder book or a number no source has.
    const SourceInfo* onlineSource() const;
    // The online source a reading screen number stands for; nullptr for a folder book or none.
    static const SourceInfo* onlineSourceOf(std::int32_t contentType);
    // Whether the online book's chapters are its source's dictionaries (`chapter`), not entries.
    bool keepsChapterDictionaries() const;
    // The current chapter entry of the online book; its catalogue entry at `index` made current.
    const ChapterEntry* currentEntry() const;
    void setCurrentRecordFromCatalogue(std::int64_t index);
    // The ids the online book's chapter requests carry.
    std::pair<std::string, std::string> bookIds() const;
    // The title of the online book's chapter on screen, from its record.
    std::string onlineChapterTitle() const;
    // The title of an online chapter given by its dictionary (the first service) or its entry.
    std::string onlineChapterTitle(const ns::Value& dict, const ChapterEntry* entry) const;
    // The title of the current chapter: from the folder's list, or the online record.
    std::string chapterTitle() const;

private:
    std::vector<std::string> m_chapters;
    std::map<std::string, std::string> m_chapterDics;
};
