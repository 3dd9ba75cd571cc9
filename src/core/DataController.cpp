/*
 * Opens, keeps and reads SQLite connections to the shelf's book database and turns result rows
 * into BookModel records. copyTemplateIfMissing places the bundle's template at the library path
 * on first use, and getDBPath answers that path only once a file is there. openDatabase hands out
 * the connection this thread kept from its last operation when it still reads the same file, and
 * ConnectionReturn keeps it again on release. recordsOf, lastRecordOf and shelfRecordsOf run a
 * statement through a row-fill function, and shelfRecordsOf reuses the records of the previous
 * listing that nothing else still holds. The DataController methods check for tables and columns
 * and create or extend them.
 */
#include "core/DataController.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "core/DataControllerSupport.h"
#include "core/DebugLog.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/MutexLock.h"
#include "platform/foundation/Paths.h"

namespace datacontroller {

namespace {

// Serialises the first-use copy between threads of this process: the engines may reach the database
// from the global queue while the main thread launches.
ns::Mutex& copyMutex() {
    // A function-local static, built once on first call even when threads race to it.
    static ns::Mutex mutex;
    return mutex;
}

// Loops until every byte is written, so a short write of 4096 out of 10000 bytes continues from
// offset 4096. A write interrupted by a signal is retried; a failed or zero-byte write answers
// false.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// An error while checking, such as a denied directory, reads as "no file" because this overload
// reports it through `error` instead of throwing.
bool fileExists(const std::string& path) {
    // Follows links, as the platform's file check does: a dangling link is no database.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Only ASCII letters change, so "SouGouBookID" becomes "sougoubookid" and UTF-8 bytes pass through
// untouched.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The lock is held for the whole call, so threads of this process never copy twice. The template
// goes to a private temporary file first and reaches `path` only by link(), so the path never
// shows a half-written database. A file that appears at `path` from another process meanwhile
// counts as success. `error` is filled only on failure and only when it is not null.
bool copyTemplateIfMissing(const std::string& path, std::string* error) {
    ns::MutexLock lock(copyMutex());
    auto fail = [error](std::string message) {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return false;
    };
    if (fileExists(path)) {
        return true;
    }
    const auto templatePath = ns::Bundle::main().pathForResource("BooksDB", "sqlite");
    if (!templatePath) {
        return fail("the bundle holds no resource BooksDB.sqlite");
    }
    const auto bytes = ns::readFile(*templatePath);
    if (!bytes) {
        return fail("cannot read " + *templatePath);
    }

    // The process id separates processes and the counter separates calls within one, e.g.
    // "BooksDB.sqlite.copy-412-0" and then "-1".
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        path + ".copy-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    // O_EXCL makes creation fail instead of writing into a file that already has that name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail(std::string("cannot create ") + temporary + ": " + std::strerror(errno));
    }
    // The bytes are flushed to disk before the link, so the database that appears is complete.
    const bool written = writeAll(fd, *bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return fail("cannot write " + temporary);
    }
    // Journal files left by a database that is gone would be replayed into the fresh copy.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        ::unlink((path + suffix).c_str());
    }
    // link() never replaces what is at the target, not even a dangling symbolic link.
    if (::link(temporary.c_str(), path.c_str()) != 0) {
        // Saved at once because the unlink below can overwrite errno.
        const int linkError = errno;
        ::unlink(temporary.c_str());
        if (linkError == EEXIST && fileExists(path)) {
            return true;
        }
        return fail("cannot copy the template to " + path + ": " + std::strerror(linkError));
    }
    ::unlink(temporary.c_str());
    return true;
}

// Gives a reason only for a definite problem, checked in order: no bytes, a wrong header, a SQLite
// error of damage, no "books" table. When the file cannot be sized, opened or queried for another
// reason the answer is nothing, so such a file is left in place.
std::optional<std::string> unusableDatabaseReason(const std::string& path) {
    const auto size = ns::FileManager::defaultManager().fileSize(path);
    if (!size) {
        return std::nullopt;
    }
    if (*size == 0) {
        return "it is empty";
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Sixteen bytes against the fifteen letters plus their terminating zero, so a file shorter
    // than sixteen bytes is also not a database.
    char header[16] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, "SQLite format 3", sizeof header) != 0) {
        return "it is not a SQLite database";
    }
    auto db = ns::SqliteDatabase::openExisting(path);
    if (!db) {
        return std::nullopt;
    }
    auto query =
        db->prepare("select count(*) as 'count' from sqlite_master where type = 'table' and name = 'books'");
    if (!query || query->step() != ns::SqliteStatement::Step::Row) {
        // The mask turns extended result codes into primary ones, e.g. SQLITE_CORRUPT_VTAB (267)
        // becomes 11, SQLITE_CORRUPT.
        const int code = db->lastErrorCode() & 0xFF;
        return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? std::optional<std::string>("it is damaged")
                                                               : std::nullopt;
    }
    if (query->int64("count") == 0) {
        return "it holds no book table";
    }
    return std::nullopt;
}

namespace {

// The connection a thread's last operation gave back, and what it was opened on.
struct KeptConnection {
    // Owned here only while the connection is idle; openDatabase moves it out.
    std::unique_ptr<ns::SqliteDatabase> db;
    std::string path;
    pid_t process = 0;
};

// One slot per thread, so a connection is never used by two threads.
thread_local KeptConnection t_kept;

// Whether the kept connection still reads the file now at `path`: the same path, the same process,
// and its file neither renamed nor deleted since it was opened.
bool stillTheFile(const KeptConnection& kept, const std::string& path) {
    if (kept.path != path || kept.process != ::getpid()) {
        return false;
    }
    // Preset to "moved" so a failed file-control call also discards the kept connection.
    int moved = 1;
    return sqlite3_file_control(kept.db->handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
           moved == 0;
}

}  // namespace

// The deleter takes ownership and keeps the connection for this thread only when it has a real
// path, the thread holds none yet, and no transaction is open; otherwise the local unique_ptr
// closes it on return.
void ConnectionReturn::operator()(ns::SqliteDatabase* db) const {
    std::unique_ptr<ns::SqliteDatabase> connection(db);
    // A temporary database vanishes with its connection; one with a transaction still open is
    // closed, which rolls the transaction back.
    if (!connection || path.empty() || t_kept.db || sqlite3_get_autocommit(connection->handle()) == 0) {
        return;
    }
    t_kept = KeptConnection{std::move(connection), path, ::getpid()};
}

// The kept connection is taken out of the slot, so a nested open on the same thread while this one
// is held gets a second connection. A stale kept connection closes when `kept` leaves scope. A
// connection on an empty path is never kept again.
Connection openDatabase() {
    std::string path = DataController::getDBPath();
    if (t_kept.db) {
        KeptConnection kept = std::exchange(t_kept, {});
        if (!path.empty() && stillTheFile(kept, path)) {
            return Connection(kept.db.release(), ConnectionReturn{std::move(path)});
        }
    }
    std::unique_ptr<ns::SqliteDatabase> opened = ns::SqliteDatabase::open(path);
    return Connection(opened.release(), ConnectionReturn{std::move(path)});
}

// Nothing only when the database cannot be opened; an empty list when the statement fails to
// prepare or bind; a failing step ends the loop with the rows read so far.
std::optional<std::vector<std::shared_ptr<BookModel>>> recordsOf(std::string_view sql,
                                                                 const std::vector<ns::SqliteArg>& args,
                                                                 const RowFill& fill) {
    auto db = openDatabase();
    if (!db) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<BookModel>> records;
    auto query = db->prepare(sql);
    if (!query || !query->bindAll(args)) {
        return records;
    }
    while (query->step() == ns::SqliteStatement::Step::Row) {
        auto record = std::make_shared<BookModel>();
        fill(*query, *record);
        records.push_back(std::move(record));
    }
    return records;
}

// Every row fills the same record, so later rows overwrite earlier ones; with no rows the answer
// is a default record, null only when the database cannot be opened.
std::shared_ptr<BookModel> lastRecordOf(std::string_view sql,
                                        const std::vector<ns::SqliteArg>& args,
                                        const RowFill& fill) {
    auto db = openDatabase();
    if (!db) {
        return nullptr;
    }
    auto record = std::make_shared<BookModel>();
    auto query = db->prepare(sql);
    if (!query || !query->bindAll(args)) {
        return record;
    }
    while (query->step() == ns::SqliteStatement::Step::Row) {
        fill(*query, *record);
    }
    return record;
}

// The wall clock is floored to whole seconds; strftime answers 0 when the text and its terminating
// zero need more than 64 bytes, which yields "".
std::string localTimeText(const char* pattern) {
    const std::time_t seconds = static_cast<std::time_t>(std::floor(ns::Clock::wall()));
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, n);
}

namespace {

// Where the shelf's fields are in one statement's rows, looked up once for all of them.
struct ShelfColumns {
    // Each column name is resolved once per statement so that every row is then read by index.
    explicit ShelfColumns(const ns::SqliteStatement& row)
        : bookPK(row.columnIndex("bookPK")),
          bookName(row.columnIndex("bookName")),
          BookAuthor(row.columnIndex("BookAuthor")),
          bookStatus(row.columnIndex("bookStatus")),
          bookSummary(row.columnIndex("bookSummary")),
          bookCoverLocalPath(row.columnIndex("bookCoverLocalPath")),
          bookDownloadLocalPath(row.columnIndex("bookDownloadLocalPath")),
          bookDownloadWebPath(row.columnIndex("bookDownloadWebPath")),
          bookDownloadStatus(row.columnIndex("bookDownloadStatus")),
          bookDownloadProgress(row.columnIndex("bookDownloadProgress")),
          bookSubCount(row.columnIndex("bookSubCount")),
          bookSort(row.columnIndex("bookSort")),
          book_isNew(row.columnIndex("book_isNew")),
          bookSource(row.columnIndex("bookSource")),
          bookUpdateTime(row.columnIndex("bookUpdateTime")),
          SouGouBookID(row.columnIndex("SouGouBookID")),
          SouGouBookMD(row.columnIndex("SouGouBookMD")) {}

    int bookPK, bookName, BookAuthor, bookStatus, bookSummary, bookCoverLocalPath, bookDownloadLocalPath,
        bookDownloadWebPath, bookDownloadStatus, bookDownloadProgress, bookSubCount, bookSort, book_isNew,
        bookSource, bookUpdateTime, SouGouBookID, SouGouBookMD;
};

// The low 32 bits of the stored integer, as SqliteStatement::int32 reads it.
int int32At(const ns::SqliteStatement& row, int index) {
    // A stored 4294967297 (2^32 + 1) reads as 1, and -1 stays -1.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(row.int64At(index))));
}

// NULL reads as "". The string keeps its storage when the text fits.
void assignText(std::string& field, const ns::SqliteStatement& row, int index) {
    field.assign(row.textViewAt(index).value_or(std::string_view()));
}

// With `withNewAndSource` false, book_isNew and bookSource keep whatever the record already held.
void fillShelfFields(const ShelfColumns& at,
                     const ns::SqliteStatement& row,
                     BookModel& book,
                     bool withNewAndSource) {
    book.bookPK = int32At(row, at.bookPK);
    assignText(book.bookName, row, at.bookName);
    assignText(book.BookAuthor, row, at.BookAuthor);
    assignText(book.bookStatus, row, at.bookStatus);
    assignText(book.bookSummary, row, at.bookSummary);
    assignText(book.bookCoverLocalPath, row, at.bookCoverLocalPath);
    assignText(book.bookDownloadLocalPath, row, at.bookDownloadLocalPath);
    assignText(book.bookDownloadWebPath, row, at.bookDownloadWebPath);
    book.bookDownloadStatus = int32At(row, at.bookDownloadStatus);
    book.bookDownloadProgress = static_cast<float>(row.realAt(at.bookDownloadProgress));
    book.bookSubCount = int32At(row, at.bookSubCount);
    book.bookSort = int32At(row, at.bookSort);
    if (withNewAndSource) {
        book.book_isNew = int32At(row, at.book_isNew);
        book.bookSource = int32At(row, at.bookSource);
    }
    book.bookUpdateTime = static_cast<float>(row.realAt(at.bookUpdateTime));
    assignText(book.souGouBookID, row, at.SouGouBookID);
    assignText(book.souGouBookMD, row, at.SouGouBookMD);
}

// A record of an earlier listing made as new, its shelf texts keeping their storage for the
// texts about to be assigned: every other field goes back to its default.
void renew(BookModel& book) {
    // The texts are moved out before the reset and back after it, so their buffers survive for the
    // assignText calls that follow.
    std::string texts[] = {std::move(book.bookName),
                           std::move(book.BookAuthor),
                           std::move(book.bookStatus),
                           std::move(book.bookSummary),
                           std::move(book.bookCoverLocalPath),
                           std::move(book.bookDownloadLocalPath),
                           std::move(book.bookDownloadWebPath),
                           std::move(book.souGouBookID),
                           std::move(book.souGouBookMD)};
    book = BookModel();
    book.bookName = std::move(texts[0]);
    book.BookAuthor = std::move(texts[1]);
    book.bookStatus = std::move(texts[2]);
    book.bookSummary = std::move(texts[3]);
    book.bookCoverLocalPath = std::move(texts[4]);
    book.bookDownloadLocalPath = std::move(texts[5]);
    book.bookDownloadWebPath = std::move(texts[6]);
    book.souGouBookID = std::move(texts[7]);
    book.souGouBookMD = std::move(texts[8]);
}

// The records of the last shelf listing, kept for the next one.
struct KeptListing {
    // Guards `records`, which each shelf listing swaps out and replaces.
    ns::Mutex mutex;
    std::vector<std::shared_ptr<BookModel>> records GUARDED_BY(mutex);
};

KeptListing& keptListing() {
    static KeptListing kept;
    return kept;
}

// Up to the size of any book database: SQLite maps no more than the file.
constexpr const char* kMapTheFile = "PRAGMA mmap_size = 268435456";

}  // namespace

// Resolves the columns on every call; shelfRecordsOf resolves them once per statement instead.
void fillShelfRecord(const ns::SqliteStatement& row, BookModel& book, bool withNewAndSource) {
    fillShelfFields(ShelfColumns(row), row, book, withNewAndSource);
}

// Nothing only when the database cannot be opened; an empty list when the statement does not
// prepare.
std::optional<std::vector<std::shared_ptr<BookModel>>> shelfRecordsOf(std::string_view sql) {
    auto db = openDatabase();
    if (!db) {
        return std::nullopt;
    }
    // Without the mapping (an address space too small) the pages are read as usual.
    db->exec(kMapTheFile);
    std::vector<std::shared_ptr<BookModel>> records;
    auto query = db->prepare(sql);
    if (!query) {
        return records;
    }
    std::vector<std::shared_ptr<BookModel>> earlier;
    {
        ns::MutexLock guard(keptListing().mutex);
        // Taking the whole kept list under the lock means two listings running at once never reuse
        // the same record: the later one finds the list empty and allocates.
        earlier.swap(keptListing().records);
    }
    // Only this function hands the kept records out, so one held by nothing else stays unshared.
    auto next = earlier.begin();
    // Walks `earlier` once; records whose use_count is above 1 are still held by a caller and are
    // skipped. If the previous listing gave 3 records and the caller dropped them all, a 4-row
    // listing reuses 3 and allocates 1.
    const auto unshared = [&]() -> std::shared_ptr<BookModel> {
        for (; next != earlier.end(); ++next) {
            if (next->use_count() == 1) {
                // What the last other holder did with the record comes before its filling again.
                std::atomic_thread_fence(std::memory_order_acquire);
                return std::move(*next++);
            }
        }
        return nullptr;
    };
    std::optional<ShelfColumns> columns;
    records.reserve(earlier.size());
    while (query->step() == ns::SqliteStatement::Step::Row) {
        // Looked up on the first row, so a statement with no rows does no lookup.
        if (!columns) {
            columns.emplace(*query);
        }
        std::shared_ptr<BookModel> record = unshared();
        if (record) {
            renew(*record);
        } else {
            record = std::make_shared<BookModel>();
        }
        fillShelfFields(*columns, *query, *record, true);
        records.push_back(std::move(record));
    }
    {
        ns::MutexLock guard(keptListing().mutex);
        // The kept copy shares the records, so while a caller holds the returned list each
        // use_count is at least 2 and the next listing will not reuse them.
        keptListing().records = records;
    }
    return records;
}

// Reads each column by name; a NULL text becomes "".
void fillPositionRecord(const ns::SqliteStatement& row, BookModel& book) {
    book.RScheduleID = row.int32("RScheduleID");
    book.rScheduleChapter = row.int32("rScheduleChapter");
    book.rScheduleChapterName = row.text("rScheduleChapterName").value_or("");
    book.rSchedulePercentage = row.text("rSchedulePercentage").value_or("");
    book.rScheduleWordNumber = row.int32("rScheduleWordNumber");
    book.rScheduleStoring = row.int32("rScheduleStoring");
    book.rSendTime = row.text("rSendTime").value_or("");
}

void fillBookmarkRecord(const ns::SqliteStatement& row, BookModel& book) {
    book.bookMarksID = row.int32("BookMarksID");
    book.markChapter = row.int32("markChapter");
    book.markChapterName = row.text("markChapterName").value_or("");
    book.markPercentage = row.text("markPercentage").value_or("");
    book.markWordNumber = row.int32("markWordNumber");
    book.rScheduleStoring = row.int32("markStoring");
    book.markContentString = row.text("markContentStr").value_or("");
}

}  // namespace datacontroller

using datacontroller::openDatabase;

// An empty string when the template cannot be placed.
std::string DataController::getDBPath() {
    const std::string path = ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite");
    return datacontroller::copyTemplateIfMissing(path) ? path : std::string();
}

// The table name is bound as a parameter; any failure to open, prepare, bind or step answers
// false.
bool DataController::isTableOK(const std::string& tableName) {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    auto query =
        db->prepare("select count(*) as 'count' from sqlite_master where type ='table' and name = ?");
    if (!query || !query->bindAll({tableName}) || query->step() != ns::SqliteStatement::Step::Row) {
        return false;
    }
    return query->int64("count") != 0;
}

// IF NOT EXISTS lets repeated calls succeed without changing an existing table.
bool DataController::createSorting() {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    return db->execute(
        "CREATE TABLE IF NOT EXISTS SortBook (SortID integer PRIMARY KEY AUTOINCREMENT, SortBookPK integer "
        "NOT "
        "NULL, closeTime date NOT NULL);");
}

bool DataController::createBrowseTable() {
    auto db = openDatabase();
    if (!db) {
        return false;
    }
    return db->execute(
        "CREATE TABLE IF NOT EXISTS BrowseBook (BrowseID integer PRIMARY KEY AUTOINCREMENT, BrowseBookName "
        "TEXT "
        "NOT NULL, BrowseBookAuthor TEXT NOT NULL, BrowseBookID TEXT NOT NULL, BrowseBookMD TEXT NOT NULL, "
        "BrowseBookSource integer NOT NULL, BrowseBookWebPath TEXT NOT NULL, BrowseBookOpenTime date NOT "
        "NULL);");
}

// Compared in ASCII lower case; true ("needs adding") when table_info cannot be prepared, false
// when the database cannot be opened or the column exists.
bool DataController::isNeddAddField(const std::string& columnName) {
    auto db = openDatabase();
    if (!db) {
        DebugLog("getDateFromFav 失败 Could not open db.");
        return false;
    }
    const std::string wanted = datacontroller::lowered(columnName);
    auto columns = db->prepare(ns::format("pragma table_info('%@')", "books"));
    if (!columns) {
        return true;
    }
    while (columns->step() == ns::SqliteStatement::Step::Row) {
        if (datacontroller::lowered(columns->text("name").value_or("")) == wanted) {
            return false;
        }
    }
    return true;
}

// Each source-id column is checked and added on its own: a file that got only one of them (the
// two statements are separate transactions) is repaired instead of failing every later shelf insert.
bool DataController::addSouGouBookNeedField() {
    auto db = openDatabase();
    if (!db) {
        DebugLog("getDateFromFav 失败 Could not open db.");
        return false;
    }
    // True only when at least one column was added: false when both exist or when an ALTER fails.
    // Each isNeddAddField call opens its own connection while `db` is held.
    bool added = false;
    for (const char* column : {"SouGouBookID", "SouGouBookMD"}) {
        if (!isNeddAddField(column)) {
            continue;
        }
        if (!db->execute(ns::format("ALTER TABLE %@ ADD %@ text ", "books", column))) {
            return false;
        }
        added = true;
    }
    return added;
}

namespace datacontroller {

// A missing DownLoadInfo blob or one that fails to unarchive under the key leaves DownLoadInfoDic
// an empty value.
void fillTaskRecord(const ns::SqliteStatement& row, BookModel& book) {
    book.bookPK = row.int32("DownLoadBookPk");
    book.DownLoadTaskId = row.int32("DownLoadBooKListID");
    book.bookName = row.text("DownLoadBookName").value_or("");
    book.BookAuthor = row.text("DownLoadBookAuthor").value_or("");
    book.bookDownloadLocalPath = row.text("DownLoadLoadLocalPath").value_or("");
    book.downLoadType = row.int32("DownLoadType");
    book.downLoadStatus = row.int32("DownLoadStatus");
    const auto archive = row.blob("DownLoadInfo");
    book.DownLoadInfoDic =
        archive ? ns::unarchiveObject(*archive, DataController::kDownLoadInfoArchiveKey).value_or(ns::Value())
                : ns::Value();
}

}  // namespace datacontroller
