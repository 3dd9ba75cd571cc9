#pragma once

// Shelf books of the stand-in services for the download tests: catalogues fetched as the
// application fetches them, shelf rows and book folders, tasks queued the way callers queue them,
// and the checks every book folder must pass.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SampleLibrary.h"
#include "core/BookModel.h"
#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"
#include "support/RunLoopWait.h"

namespace download_support {

// A book's catalogue at its source: the first service's detail answer (its "data"."group"), or the
// chapter entries of the other four.
struct Catalogue {
    int source = 0;
    ns::Value detail;
    std::vector<std::shared_ptr<ChapterEntry>> entries;

    std::size_t count() const;
    // The first `limit` chapters only, as a catalogue that has not grown yet.
    Catalogue first(std::size_t limit) const;
};

// GETs the book's catalogue address (routed to the stand-in) and reads it as the source's answer.
std::optional<Catalogue> fetchCatalogue(const services::SampleBook& book);

// The launch's database steps: template copy, tables, upgrade.
void prepareDatabase();

// Puts the book on the shelf as a screen does: its folder (with an empty index) and its row. The
// row's record comes back with its bookPK.
std::shared_ptr<BookModel> shelve(const services::SampleBook& book);

// A task for the shelf row: a whole download (type 0) or an update (type 1) of `catalogue`.
std::shared_ptr<BookModel> makeTask(const BookModel& row,
                                    const Catalogue& catalogue,
                                    std::int64_t downLoadType);

// The callers' queue discipline: key, append, and start the engine only when the queue was empty.
void enqueue(const std::shared_ptr<BookModel>& task);

// No task queued, and the engine has let the screen lock again.
bool engineIdle();

// The book's whole catalogue downloaded into the shelf row's folder by the engine, and the row
// marked as read up to date; false when the catalogue did not come or the engine did not finish.
bool downloadWhole(const BookModel& row, const services::SampleBook& book);

using testsupport::runUntil;

// What a book folder holds against its shelf row.
struct FolderReport {
    bool indexReadable = false;
    std::size_t records = 0;
    // Record k names "k.txt" for every k.
    bool recordsInOrder = true;
    std::int64_t storedCount = 0;
    // Chapters among the first `records` whose file holds the chapter text.
    std::size_t goodChapters = 0;
    // Chapter files that exist but do not read.
    std::size_t badFiles = 0;
};
FolderReport inspect(const BookModel& row);

}  // namespace download_support
