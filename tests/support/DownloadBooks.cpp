/*
 * Test helpers that drive the download engine the way the application's callers do. fetchCatalogue
 * GETs a book's catalogue address, decodes it with its source's encoding and parses the JSON. It
 * keeps the whole answer for a source with no entry maker, and the built chapter entries
 * otherwise. shelve makes a book folder and database row, and makeTask copies that row and a
 * catalogue into a queued task. downloadWhole ties these together: fetch, enqueue, wait until
 * engineIdle, then update the row's status. inspect compares the folder's index and chapter files
 * against the row afterwards.
 */
#include "DownloadBooks.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/SynchronousRequest.h"
#include "platform/net/TextEncoding.h"
#include "platform/ui/Application.h"
#include "sources/NetWork.h"
#include "sources/download/BookFolder.h"
#include "sources/download/IdleTimerHold.h"
#include "sources/requests/SourceTable.h"

namespace download_support {

namespace {

// Addresses depend on the book alone, not on the library's seed.
const services::SampleLibrary& addressBook() {
    // One default-built library is shared by every call, made on first use; function-local static
    // initialisation is thread-safe.
    static const services::SampleLibrary library;
    return library;
}

}  // namespace

// For the first service the count is the number of "data"."group" elements in the raw answer;
// other sources count their entries.
std::size_t Catalogue::count() const {
    return source == 1 ? detail["data"]["group"].count() : entries.size();
}

// The first service's detail is rebuilt rather than cut in place. The shortened "group" array is
// set into a copy of "data", which goes back into the copy, so the other keys stay. Example: with
// 10 chapters and limit 3, 3 remain; a limit of 20 leaves all 10.
Catalogue Catalogue::first(std::size_t limit) const {
    Catalogue shorter = *this;
    if (source == 1) {
        ns::Value group = ns::Value::array();
        const ns::Value& all = detail["data"]["group"];
        for (std::size_t i = 0; i < all.count() && i < limit; ++i) {
            group.append(all.elementAt(i));
        }
        ns::Value data = detail["data"];
        data.set("group", group);
        shorter.detail.set("data", data);
        return shorter;
    }
    if (shorter.entries.size() > limit) {
        shorter.entries.resize(limit);
    }
    return shorter;
}

std::optional<Catalogue> fetchCatalogue(const services::SampleBook& book) {
    const net::HttpRequest request(addressBook().catalogueAddress(book));
    const net::SynchronousResult answer = net::sendSynchronousRequest(request);
    // A transport error, no response or a non-success status all give no catalogue, the same as a
    // bad body.
    if (answer.error || !answer.response || !answer.response->isSuccess()) {
        return std::nullopt;
    }
    // A code with no table row gives no catalogue, before any decoding is tried.
    const SourceInfo* source = sourceInfo(book.source);
    if (source == nullptr) {
        return std::nullopt;
    }
    // A body that does not decode in the source's encoding (GB18030 for SouGou, per the text
    // tests) gives no catalogue.
    const std::optional<std::string> text = net::decodeText(answer.data, source->textEncoding);
    if (!text) {
        return std::nullopt;
    }
    const std::optional<ns::Value> parsed = ns::parseJson(*text);
    if (!parsed) {
        return std::nullopt;
    }
    Catalogue catalogue;
    catalogue.source = book.source;
    // This is the same choice the reader makes: no entry maker means the source's catalogue is
    // kept as dictionaries.
    if (source->makeChapterEntry == nullptr) {
        catalogue.detail = *parsed;
    } else {
        catalogue.entries = catalogueEntries(*source, *parsed);
    }
    return catalogue;
}

// Each table is created only when isTableOK reports it missing, so a second run leaves existing
// tables alone.
void prepareDatabase() {
    Common::copyFavFils();
    if (!DataController::isTableOK("SortBook")) {
        DataController::createSorting();
    }
    if (!DataController::isTableOK("BrowseBook")) {
        DataController::createBrowseTable();
    }
    DataController::addSouGouBookNeedField();
}

std::shared_ptr<BookModel> shelve(const services::SampleBook& book) {
    // Both statics are shared across every call and thread; the mutex keeps the read and update of
    // lastStamp together.
    static std::mutex stampLock;
    static double lastStamp = 0;
    double stamp = 0;
    {
        // A second a book: each folder keeps the plain name of its title and stamp.
        std::lock_guard guard(stampLock);
        // Stamps rise by at least one per book. Example: two books shelved when now is 100 get 100
        // and 101, so their folder names differ.
        stamp = std::max(ns::Date::now(), lastStamp + 1);
        lastStamp = stamp;
    }
    const auto shelved = BookFolder::create(book.title, stamp, nullptr);
    if (!shelved) {
        return nullptr;
    }
    auto row = std::make_shared<BookModel>();
    row->bookName = book.title;
    row->BookAuthor = book.author;
    row->bookStatus = "连载中";
    row->bookSource = book.source;
    row->bookDownloadLocalPath = shelved->relativePath;
    row->bookCoverLocalPath = shelved->coverFileName;
    row->bookDownloadWebPath = addressBook().catalogueAddress(book);
    row->souGouBookID = book.id;
    // With no second id, the first id is stored in both fields.
    row->souGouBookMD = book.secondId.empty() ? book.id : book.secondId;
    row->bookPK = DataController::addDL(*row);
    // A non-positive key means the row was not added.
    if (row->bookPK <= 0) {
        return nullptr;
    }
    return row;
}

std::shared_ptr<BookModel> makeTask(const BookModel& row,
                                    const Catalogue& catalogue,
                                    std::int64_t downLoadType) {
    auto task = std::make_shared<BookModel>();
    task->bookName = row.bookName;
    task->BookAuthor = row.BookAuthor;
    task->bookSource = row.bookSource;
    task->bookPK = row.bookPK;
    task->bookDownloadLocalPath = row.bookDownloadLocalPath;
    task->downLoadType = downLoadType;
    task->souGouBookID = row.souGouBookID;
    task->souGouBookMD = row.souGouBookMD;
    // Only the field matching the catalogue's form is filled: the raw detail for the first
    // service, the entries for the others.
    if (catalogue.source == 1) {
        task->DownLoadInfoDic = catalogue.detail;
    } else {
        task->arrayOfChapterDetail = catalogue.entries;
    }
    return task;
}

void enqueue(const std::shared_ptr<BookModel>& task) {
    // AddWhenAbsent is the rule the task is queued under.
    NetWork::enqueueTask(task, DownloadQueue::KeyRule::AddWhenAbsent);
}

bool engineIdle() {
    AppState* app = AppState::current();
    // With no current AppState there is no queue to wait on, so only the idle-timer holds decide.
    if (app != nullptr && !app->downloads().empty()) {
        return false;
    }
    return IdleTimerHold::holdCount() == 0;
}

bool downloadWhole(const BookModel& row, const services::SampleBook& book) {
    const std::optional<Catalogue> catalogue = fetchCatalogue(book);
    if (!catalogue) {
        return false;
    }
    enqueue(makeTask(row, *catalogue, 0));
    // runUntil waits for engineIdle with a limit of 60; a download still running at the limit
    // reports false without touching the row.
    if (!runUntil([] { return engineIdle(); }, 60)) {
        return false;
    }
    // The stored count is read back from the database and written straight into the status update;
    // the result is that update's result.
    return DataController::updateBookDownloadStatus(row.bookPK,
                                                    DataController::getBookDownloadStatus(row.bookPK), 0);
}

FolderReport inspect(const BookModel& row) {
    FolderReport report;
    const BookFolder folder = BookFolder::atRelativePath(row.bookDownloadLocalPath);
    report.storedCount = DataController::getBookDownloadStatus(row.bookPK);
    report.indexReadable = folder.readIndexText().has_value();
    const std::vector<BookIndexRecord> records = folder.readIndex();
    report.records = records.size();
    for (std::size_t k = 0; k < records.size(); ++k) {
        // Record k must name the file chapterFileName(k) gives. Any one out of place clears the
        // flag, which never turns back on.
        if (records[k].fileName != BookFolder::chapterFileName(static_cast<std::int64_t>(k))) {
            report.recordsInOrder = false;
        }
        // A chapter counts as good only when readChapter returns text for the row's source.
        if (folder.readChapter(static_cast<std::int64_t>(k), row.bookSource)) {
            ++report.goodChapters;
        }
    }
    // A directory that cannot be listed yields no names, so badFiles stays 0.
    const auto names = ns::FileManager::defaultManager().contentsOfDirectory(folder.path());
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
        // Only names of digits then ".txt" pass: for "12.txt" the first non-digit is at 2, which
        // is 6 minus 4. "index.txt" fails at 0 and is skipped.
        if (!name.ends_with(".txt") || name.find_first_not_of("0123456789") != name.size() - 4) {
            continue;
        }
        // stoll reads the leading digits, so "12.txt" gives 12. Files past the index's records are
        // checked too.
        const std::int64_t k = std::stoll(name);
        if (!folder.readChapter(k, row.bookSource)) {
            ++report.badFiles;
        }
    }
    return report;
}

}  // namespace download_support
