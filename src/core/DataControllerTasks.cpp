// The application delegate's task queue and change-of-source records (memory only), the
// first-service lookups of the change-of-source list, the download-task table and the statistics
// list.
#include <algorithm>

#include "core/AppSession.h"
#include "core/DataController.h"
#include "core/DataControllerSupport.h"
#include "core/DebugLog.h"
#include "platform/foundation/KeyedArchiver.h"

using datacontroller::openDatabase;
using Step = ns::SqliteStatement::Step;

namespace {

// ICU's "." stops at these; the gid pattern must not reach across them.
std::size_t lineTerminatorLength(std::string_view text, std::size_t at) {
    // Gives the length in bytes of the line terminator starting at `at`, or 0; the caller keeps
    // `at` inside the text. Single-byte controls give 1, and the multi-byte terminators are
    // matched as their UTF-8 byte sequences, giving 2 or 3.
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) {
        return 1;
    }
    if (text.substr(at, 2) == "\xC2\x85") {
        return 2;
    }
    if (text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9") {
        return 3;
    }
    return 0;
}

// The first capture of "&gid=(.*?)&dir": the leftmost "&gid=" from which "&dir" follows on the same
// line, and the shortest text between them.
std::optional<std::string> firstGid(std::string_view address) {
    static constexpr std::string_view kStart = "&gid=";
    static constexpr std::string_view kEnd = "&dir";
    // Each further search starts one past the last match, so every occurrence of the start marker
    // gets its turn, from left to right.
    for (std::size_t start = address.find(kStart); start != std::string_view::npos;
         start = address.find(kStart, start + 1)) {
        const std::size_t from = start + kStart.size();
        // The loop scans for the nearest end marker, and the first one found gives the shortest
        // capture. Example: in "x&gid=42&dir=1" the start is at 1, the capture begins at 6 and the
        // end marker is at 8, giving "42"; "&gid=&dir" gives an empty string.
        for (std::size_t at = from; at < address.size(); ++at) {
            if (address.substr(at, kEnd.size()) == kEnd) {
                return std::string(address.substr(from, at - from));
            }
            // A terminator before any end marker abandons only this start; a later start on the
            // next line can still match.
            if (lineTerminatorLength(address, at) > 0) {
                break;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// ---- Task queue ----

void DataController::deleteDownLoadTask(const std::string& bookName, const std::string& author) {
    // With no app state there is no queue and nothing happens. The queue drops every occurrence of
    // the first matching record.
    if (AppState* state = AppState::current()) {
        state->downloads().removeBook(bookName, author);
    }
}

// True exactly when queryDownLoadTask finds a queued task with this name and author.
bool DataController::getdownLoadTaskID(const std::string& bookName, const std::string& bookAuthor) {
    return queryDownLoadTask(bookName, bookAuthor) != nullptr;
}

DataController::BookRef DataController::queryDownLoadTask(const std::string& bookName,
                                                          const std::string& bookAuthor) {
    AppState* state = AppState::current();
    return state ? state->downloads().find(bookName, bookAuthor) : nullptr;
}

// ---- Change-of-source records ----

void DataController::addBookSourceRecord(const std::string& bookKey,
                                         const std::string& chapterName,
                                         const ns::Value& infoDic) {
    AppState* state = AppState::current();
    if (state == nullptr) {
        return;
    }
    // One record per book: a newer chapter replaces the older one.
    state->session().updateChangeSourceRecords([&](ns::Value& records) {
        // set replaces the book's whole entry, so any chapter recorded earlier under this key is
        // dropped.
        records.set(bookKey, ns::Value::dictionary({{chapterName, infoDic}}));
    });
    // Prints only at debug level 40 or above.
    DebugLog("加入纪录之后 数组 %@", state->session().alreadyChangeSourceDic());
}

bool DataController::bookRecordBookNameIsHave(const std::string& bookKey) {
    AppState* state = AppState::current();
    return state != nullptr && state->session().alreadyChangeSourceDic().has(bookKey);
}

bool DataController::bookRecordChapterNameIsHave(const std::string& chapterName) {
    AppState* state = AppState::current();
    if (state == nullptr) {
        return false;
    }
    const ns::Value records = state->session().alreadyChangeSourceDic();
    // Looks through every book's record, so any book holding this chapter name answers true.
    for (const auto& [bookKey, record] : records.items()) {
        if (record.has(chapterName)) {
            return true;
        }
    }
    return false;
}

std::optional<ns::Value> DataController::getBookChapterSourcesRecord(const std::string& bookKey,
                                                                     const std::string& chapterName) {
    AppState* state = AppState::current();
    if (state == nullptr) {
        return std::nullopt;
    }
    const ns::Value records = state->session().alreadyChangeSourceDic();
    // Gives nullopt when this book has no record for the chapter.
    const ns::Value* site = records[bookKey].find(chapterName);
    if (site == nullptr) {
        return std::nullopt;
    }
    return *site;
}

// ---- First-service lookups ----

std::optional<std::string> DataController::getOtherSourceInfo(const BookModel& book) {
    DebugLog("%@", book.bookDownloadWebPath);
    // The early check only takes the log-and-return path; firstGid can still give nullopt when no
    // "&dir" follows on the same line.
    if (book.bookDownloadWebPath.find("&gid=") == std::string::npos) {
        DebugLog("没有gid 字段，处理 处理");
        return std::nullopt;
    }
    return firstGid(book.bookDownloadWebPath);
}

std::optional<ns::Value> DataController::getChapterDetail(const ns::Value& chapters,
                                                          const std::string& currentChapter) {
    for (const auto& chapter : chapters.elements()) {
        if (!chapter.isDictionary()) {
            continue;
        }
        static constexpr const char* kKeys[] = {"cid", "index", "href", "text"};
        // A chapter counts only when all four keys are present and none is empty as text; one with
        // a matching text but an empty cid is passed over.
        const bool complete = std::all_of(std::begin(kKeys), std::end(kKeys), [&](const char* key) {
            const ns::Value* v = chapter.find(key);
            return v != nullptr && !v->description().empty();
        });
        // The first complete chapter whose text equals currentChapter is returned, and later
        // matches are never looked at.
        if (complete && chapter["text"].description() == currentChapter) {
            return chapter;
        }
    }
    return std::nullopt;
}

// ---- Download-task table ----

std::int64_t DataController::addDownLoadTask(const BookModel& task, std::int64_t downLoadStatus) {
    auto db = openDatabase();
    if (!db) {
        return 0;
    }
    // The info dictionary is stored as a keyed archive blob under kDownLoadInfoArchiveKey.
    const std::string archive = ns::archivedData(task.DownLoadInfoDic, kDownLoadInfoArchiveKey);
    if (!db->execute(
            "INSERT INTO DownLoadBookList (DownLoadBookPk, DownLoadBookName, DownLoadBookAuthor, "
            "DownLoadLoadLocalPath, DownLoadInfo, DownLoadType, DownLoadStatus) VALUES (?,?,?,?,?,?,?)",
            {task.bookPK, task.bookName, task.BookAuthor, task.bookDownloadLocalPath, ns::SqliteBlob{archive},
             task.downLoadType, downLoadStatus})) {
        return 0;
    }
    // Gives the new row's id, or 0 when the database cannot be opened or the insert fails.
    return db->lastInsertRowId();
}

bool DataController::delDownLoadTask(const std::string& bookName,
                                     const std::string& bookAuthor,
                                     std::int64_t downLoadType) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    // With type 100 the type is left out of the filter, so the book's rows of every type go; any
    // other value removes only the rows of that type.
    if (downLoadType == 100) {
        return db->execute(
            "DELETE FROM DownLoadBookList WHERE DownLoadBookName = ? and DownLoadBookAuthor = ?",
            {bookName, bookAuthor});
    }
    return db->execute(
        "DELETE FROM DownLoadBookList WHERE DownLoadBookName = ? and DownLoadBookAuthor = ? and DownLoadType "
        "= ?",
        {bookName, bookAuthor, downLoadType});
}

std::optional<DataController::BookList> DataController::queryDownLoadTaskNumber() {
    // Lists the highest list id first; the result is nullopt only when the database cannot be
    // opened.
    return datacontroller::recordsOf("SELECT * FROM DownLoadBookList order by DownLoadBooKListID desc", {},
                                     datacontroller::fillTaskRecord);
}

std::optional<DataController::BookList> DataController::querDownLoadTask(const std::string& bookName,
                                                                         const std::string& bookAuthor) {
    // Gives rows of every download type for the book, in SQLite's order, since no ORDER BY is
    // given.
    return datacontroller::recordsOf(
        "select * from DownLoadBookList WHERE DownLoadBookName = ? and DownLoadBookAuthor = ?",
        {bookName, bookAuthor}, datacontroller::fillTaskRecord);
}

// ---- Statistics list ----

std::optional<DataController::BookList> DataController::queryReadedBookNumber() {
    return datacontroller::recordsOf("SELECT * FROM ReadStatistic order by ReadStatisticsID desc", {},
                                     [](const ns::SqliteStatement& row, BookModel& book) {
                                         // The statistics row's id is stored in the record's
                                         // bookPK field and its address in
                                         // bookDownloadFirstAddress; a NULL text becomes an empty
                                         // string.
                                         book.bookPK = row.int32("ReadStatisticsID");
                                         book.bookName = row.text("statisticBookName").value_or("");
                                         book.BookAuthor = row.text("statisticBookAuthor").value_or("");
                                         book.bookDownloadFirstAddress =
                                             row.text("statisticDLAdRess").value_or("");
                                     });
}

// Only the rows of the named book go: the arguments say which book's statistics to clear.
bool DataController::clearBookStatistic(const std::string& bookName,
                                        const std::string& bookAuthor,
                                        const std::string& bookDLAddress) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    // All three columns must match exactly; a row with the same title and author under another
    // address stays.
    return db->execute(
        "DELETE FROM ReadStatistic WHERE statisticBookName = ? and statisticBookAuthor = ? and "
        "statisticDLAdRess = ?",
        {bookName, bookAuthor, bookDLAddress});
}
