// Shelf rows (`books`) and their open stamps (`SortBook`).
#include "core/DataController.h"
#include "core/DataControllerSupport.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/UserDefaults.h"

using datacontroller::openDatabase;
using Step = ns::SqliteStatement::Step;

namespace {

// The first row's integer column of a one-value query, or nullopt when nothing came back.
std::optional<std::int64_t> firstInteger(ns::SqliteDatabase& db,
                                         std::string_view sql,
                                         const std::vector<ns::SqliteArg>& args,
                                         std::string_view column) {
    // Only the first row is read, and its column is read as a 32-bit value widened to the result.
    // A failed prepare, a failed bind and an empty result all give nullopt, so callers cannot tell
    // them apart.
    auto query = db.prepare(sql);
    if (!query || !query->bindAll(args) || query->step() != Step::Row) {
        return std::nullopt;
    }
    return query->int32(column);
}

// Each shared update names its parameters in order, so the argument lists below give the new value
// first and the key columns after it.
constexpr std::string_view kUpdateSubCount = "UPDATE books Set bookSubCount = ? WHERE bookPK = ?";
constexpr std::string_view kUpdateDownloadStatus =
    "UPDATE books Set bookDownloadStatus = ?, bookUpdateTime = ? WHERE bookPK = ?";
// Rows are matched by title, author and source rather than by key, so every shelf row of that book
// takes the value.
constexpr std::string_view kUpdateIsNew =
    "UPDATE books Set book_isNew = ? WHERE bookName = ? and BookAuthor = ? and bookSource = ?";

}  // namespace

// Returns the new row's key, or 0 when the database cannot be opened or the insert fails; only a
// stored row gets an open stamp.
std::int64_t DataController::addDL(const BookModel& book) {
    std::int64_t bookPK = 0;
    {
        auto db = openDatabase();
        if (!db) {
            return 0;
        }
        const bool inserted = db->execute(
            "INSERT INTO books (bookName, BookAuthor, bookStatus, bookSummary, bookCoverLocalPath, "
            "bookDownloadLocalPath, bookDownloadWebPath, bookDownloadStatus, bookDownloadProgress, "
            "bookSubCount, "
            "bookUpdateTime, bookSource, SouGouBookID, SouGouBookMD) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {book.bookName, book.BookAuthor, book.bookStatus, book.bookSummary, book.bookCoverLocalPath,
             book.bookDownloadLocalPath, book.bookDownloadWebPath, book.bookDownloadStatus,
             static_cast<double>(book.bookDownloadProgress), book.bookSubCount,
             static_cast<double>(book.bookUpdateTime), book.bookSource, book.souGouBookID,
             book.souGouBookMD});
        if (!inserted) {
            return 0;
        }
        // The id of the row this connection just inserted: a lookup by title and address would
        // answer an older row of the same book.
        bookPK = db->lastInsertRowId();
    }
    // The stamp's own result is not checked: a book whose stamp fails is still added and its key
    // is returned.
    if (bookPK > 0) {
        upBookOpenSort(bookPK);
    }
    return bookPK;
}

// Only the books row goes. A SortBook stamp left behind never lists, because the shelf's join
// starts from books.
bool DataController::delDL(std::int64_t bookPK) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    return db->execute("DELETE FROM books WHERE bookPK = ?", {bookPK});
}

bool DataController::updateBookSubCount(std::int64_t bookPK, std::int64_t bookSubCount) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    return db->execute(kUpdateSubCount, {bookSubCount, bookPK});
}

bool DataController::updateBookDownloadStatus(std::int64_t bookPK,
                                              std::int64_t bookDownloadStatus,
                                              float bookUpateTime) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    return db->execute(kUpdateDownloadStatus,
                       {bookDownloadStatus, static_cast<double>(bookUpateTime), bookPK});
}

bool DataController::updateDownloadCounts(std::int64_t bookPK,
                                          const std::string& bookName,
                                          const std::string& bookAuthor,
                                          std::int64_t bookSource,
                                          std::int64_t chapters,
                                          std::optional<std::int64_t> bookSubCount,
                                          float bookUpateTime) {
    auto db = openDatabase();
    // BEGIN IMMEDIATE takes the write lock before the first update, so the writes land together or
    // none of them does.
    if (!db || !db->execute("BEGIN IMMEDIATE")) {
        return false;
    }
    // The && chain stops at the first failed write. An absent sub count skips its update and
    // counts as written. The chapter count goes into both the download status and the is-new
    // value.
    const bool written =
        db->execute(kUpdateDownloadStatus, {chapters, static_cast<double>(bookUpateTime), bookPK}) &&
        db->execute(kUpdateIsNew, {chapters, bookName, bookAuthor, bookSource}) &&
        (!bookSubCount || db->execute(kUpdateSubCount, {*bookSubCount, bookPK}));
    if (written && db->execute("COMMIT")) {
        return true;
    }
    // This is reached when a write or the COMMIT fails; rolling back leaves the connection with no
    // open transaction, so it can be reused.
    db->execute("ROLLBACK");
    return false;
}

std::int64_t DataController::getBookSubCount(std::int64_t bookPK) {
    auto db = openDatabase();
    if (!db) {
        return 0;
    }
    return firstInteger(*db, "SELECT BookSubCount FROM books WHERE bookPK = ? ", {bookPK}, "BookSubCount")
        .value_or(0);
}

std::int64_t DataController::getBookDownloadStatus(std::int64_t bookPK) {
    auto db = openDatabase();
    if (!db) {
        // -1 comes only when the database cannot be opened; a missing row or a failed query gives
        // 0.
        return -1;
    }
    return firstInteger(*db, "SELECT BookDownloadStatus FROM books WHERE bookPK = ? ", {bookPK},
                        "BookDownloadStatus")
        .value_or(0);
}

std::optional<std::string> DataController::getBookDownloadLocalPath(std::int64_t bookPK) {
    auto db = openDatabase();
    if (!db) {
        return std::nullopt;
    }
    auto query = db->prepare("SELECT bookDownloadLocalPath FROM books WHERE bookPK = ? ");
    if (!query || !query->bindAll({bookPK}) || query->step() != Step::Row) {
        return std::nullopt;
    }
    return query->text("bookDownloadLocalPath");
}

bool DataController::updateBookIsNew(const std::string& bookName,
                                     const std::string& bookAuthor,
                                     std::int64_t newSubCount,
                                     std::int64_t bookSource) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    return db->execute(kUpdateIsNew, {newSubCount, bookName, bookAuthor, bookSource});
}

std::int64_t DataController::getBookIsNew(const std::string& bookName,
                                          const std::string& bookAuthor,
                                          std::int64_t bookSource) {
    auto db = openDatabase();
    if (!db) {
        return 0;
    }
    // Gives the first matching row's value, or 0 when none matches or the query fails.
    return firstInteger(
               *db, "SELECT book_isNew FROM books WHERE bookName = ? and BookAuthor = ? and bookSource = ?",
               {bookName, bookAuthor, bookSource}, "book_isNew")
        .value_or(0);
}

std::int64_t DataController::haveDL(const std::string& bookName,
                                    const std::string& bookAuthor,
                                    std::int64_t bookSource) {
    auto db = openDatabase();
    if (!db) {
        return 0;
    }
    const std::vector<ns::SqliteArg> args{bookName, bookAuthor, bookSource};
    // The count query tells a missing book apart from one whose key is read next. With no ORDER
    // BY, SQLite decides which of several matching rows gives its key.
    const auto count = firstInteger(
        *db, "SELECT count(*) as 'isFav' FROM books WHERE bookName = ? and BookAuthor = ? and bookSource = ?",
        args, "isFav");
    // A count of 0 and a failed count both answer 0, the same as when no book is there.
    if (count.value_or(0) == 0) {
        return 0;
    }
    return firstInteger(*db,
                        "SELECT bookPK FROM books WHERE bookName = ? and BookAuthor = ? and bookSource = ?",
                        args, "bookPK")
        .value_or(0);
}

std::optional<DataController::BookList> DataController::getDataFromDL() {
    // Setting 1 lists by last update, newest first; any other value lists by open stamp. Books
    // with no stamp have a NULL closeTime, which SQLite sorts last in descending order.
    const bool byUpdateTime = ns::UserDefaults::standard().integerForKey(settings_key::kShelfSort) == 1;
    return datacontroller::shelfRecordsOf(
        byUpdateTime
            ? "SELECT * FROM books order by bookUpdateTime desc"
            : "SELECT * FROM books left join SortBook on bookPK = SortBookPK order by closeTime desc");
}

DataController::BookRef DataController::getABookDataFromDL(const std::string& bookName,
                                                           const std::string& bookAuthor,
                                                           std::int64_t bookSource) {
    // Every matching row is filled into one record in turn, so with duplicates the last row SQLite
    // returns wins; the new-and-source columns are not read.
    return datacontroller::lastRecordOf(
        "SELECT * from books WHERE bookName = ? and BookAuthor = ? and bookSource = ?",
        {bookName, bookAuthor, bookSource}, [](const ns::SqliteStatement& row, BookModel& book) {
            datacontroller::fillShelfRecord(row, book, false);
        });
}

bool DataController::upBookOpenSort(std::int64_t bookPK) {
    // The stamp's zero-padded fields run from year to second, so stamps compare as text in time
    // order, which the shelf's closeTime desc sort relies on.
    const std::string now = datacontroller::localTimeText("%Y-%m-%d %H:%M:%S");
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    bool stamped = false;
    {
        auto existing = db->prepare("select * from SortBook where SortBookPK = ?");
        if (!existing || !existing->bindAll({bookPK})) {
            return false;
        }
        // Any row for the key means the book was stamped before; that row is updated in place
        // rather than inserted a second time.
        stamped = existing->step() == Step::Row;
    }
    if (stamped) {
        return db->execute("update SortBook set closeTime = ? where SortBookPK = ?", {now, bookPK});
    }
    if (!db->execute("INSERT INTO SortBook (SortBookPK, closeTime) VALUES (?,?)", {bookPK, now})) {
        return false;
    }
    return db->lastInsertRowId() > 0;
}
