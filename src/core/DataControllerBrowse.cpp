// The browse history (`BrowseBook`): the books opened for reading online, newest first, at most 20.
#include "core/DataController.h"
#include "core/DataControllerSupport.h"

using datacontroller::openDatabase;
using Step = ns::SqliteStatement::Step;

namespace {

// Once an insert brings the count above this, upBookbBrowseList trims the oldest book. It trims
// only once per call, so a table that already held more rows loses one book per call rather than
// dropping back to the cap.
constexpr std::size_t kBrowseHistoryCap = 20;

}  // namespace

bool DataController::upBookbBrowseList(const std::string& bookName,
                                       const std::string& bookAuthor,
                                       const std::string& bookWebPath,
                                       std::int64_t bookSource,
                                       const std::string& souGouBookId,
                                       const std::string& souGouBookMD) {
    // The open time is stored as text to the minute, and both lists sort by that text. Books
    // opened within the same minute therefore tie.
    const std::string now = datacontroller::localTimeText("%y-%m-%d %H:%M");
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    bool known = false;
    {
        auto existing = db->prepare(
            "select * from BrowseBook where BrowseBookName = ? and BrowseBookAuthor = ? and BrowseBookSource "
            "= ?");
        // If the lookup cannot be prepared or bound, `known` stays false and the book is inserted
        // as a new row.
        if (existing && existing->bindAll({bookName, bookAuthor, bookSource})) {
            known = existing->step() == Step::Row;
        }
    }
    if (known) {
        // A reopened book only moves to the front; its address and ids stay as first recorded.
        return db->execute(
            "update BrowseBook set BrowseBookOpenTime = ? where BrowseBookName = ? and BrowseBookAuthor = ? "
            "and "
            "BrowseBookSource = ?",
            {now, bookName, bookAuthor, bookSource});
    }

    // Insert first and trim afterwards, so a failed insert never costs the history a row.
    if (!db->execute(
            "INSERT INTO BrowseBook (BrowseBookName, BrowseBookAuthor, BrowseBookWebPath, "
            "BrowseBookOpenTime, BrowseBookSource, BrowseBookID, BrowseBookMD) VALUES (?,?,?,?,?,?,?)",
            {bookName, bookAuthor, bookWebPath, now, bookSource, souGouBookId, souGouBookMD})) {
        return false;
    }
    // This id lets the scan below recognise the new row. It is also the success answer for the
    // whole call.
    const std::int64_t browseID = db->lastInsertRowId();

    // The oldest row is the last one in open-time order; the new row itself never counts as oldest,
    // even when every row carries the same minute.
    std::size_t rows = 0;
    std::optional<std::string> oldestName, oldestAuthor;
    std::int64_t oldestSource = 0;
    {
        // If the scan cannot be prepared, the new row stays and the history is left untrimmed.
        auto history = db->prepare("SELECT * FROM BrowseBook order by BrowseBookOpenTime desc");
        if (!history) {
            return browseID > 0;
        }
        // Rows come newest first, so the last row that is not the new one ends up in the oldest
        // fields. For example, with 21 rows and the new row first, `rows` ends at 21 and the
        // oldest fields hold the 21st row.
        while (history->step() == Step::Row) {
            ++rows;
            if (history->int64("BrowseID") == browseID) {
                continue;
            }
            oldestName = history->text("BrowseBookName");
            oldestAuthor = history->text("BrowseBookAuthor");
            oldestSource = history->int64("BrowseBookSource");
        }
    }
    // This deletes every row with the oldest title, author and source, not just one row. Its
    // result is ignored.
    if (rows > kBrowseHistoryCap && oldestName) {
        db->execute(
            "DELETE FROM BrowseBook WHERE BrowseBookName = ? and BrowseBookAuthor = ? and BrowseBookSource = "
            "?",
            {oldestName, oldestAuthor, oldestSource});
    }
    // Success depends only on the insert, whether or not the trim worked.
    return browseID > 0;
}

std::optional<DataController::BookList> DataController::getBrowseList() {
    // Books come back newest first, and missing text columns become "". The open time is carried
    // in `bookStatus`, because the record has no field of its own for it.
    return datacontroller::recordsOf("SELECT * FROM BrowseBook order by BrowseBookOpenTime desc", {},
                                     [](const ns::SqliteStatement& row, BookModel& book) {
                                         book.bookName = row.text("BrowseBookName").value_or("");
                                         book.BookAuthor = row.text("BrowseBookAuthor").value_or("");
                                         book.bookDownloadWebPath =
                                             row.text("BrowseBookWebPath").value_or("");
                                         book.bookStatus = row.text("BrowseBookOpenTime").value_or("");
                                         book.bookSource = row.int32("BrowseBookSource");
                                         book.souGouBookID = row.text("BrowseBookID").value_or("");
                                         book.souGouBookMD = row.text("BrowseBookMD").value_or("");
                                     });
}

bool DataController::deBrowseData(const std::string& bookName,
                                  const std::string& bookAuthor,
                                  std::int64_t bookSource) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    // This removes every row of that title, author and source, since nothing makes the three
    // unique.
    return db->execute(
        "DELETE FROM BrowseBook WHERE BrowseBookName = ? and BrowseBookAuthor = ? and BrowseBookSource = ?",
        {bookName, bookAuthor, bookSource});
}

bool DataController::deBrowseAllData() {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    // The result is true even when the table was already empty.
    return db->execute("DELETE FROM BrowseBook");
}
