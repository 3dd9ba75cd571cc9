#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AddressKey.h"
#include "core/BookModel.h"
#include "platform/foundation/Value.h"

namespace ns {
class Bundle;
}

// All of the program's SQL: the book database Library/BooksDB.sqlite and its rows, plus the lookups
// in the application delegate's task queue and change-of-source records.
//
// Every database operation opens its own connection (copying the bundle's template first when the
// file is missing), runs its statements one at a time, each in SQLite's own transaction, and closes
// the connection before it returns. A connection that finds the file locked retries for 2 seconds.
// Operations report failure only through their answer (false, 0, -1, nullptr, nullopt or an empty
// list), never by throwing. Values always travel as bound parameters, never inside the SQL text.
//
// Operations may run on any thread: screens use them on the main thread while the download engines
// write shelf rows from the global queue.
class DataController {
public:
    using BookRef = std::shared_ptr<BookModel>;
    using BookList = std::vector<BookRef>;

    DataController() = delete;

    // ---- File and schema ----

    // The database file's path after making sure the file exists; "" when the template could not be
    // copied (operations then work on a private temporary database that holds no tables).
    static std::string getDBPath();
    static bool isTableOK(const std::string& tableName);
    static bool createSorting();
    static bool createBrowseTable();
    // True when the shelf table has no column of that name (compared without regard to case).
    static bool isNeddAddField(const std::string& columnName);
    // Adds each missing source-id column of the shelf table; true when it added one and both exist.
    static bool addSouGouBookNeedField();

    // ---- Shelf rows ----

    // The new bookPK, or 0 when the row was not added. Stamps the book's open time.
    static std::int64_t addDL(const BookModel& book);
    static bool delDL(std::int64_t bookPK);
    static bool updateBookSubCount(std::int64_t bookPK, std::int64_t bookSubCount);
    static bool updateBookDownloadStatus(std::int64_t bookPK,
                                         std::int64_t bookDownloadStatus,
                                         float bookUpateTime);
    // The counts of a whole download, together or not at all: bookDownloadStatus `chapters` and
    // bookUpdateTime of row `bookPK`, book_isNew `chapters` of the rows of that name, author and
    // source, and, when given, bookSubCount of row `bookPK`. False, with nothing written, when any
    // of them cannot be written.
    static bool updateDownloadCounts(std::int64_t bookPK,
                                     const std::string& bookName,
                                     const std::string& bookAuthor,
                                     std::int64_t bookSource,
                                     std::int64_t chapters,
                                     std::optional<std::int64_t> bookSubCount,
                                     float bookUpateTime);
    static std::int64_t getBookSubCount(std::int64_t bookPK);
    // 0 when there is no such row, -1 when the database cannot be opened.
    static std::int64_t getBookDownloadStatus(std::int64_t bookPK);
    static std::optional<std::string> getBookDownloadLocalPath(std::int64_t bookPK);
    static bool updateBookIsNew(const std::string& bookName,
                                const std::string& bookAuthor,
                                std::int64_t newSubCount,
                                std::int64_t bookSource);
    static std::int64_t getBookIsNew(const std::string& bookName,
                                     const std::string& bookAuthor,
                                     std::int64_t bookSource);
    // The bookPK of the book when it is on the shelf, else 0.
    static std::int64_t haveDL(const std::string& bookName,
                               const std::string& bookAuthor,
                               std::int64_t bookSource);
    // The shelf in the order the setting "DLBook_SORT" asks for; nullopt when the database cannot be
    // opened.
    static std::optional<BookList> getDataFromDL();
    // The matching row (the last one when several match); a record of zero values when none does;
    // nullptr when the database cannot be opened.
    static BookRef getABookDataFromDL(const std::string& bookName,
                                      const std::string& bookAuthor,
                                      std::int64_t bookSource);
    // Stamps the book with the current local time, which orders the shelf by last opening.
    static bool upBookOpenSort(std::int64_t bookPK);

    // ---- Browse history ----

    static bool upBookbBrowseList(const std::string& bookName,
                                  const std::string& bookAuthor,
                                  const std::string& bookWebPath,
                                  std::int64_t bookSource,
                                  const std::string& souGouBookId,
                                  const std::string& souGouBookMD);
    static std::optional<BookList> getBrowseList();
    static bool deBrowseData(const std::string& bookName,
                             const std::string& bookAuthor,
                             std::int64_t bookSource);
    static bool deBrowseAllData();

    // ---- Reading positions, bookmarks and statistics ----

    // Updates the position row whose id is the record's RScheduleID, or inserts a new one; the id of
    // the saved row, 0 when a new row could not be written.
    static std::int64_t addRschedule(const BookModel& position);
    // The saved position (the last row when several match); a record with RScheduleID 0 when there
    // is none; nullptr when the database cannot be opened. Rows under the key come before rows
    // under its earlier form (AddressKey).
    static BookRef queryReadSchedule(const std::string& bookName,
                                     const std::string& bookAuthor,
                                     const AddressKey& bookDLAddress);
    static std::int64_t addBookMark(const BookModel& bookmark);
    // The bookmarks under every form of the key, in the order they were added.
    static std::optional<BookList> queryBookMark(std::int64_t bookPK,
                                                 const std::string& bookName,
                                                 const std::string& bookAuthor,
                                                 const AddressKey& bookDLAddress);
    static bool delBookMark(std::int64_t bookMarksID);
    // Removes the bookmarks and positions under every form of the key.
    static bool delBookAllData(const std::string& bookName,
                               const std::string& bookAuthor,
                               const AddressKey& bookDLAddress);
    static std::int64_t addStatistic(const BookModel& book);
    // The id of the book's statistics row under the key or else its earlier form; 0 for none.
    static std::int64_t haveStatistic(const std::string& bookName,
                                      const std::string& bookAuthor,
                                      const AddressKey& bookDLAddress);

    // ---- Task queue of the application delegate (in memory) ----

    static void deleteDownLoadTask(const std::string& bookName, const std::string& author);
    static bool getdownLoadTaskID(const std::string& bookName, const std::string& bookAuthor);
    static BookRef queryDownLoadTask(const std::string& bookName, const std::string& bookAuthor);

    // ---- Change-of-source records of the application delegate (in memory) ----

    static void addBookSourceRecord(const std::string& bookKey,
                                    const std::string& chapterName,
                                    const ns::Value& infoDic);
    static bool bookRecordBookNameIsHave(const std::string& bookKey);
    static bool bookRecordChapterNameIsHave(const std::string& chapterName);
    static std::optional<ns::Value> getBookChapterSourcesRecord(const std::string& bookKey,
                                                                const std::string& chapterName);

    // ---- First-service lookups ----

    // The "gid" inside the record's catalogue address, or nullopt.
    static std::optional<std::string> getOtherSourceInfo(const BookModel& book);
    // The first complete chapter dictionary whose "text" is the title, or nullopt.
    static std::optional<ns::Value> getChapterDetail(const ns::Value& chapters,
                                                     const std::string& currentChapter);

    // ---- Download-task table and statistics list ----

    static std::int64_t addDownLoadTask(const BookModel& task, std::int64_t downLoadStatus);
    // Type 100 removes the book's rows of every type.
    static bool delDownLoadTask(const std::string& bookName,
                                const std::string& bookAuthor,
                                std::int64_t downLoadType);
    static std::optional<BookList> queryDownLoadTaskNumber();
    static std::optional<BookList> querDownLoadTask(const std::string& bookName,
                                                    const std::string& bookAuthor);
    static std::optional<BookList> queryReadedBookNumber();
    // Removes the statistics rows of that title, author and address key.
    static bool clearBookStatistic(const std::string& bookName,
                                   const std::string& bookAuthor,
                                   const std::string& bookDLAddress);

    // ---- Built-in books ----

    // The application delegate's import of the books shipped in the bundle folder "BuildBooks": each
    // zip archive there becomes a shelf row of source 2 once (a settings flag per archive), its folder
    // Library/BookCase_Local/<name><yyyyMMddHHmmss> holding a copy of the archive. Nothing in the
    // program calls it.
    static void addBookToBookSqlist(const ns::Bundle& bundle);

    // The key under which the download-task table archives a task's detail dictionary.
    static constexpr const char* kDownLoadInfoArchiveKey = "Some Key Value";
};
