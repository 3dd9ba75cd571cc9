#pragma once

// Shared pieces of DataController's implementation files: the per-operation connection, local time
// stamps and the mapping of rows to records.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/BookModel.h"
#include "platform/foundation/Sqlite.h"

namespace datacontroller {

// Hands a connection back when its operation is done (see openDatabase).
struct ConnectionReturn {
    // The path the connection was opened with (empty: a private temporary database).
    std::string path;
    void operator()(ns::SqliteDatabase* db) const;
};
using Connection = std::unique_ptr<ns::SqliteDatabase, ConnectionReturn>;

// A connection to the book database for one operation (a private temporary database when the
// template could not be copied); nullptr when SQLite cannot open it.
//
// Each thread keeps the connection of its last operation and hands it to the next one on the same
// file instead of opening the file and reading its schema again: what the operation sees is the
// same, as a connection between operations holds no lock and no transaction. A connection comes
// back for reuse only with no transaction open (one left open is closed, which rolls it back, as
// before); it is not reused for another path, for a file moved, replaced or deleted since it was
// opened (the open connection keeps its file's inode, so a new file never has the same one), or in
// a forked child. A private temporary database is never reused.
Connection openDatabase();

// Whether a file is at `path`, following symbolic links.
bool fileExists(const std::string& path);

// Copies the bundle's template to `path` unless something is already there. The copy is made under
// a temporary name and linked into place, so no other connection ever sees a half-written file and
// an existing database is never replaced. True when the file exists afterwards.
bool copyTemplateIfMissing(const std::string& path, std::string* error = nullptr);

// Why the file at `path` is no book database, in words for the user ("it is empty", "it is not a
// SQLite database", "it is damaged", "it holds no book table"); nothing when it is one, when no file
// is there, or when it only cannot be read just now (locked, no permission).
std::optional<std::string> unusableDatabaseReason(const std::string& path);

// ASCII lower case, for column names.
std::string lowered(std::string_view text);

// The current local time (the program's clock) in a strftime pattern.
std::string localTimeText(const char* pattern);

using RowFill = std::function<void(const ns::SqliteStatement& row, BookModel& record)>;

// One new record per row of the query, in the query's order: nullopt when the database cannot be
// opened, an empty list when the statement cannot run (no such table).
std::optional<std::vector<std::shared_ptr<BookModel>>> recordsOf(std::string_view sql,
                                                                 const std::vector<ns::SqliteArg>& args,
                                                                 const RowFill& fill);
// One record filled from every row of the query in turn, so the last row wins: zero values when no
// row matches, nullptr when the database cannot be opened.
std::shared_ptr<BookModel> lastRecordOf(std::string_view sql,
                                        const std::vector<ns::SqliteArg>& args,
                                        const RowFill& fill);

// The shelf's listing of `sql` (a statement without parameters over `books`): the records
// recordsOf(sql, {}, fillShelfRecord with new and source) gives, made with less work. The shelf lists
// its whole table at every appearance, so the pages are read in place through a mapping of the file
// (a new connection's page cache would be filled anew each time), the columns are looked up once,
// and a record of the previous listing that nobody holds any more is filled again instead of being
// freed and made anew.
std::optional<std::vector<std::shared_ptr<BookModel>>> shelfRecordsOf(std::string_view sql);

// Integer columns are read as 32-bit values, as the records have always been filled.
void fillShelfRecord(const ns::SqliteStatement& row, BookModel& book, bool withNewAndSource);
void fillPositionRecord(const ns::SqliteStatement& row, BookModel& book);
void fillBookmarkRecord(const ns::SqliteStatement& row, BookModel& book);
void fillTaskRecord(const ns::SqliteStatement& row, BookModel& book);

}  // namespace datacontroller
