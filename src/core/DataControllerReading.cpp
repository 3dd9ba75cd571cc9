// Reading positions (`ReadSchedule`), bookmarks (`BookMarks`) and reading statistics
// (`ReadStatistic`), all filed under a book's title, author and address key.
#include "core/DataController.h"
#include "core/DataControllerSupport.h"

using datacontroller::openDatabase;
using Step = ns::SqliteStatement::Step;

namespace {

// `column` matched against every form of the key, whose values are added to `args`.
std::string keyCondition(std::string_view column, const AddressKey& key, std::vector<ns::SqliteArg>& args) {
    // One form gives an equality test, otherwise a two-placeholder in-list. The forms are appended
    // to `args` after whatever the caller put there, so they line up with placeholders that follow
    // the caller's own. For example, two forms on "downLoadFirstAdress" give "downLoadFirstAdress
    // in (?, ?)" and add two values to `args`.
    std::string condition = std::string(column) + (key.forms().size() == 1 ? " = ?" : " in (?, ?)");
    for (const std::string& form : key.forms()) {
        args.emplace_back(form);
    }
    return condition;
}

// The id of the first statistics row under one form of a key; 0 for none.
std::int64_t statisticOf(const std::string& bookName,
                         const std::string& bookAuthor,
                         const std::string& bookDLAddress) {
    auto db = openDatabase();
    if (!db) {
        return 0;
    }
    // The same three values are bound to both statements below.
    const std::vector<ns::SqliteArg> args{bookName, bookAuthor, bookDLAddress};
    {
        auto count = db->prepare(
            "SELECT count(*) as 'isFav' FROM ReadStatistic WHERE statisticBookName = ? and "
            "statisticBookAuthor = ? "
            "and statisticDLAdRess = ?");
        // The count query guards the id query. Any failure to prepare, bind or step, or a count of
        // 0, gives 0.
        if (!count || !count->bindAll(args) || count->step() != Step::Row || count->int64("isFav") == 0) {
            return 0;
        }
    }
    // There is no ORDER BY, so which matching row comes first is left to SQLite.
    auto id = db->prepare(
        "SELECT ReadStatisticsID FROM ReadStatistic WHERE statisticBookName = ? and statisticBookAuthor = ? "
        "and "
        "statisticDLAdRess = ?");
    if (!id || !id->bindAll(args) || id->step() != Step::Row) {
        return 0;
    }
    // The id is read as a 32-bit value and widened to the return type.
    return id->int32("ReadStatisticsID");
}

}  // namespace

std::int64_t DataController::addRschedule(const BookModel& position) {
    auto db = openDatabase();
    if (!db) {
        return 0;
    }
    bool exists = false;
    {
        auto existing = db->prepare("select * from ReadSchedule where RScheduleID = ?");
        // If the lookup cannot be prepared or bound, `exists` stays false and the position is
        // inserted as a new row.
        if (existing && existing->bindAll({position.RScheduleID})) {
            exists = existing->step() == Step::Row;
        }
    }
    if (exists) {
        // Title, author and address key stay as the row was first written.
        db->execute(
            "update ReadSchedule set rSbookPk = ?, rScheduleChapter = ?, rScheduleChapterName = ?, "
            "rSchedulePercentage = ?, rScheduleWordNumber = ?, rScheduleStoring = ?,rSendTime = ? where "
            "RScheduleID = ?",
            {position.bookPK, position.rScheduleChapter, position.rScheduleChapterName,
             position.rSchedulePercentage, position.rScheduleWordNumber, position.rScheduleStoring,
             position.rSendTime, position.RScheduleID});
        return position.RScheduleID;
    }
    // The record's `bookDownloadFirstAddress` is stored as the key. queryReadSchedule and
    // delBookAllData later match it against the key's forms.
    if (!db->execute(
            "INSERT INTO ReadSchedule (rSbookPK, rSbookName, rSbookAuthor, rSbookDLAdRess, rScheduleChapter, "
            "rScheduleChapterName, rScheduleWordNumber, rSchedulePercentage, rScheduleStoring, rSendTime) "
            "VALUES (?,?,?,?,?,?,?,?,?,?)",
            {position.bookPK, position.bookName, position.BookAuthor, position.bookDownloadFirstAddress,
             position.rScheduleChapter, position.rScheduleChapterName, position.rScheduleWordNumber,
             position.rSchedulePercentage, position.rScheduleStoring, position.rSendTime})) {
        return 0;
    }
    return db->lastInsertRowId();
}

DataController::BookRef DataController::queryReadSchedule(const std::string& bookName,
                                                          const std::string& bookAuthor,
                                                          const AddressKey& bookDLAddress) {
    BookRef position;
    // Forms are tried in order, each through its own connection. The first form that yields a row
    // wins. If none does, the zero record from the last form is returned.
    for (const std::string& key : bookDLAddress.forms()) {
        // Every row fills the same record, so the newest row (last in id order) wins.
        position = datacontroller::lastRecordOf(
            "select * from ReadSchedule WHERE rSbookName = ? and rSbookAuthor = ? and rSbookDLAdRess = ?",
            {bookName, bookAuthor, key}, datacontroller::fillPositionRecord);
        // A nullptr means the database could not be opened, so the remaining forms are not tried.
        if (!position || position->RScheduleID != 0) {
            break;
        }
    }
    return position;
}

std::int64_t DataController::addBookMark(const BookModel& bookmark) {
    auto db = openDatabase();
    if (!db) {
        return 0;
    }
    if (!db->execute(
            "INSERT INTO BookMarks (bookPk, bookName, bookAuthor, downLoadFirstAdress, markChapter, "
            "markChapterName, markPercentage, markWordNumber, markStoring,markContentStr) VALUES "
            "(?,?,?,?,?,?,?,?,?,?)",
            {bookmark.bookPK, bookmark.bookName, bookmark.BookAuthor, bookmark.bookDownloadFirstAddress,
             bookmark.markChapter, bookmark.markChapterName, bookmark.markPercentage, bookmark.markWordNumber,
             bookmark.rScheduleStoring, bookmark.markContentString})) {
        return 0;
    }
    return db->lastInsertRowId();
}

std::optional<DataController::BookList> DataController::queryBookMark(std::int64_t bookPK,
                                                                      const std::string& bookName,
                                                                      const std::string& bookAuthor,
                                                                      const AddressKey& bookDLAddress) {
    std::vector<ns::SqliteArg> args{bookPK, bookName, bookAuthor};
    // `args` already holds bookPK, title and author, so the key values land after them, in the
    // same order as the placeholders in the SQL.
    const std::string key = keyCondition("downLoadFirstAdress", bookDLAddress, args);
    return datacontroller::recordsOf(
        "SELECT * from BookMarks WHERE bookPk = ? and bookName = ? and bookAuthor = ? and " + key +
            " order by BookMarksID",
        args, datacontroller::fillBookmarkRecord);
}

bool DataController::delBookMark(std::int64_t bookMarksID) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    return db->execute("DELETE FROM BookMarks WHERE BookMarksID = ?", {bookMarksID});
}

bool DataController::delBookAllData(const std::string& bookName,
                                    const std::string& bookAuthor,
                                    const AddressKey& bookDLAddress) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    std::vector<ns::SqliteArg> markArgs{bookName, bookAuthor};
    // Each delete is its own statement. A failure of the first does not stop the second, so
    // bookmarks can be gone while positions remain. The answer is true only when both succeeded.
    const bool marks = db->execute("DELETE FROM BookMarks WHERE bookName = ? and bookAuthor = ? and " +
                                       keyCondition("downLoadFirstAdress", bookDLAddress, markArgs),
                                   markArgs);
    std::vector<ns::SqliteArg> positionArgs{bookName, bookAuthor};
    const bool positions =
        db->execute("DELETE FROM ReadSchedule WHERE rSbookName = ? and rSbookAuthor = ? and " +
                        keyCondition("rSbookDLAdRess", bookDLAddress, positionArgs),
                    positionArgs);
    return marks && positions;
}

std::int64_t DataController::addStatistic(const BookModel& book) {
    auto db = openDatabase();
    if (!db) {
        return 0;
    }
    // This inserts without looking for an existing row, so a second call for the same book adds a
    // second row. statisticOf then returns whichever matching row SQLite yields first.
    if (!db->execute(
            "INSERT INTO ReadStatistic (statisticBookName, statisticBookAuthor, statisticDLAdRess) VALUES "
            "(?,?,?)",
            {book.bookName, book.BookAuthor, book.bookDownloadFirstAddress})) {
        return 0;
    }
    return db->lastInsertRowId();
}

std::int64_t DataController::haveStatistic(const std::string& bookName,
                                           const std::string& bookAuthor,
                                           const AddressKey& bookDLAddress) {
    for (const std::string& key : bookDLAddress.forms()) {
        // Each form opens its own connection through statisticOf. The key's first form is checked
        // before its earlier form.
        if (const std::int64_t id = statisticOf(bookName, bookAuthor, key); id != 0) {
            return id;
        }
    }
    return 0;
}
