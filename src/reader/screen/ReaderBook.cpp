/*
 * Holds the reading screen's book state: a shelf book's identity, its chapter titles and files
 * read from the book folder's index, and the online source its content type selects. For an online
 * book, the source decides whether chapters are kept as dictionaries or as entries;
 * setCurrentRecordFromCatalogue fills chapter or chapterEntry to match, and the title methods read
 * back whichever is kept. Folder chapter titles come only from the list that takeChapterList
 * stores.
 */
#include "reader/screen/ReaderBook.h"

#include "core/Common.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/TextEncoding.h"
#include "sources/download/BookFolder.h"
#include "sources/requests/SourceTable.h"

// contentType 0 matches no online source (onlineSourceOf never returns one for 0), so a shelf book
// reads as local.
void ReaderBook::openShelfBook(const std::shared_ptr<BookModel>& row, bool builtIn) {
    contentType = 0;
    isLocalBookReading = true;
    bookPath = row->bookDownloadLocalPath;
    localBookModel = row;
    isNeiZhiLocalBook = builtIn;
    bookName = row->bookName;
    bookAuthor = row->BookAuthor;
}

// The titles replace the list, but the files are merged into the title-to-file map, so titles from
// an earlier list keep their files. A title repeated in the index appears twice in the list but
// maps to its last file.
void ReaderBook::takeChapterList(std::vector<std::string> titles, std::map<std::string, std::string> files) {
    m_chapters = std::move(titles);
    for (auto& [title, file] : files) {
        m_chapterDics[title] = std::move(file);
    }
}

// An unreadable index text returns false and leaves the stored list unchanged.
bool ReaderBook::readChapterList() {
    BookFolder folder(Common::saveBookPath(bookPath));
    if (!folder.readIndexText()) {
        return false;
    }
    std::vector<std::string> titles;
    std::map<std::string, std::string> files;
    for (const BookIndexRecord& record : folder.readIndex()) {
        titles.push_back(record.title);
        files[record.title] = record.fileName;
    }
    takeChapterList(std::move(titles), std::move(files));
    return true;
}

// True only when the current chapter's title names a file in the map, that file reads and decodes
// as UTF-8, and the index is not past the end of the list.
bool ReaderBook::isHavedLocalChapter() const {
    const ns::Value& title = chapter["text"];
    auto found = m_chapterDics.find(title.stringValue());
    if (!title.isString() || found == m_chapterDics.end()) {
        return false;
    }
    const std::optional<std::string> text =
        ns::readFile(Common::saveBookPath(bookPath) + "/" + found->second);
    if (!text || !net::decodeText(*text, net::TextEncoding::UTF8)) {
        return false;
    }
    // Signed: an empty list holds no chapter.
    return currentChapter <= static_cast<std::int64_t>(m_chapters.size()) - 1;
}

const SourceInfo* ReaderBook::onlineSource() const {
    return onlineSourceOf(contentType);
}

// Takes the first of source codes 1 to 6 whose contentType matches.
const SourceInfo* ReaderBook::onlineSourceOf(std::int32_t contentType) {
    for (std::int64_t code = 1; code <= 6; ++code) {
        const SourceInfo* row = sourceInfo(code);
        if (row && row->contentType == contentType && contentType != 0) {
            return row;
        }
    }
    return nullptr;
}

bool ReaderBook::keepsChapterDictionaries() const {
    // A source whose catalogue makes no entries keeps its chapter dictionaries.
    const SourceInfo* row = onlineSource();
    return row && !row->makeChapterEntry;
}

// With no source, or a source without an id function, both ids are "0".
std::pair<std::string, std::string> ReaderBook::bookIds() const {
    const SourceInfo* row = onlineSource();
    if (!row || !row->bookIds) {
        return {"0", "0"};
    }
    auto [first, second] = row->bookIds(detailRecord);
    return {std::move(first), std::move(second)};
}

const ChapterEntry* ReaderBook::currentEntry() const {
    // Only a source whose catalogue is read as entries has one.
    return onlineSource() && !keepsChapterDictionaries() ? chapterEntry.get() : nullptr;
}

// An index outside the catalogue leaves both records as they were. Entry sources take the item's
// entry, or null if the item holds a dictionary; other sources take its dictionary, or an empty
// value.
void ReaderBook::setCurrentRecordFromCatalogue(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(bookDetailSubDict.size())) {
        return;
    }
    const ChapterListItem& item = bookDetailSubDict[static_cast<std::size_t>(index)];
    if (onlineSource() && !keepsChapterDictionaries()) {
        const auto* entry = std::get_if<std::shared_ptr<ChapterEntry>>(&item);
        chapterEntry = entry ? *entry : nullptr;
        return;
    }
    // The first service's chapters are its dictionaries.
    const auto* dict = std::get_if<ns::Value>(&item);
    chapter = dict ? *dict : ns::Value();
}

std::string ReaderBook::onlineChapterTitle() const {
    return onlineChapterTitle(chapter, currentEntry());
}

// Without an entry, an entry source gives an empty title.
std::string ReaderBook::onlineChapterTitle(const ns::Value& dict, const ChapterEntry* entry) const {
    if (keepsChapterDictionaries()) {
        return dict["text"].stringValue();
    }
    return entry ? entry->chapterName : std::string();
}

std::string ReaderBook::chapterTitle() const {
    if (readsChapterFromFolder()) {
        if (currentChapter >= 0 && currentChapter < static_cast<std::int64_t>(m_chapters.size())) {
            return m_chapters[static_cast<std::size_t>(currentChapter)];
        }
        return {};
    }
    return onlineChapterTitle();
}
