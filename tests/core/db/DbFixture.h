/*
 * Gives each database test a fresh library database and helpers to fill it and inspect it. SetUp
 * deletes the file and its SQLite side files and installs the virtual clock, and TearDown undoes
 * both. prepare() must be called before any DataController call that needs the tables. shelfBook
 * and bookmarkRecord build the model records the tests store. countRows opens its own connection
 * on the same file, so it sees only what the operations committed.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/BookModel.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/UserDefaults.h"

// Every test starts without a database file, on the virtual clock, with the shelf ordered by
// opening; prepare() runs the launch's database steps (template copy, tables, upgrade).
class DbTest : public ::testing::Test {
protected:
    // The shelf sort key is removed so that a sort order left in the shared defaults by one test
    // cannot change the list order seen by the next.
    void SetUp() override {
        removeDatabase();
        ns::VirtualClock::install();
        ns::UserDefaults::standard().removeObjectForKey("DLBook_SORT");
    }
    void TearDown() override {
        ns::VirtualClock::uninstall();
        removeDatabase();
    }

    static std::string dbPath() {
        return ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite");
    }

    // Deletes the database with its rollback journal, write-ahead log and shared-memory files.
    // Errors are ignored, so an absent file is not a failure.
    static void removeDatabase() {
        std::error_code ignored;
        std::filesystem::remove_all(dbPath(), ignored);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            std::filesystem::remove(dbPath() + suffix, ignored);
        }
    }

    // The template copy comes first so that the table checks look at the copied file. Each table
    // is created only if it is missing, so prepare() can also run on a file that already has them.
    static void prepare() {
        Common::copyFavFils();
        if (!DataController::isTableOK("SortBook")) {
            DataController::createSorting();
        }
        if (!DataController::isTableOK("BrowseBook")) {
            DataController::createBrowseTable();
        }
        DataController::addSouGouBookNeedField();
    }

    static BookModel shelfBook(const std::string& name,
                               const std::string& author = "作者",
                               const std::string& webPath = "http://example.test/book/1",
                               std::int64_t source = 3) {
        // Every text field is derived from the name, so books with distinct names get distinct
        // ids, covers and local paths. For example, "甲" gets the cover "甲.jpg" and the local path
        // "BooksDownloads/甲".
        BookModel book;
        book.bookName = name;
        book.BookAuthor = author;
        book.bookStatus = "连载中";
        book.bookSummary = "简介";
        book.bookCoverLocalPath = name + ".jpg";
        book.bookDownloadLocalPath = "BooksDownloads/" + name;
        book.bookDownloadWebPath = webPath;
        book.bookSubCount = 100;
        book.bookUpdateTime = 1.5e9f;
        book.bookSource = source;
        book.souGouBookID = "id-" + name;
        book.souGouBookMD = "md-" + name;
        return book;
    }

    // A bookmark of the book "书" by "作者" under the address key "example.test".
    static BookModel bookmarkRecord(std::int64_t chapter,
                                    std::int64_t word,
                                    const std::string& excerpt,
                                    std::int64_t pk = 1) {
        BookModel m;
        m.bookPK = pk;
        m.bookName = "书";
        m.BookAuthor = "作者";
        m.bookDownloadFirstAddress = "example.test";
        m.markChapter = chapter;
        m.markChapterName = "第" + std::to_string(chapter) + "章";
        m.markPercentage = "12.5";
        m.markWordNumber = word;
        m.rScheduleStoring = 1;
        m.markContentString = excerpt;
        return m;
    }

    // A direct connection for looking at what the operations left in the file.
    static std::int64_t countRows(const std::string& sql) {
        // Answers -1 when the file is missing, the SQL does not prepare, or no row comes back.
        // Otherwise it answers the first column of the first row as a 64-bit integer.
        auto db = ns::SqliteDatabase::openExisting(dbPath());
        if (!db) {
            return -1;
        }
        auto query = db->prepare(sql);
        if (!query || query->step() != ns::SqliteStatement::Step::Row) {
            return -1;
        }
        return query->int64At(0);
    }
};
