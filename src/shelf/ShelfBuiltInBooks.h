#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "platform/foundation/Value.h"

class DLViewController;

// The books that come with the application. A built-in book keeps its chapters as one archive
// "<name>.zip" in its book folder. Its first opening unpacks the archive, moves the catalogue and
// the chapter files (renumbered 0.txt, 1.txt, ... in catalogue order) into Library/UnzippedTxt/<name>
// and writes the chapter count on its row; every opening then reads the book from there, its cover
// flying like any book's. Nothing named by the archive, the catalogue or the book's name is written
// outside those two folders.
//
// A part of the shelf screen; its delayed steps are bound to the screen's lifetime. Main thread.
class ShelfBuiltInBooks {
public:
    explicit ShelfBuiltInBooks(DLViewController& shelf) : m_shelf(shelf) {}
    ShelfBuiltInBooks(const ShelfBuiltInBooks&) = delete;
    ShelfBuiltInBooks& operator=(const ShelfBuiltInBooks&) = delete;

    // Queues on the main queue the opening of `book`, the shelf's item at `row`.
    void open(const std::shared_ptr<BookModel>& book, std::int64_t row);
    // Unpacks `book`'s archive into its book folder and lays out its unpacked folder.
    void unpack(const std::shared_ptr<BookModel>& book);
    // The catalogue's titles of the last book unpacked, in catalogue order.
    const std::vector<ns::Value>& chapters() const { return m_chapters; }
    // Library/UnzippedTxt/<name>, or nothing for a name that cannot be a folder name.
    static std::optional<std::string> unzippedFolder(const std::string& bookName);

private:
    // The opening after the archive was looked at.
    void openNow();
    // Reads the catalogue of `book`'s folder into the chapter lists; false when it cannot be read or
    // lists no chapter.
    bool readCatalogue(const BookModel& book);
    // Moves the chapter file `fileName` of the book folder into the unpacked folder as "<n>.txt", n
    // the first position of `chapterName` in the catalogue.
    void moveChapter(const BookModel& book, const std::string& fileName, const std::string& chapterName);

    DLViewController& m_shelf;
    // The book opening and its item.
    std::shared_ptr<BookModel> m_book;
    std::int64_t m_row = 0;
    std::vector<ns::Value> m_chapters;
    // Title → file name in the book folder.
    ns::Value m_chapterFiles = ns::Value::dictionary();
};
