#include "core/DataController.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "core/DataControllerSupport.h"
#include "core/DebugLog.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Paths.h"

namespace datacontroller {

namespace {

// Serialises the first-use copy between threads of this process: the engines may reach the database
// from the global queue while the main thread launches.
std::mutex& copyMutex() {
    static std::mutex mutex;
    return mutex;
}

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

bool fileExists(const std::string& path) {
    // Follows links, as the platform's file check does: a dangling link is no database.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool copyTemplateIfMissing(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> lock(copyMutex());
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

    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        path + ".copy-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail(std::string("cannot create ") + temporary + ": " + std::strerror(errno));
    }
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

std::unique_ptr<ns::SqliteDatabase> openDatabase() {
    return ns::SqliteDatabase::open(DataController::getDBPath());
}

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

std::string localTimeText(const char* pattern) {
    const std::time_t seconds = static_cast<std::time_t>(std::floor(ns::Clock::wall()));
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, n);
}

void fillShelfRecord(const ns::SqliteStatement& row, BookModel& book, bool withNewAndSource) {
    book.bookPK = row.int32("bookPK");
    book.bookName = row.text("bookName").value_or("");
    book.BookAuthor = row.text("BookAuthor").value_or("");
    book.bookStatus = row.text("bookStatus").value_or("");
    book.bookSummary = row.text("bookSummary").value_or("");
    book.bookCoverLocalPath = row.text("bookCoverLocalPath").value_or("");
    book.bookDownloadLocalPath = row.text("bookDownloadLocalPath").value_or("");
    book.bookDownloadWebPath = row.text("bookDownloadWebPath").value_or("");
    book.bookDownloadStatus = row.int32("bookDownloadStatus");
    book.bookDownloadProgress = static_cast<float>(row.real("bookDownloadProgress"));
    book.bookSubCount = row.int32("bookSubCount");
    book.bookSort = row.int32("bookSort");
    if (withNewAndSource) {
        book.book_isNew = row.int32("book_isNew");
        book.bookSource = row.int32("bookSource");
    }
    book.bookUpdateTime = static_cast<float>(row.real("bookUpdateTime"));
    book.souGouBookID = row.text("SouGouBookID").value_or("");
    book.souGouBookMD = row.text("SouGouBookMD").value_or("");
}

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

std::string DataController::getDBPath() {
    const std::string path = ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite");
    return datacontroller::copyTemplateIfMissing(path) ? path : std::string();
}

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
