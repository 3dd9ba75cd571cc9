// Book database speeds: listing a 1,000-book shelf (the shelf screen does it at every appearance;
// target 3 ms), beside the same statement run through the SQLite C API alone (both with the page
// faults of one run as the counter "faults"), and adding bookmarks one operation each (one
// connection and one transaction per call, as every DataController operation works).
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/BookModel.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace {

// A home of its own for the run, so the user's data is never touched.
struct BenchHome {
    BenchHome() {
        std::string pattern = (fs::temp_directory_path() / "moye-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
        setenv("MOYE_HOME", path.c_str(), 1);
    }
    ~BenchHome() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

void freshDatabase() {
    std::error_code ignored;
    fs::remove(ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite"), ignored);
    Common::copyFavFils();
    DataController::createSorting();
    DataController::createBrowseTable();
    DataController::addSouGouBookNeedField();
}

// Page faults of this process so far (the minor ones: memory first touched).
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The page faults per iteration since `before`, as the counter "faults".
void reportFaultsSince(benchmark::State& state, long before) {
    state.counters["faults"] = static_cast<double>(pageFaults() - before) /
                               static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

BookModel book(int i) {
    BookModel b;
    b.bookName = "书名" + std::to_string(i);
    b.BookAuthor = "作者" + std::to_string(i % 50);
    b.bookStatus = "连载中";
    b.bookSummary = std::string(300, 'x');
    b.bookCoverLocalPath = b.bookName + ".jpg";
    b.bookDownloadLocalPath = "BooksDownloads/" + b.bookName + "20160321080000";
    b.bookDownloadWebPath = "http://example.test/book/" + std::to_string(i);
    b.bookSubCount = 1200;
    b.bookUpdateTime = 1.5e9f + static_cast<float>(i) * 200;
    b.bookSource = 3 + i % 4;
    b.souGouBookID = std::to_string(100000 + i);
    b.souGouBookMD = "md" + std::to_string(i);
    return b;
}

void BM_GetDataFromDL_1000Books(benchmark::State& state) {
    BenchHome home;
    freshDatabase();
    for (int i = 0; i < 1000; ++i) {
        DataController::addDL(book(i));
    }
    const long faults = pageFaults();
    for (auto _ : state) {
        auto shelf = DataController::getDataFromDL();
        if (!shelf || shelf->size() != 1000) {
            state.SkipWithError("the shelf did not list 1000 books");
            break;
        }
        benchmark::DoNotOptimize(shelf);
    }
    reportFaultsSince(state, faults);
}
BENCHMARK(BM_GetDataFromDL_1000Books)->Unit(benchmark::kMillisecond);

// The floor under the shelf listing: the same statement on a new connection through the SQLite C
// API alone, every column the shelf reads looked at in place (nothing copied, no records made).
void BM_BareSqliteShelfStatement_1000Books(benchmark::State& state) {
    BenchHome home;
    freshDatabase();
    for (int i = 0; i < 1000; ++i) {
        DataController::addDL(book(i));
    }
    const std::string path = ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite");
    static constexpr const char* kColumns[] = {"bookPK",
                                               "bookName",
                                               "BookAuthor",
                                               "bookStatus",
                                               "bookSummary",
                                               "bookCoverLocalPath",
                                               "bookDownloadLocalPath",
                                               "bookDownloadWebPath",
                                               "bookDownloadStatus",
                                               "bookDownloadProgress",
                                               "bookSubCount",
                                               "bookSort",
                                               "book_isNew",
                                               "bookSource",
                                               "bookUpdateTime",
                                               "SouGouBookID",
                                               "SouGouBookMD"};
    const bool kept = state.range(0) == 1;
    const bool mapped = state.range(0) == 2;
    sqlite3* keptDb = nullptr;
    if (kept) {
        sqlite3_open_v2(path.c_str(), &keptDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    const long faults = pageFaults();
    for (auto _ : state) {
        sqlite3* db = keptDb;
        sqlite3_stmt* statement = nullptr;
        if ((!kept && sqlite3_open_v2(path.c_str(), &db,
                                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                      nullptr) != SQLITE_OK) ||
            (mapped &&
             sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr) != SQLITE_OK) ||
            sqlite3_prepare_v2(db,
                               "SELECT * FROM books left join SortBook on bookPK = SortBookPK order by "
                               "closeTime desc",
                               -1, &statement, nullptr) != SQLITE_OK) {
            state.SkipWithError("the statement did not run");
            if (!kept) {
                sqlite3_close_v2(db);
            }
            break;
        }
        int index[std::size(kColumns)];
        for (std::size_t c = 0; c < std::size(kColumns); ++c) {
            index[c] = -1;
            for (int k = 0; k < sqlite3_column_count(statement) && index[c] < 0; ++k) {
                if (sqlite3_stricmp(sqlite3_column_name(statement, k), kColumns[c]) == 0) {
                    index[c] = k;
                }
            }
        }
        int rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (const int k : index) {
                if (sqlite3_column_type(statement, k) == SQLITE_TEXT) {
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, k));
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, k));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_double(statement, k));
                }
            }
        }
        sqlite3_finalize(statement);
        if (!kept) {
            sqlite3_close_v2(db);
        }
        if (rows != 1000) {
            state.SkipWithError("the statement did not list 1000 books");
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close_v2(keptDb);
    reportFaultsSince(state, faults);
}
// A new connection for every run, as every DataController operation opens one (kept 0), one
// connection kept open across the runs with its page cache warm (kept 1), or a new connection for
// every run reading the file through a mapping, as the shelf listing does (kept 2).
BENCHMARK(BM_BareSqliteShelfStatement_1000Books)
    ->ArgName("kept")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

void BM_AddBookMark_1000(benchmark::State& state) {
    BenchHome home;
    for (auto _ : state) {
        state.PauseTiming();
        freshDatabase();
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            BookModel mark;
            mark.bookPK = 1;
            mark.bookName = "书";
            mark.BookAuthor = "作者";
            mark.bookDownloadFirstAddress = "example.test";
            mark.markChapter = i;
            mark.markChapterName = "第章";
            mark.markPercentage = "12.5";
            mark.markWordNumber = i * 10 + 1;
            mark.rScheduleStoring = 1;
            mark.markContentString = "书签摘录";
            if (DataController::addBookMark(mark) <= 0) {
                state.SkipWithError("a bookmark was not added");
                break;
            }
        }
    }
    // Wall time per bookmark (each waits for its commit to reach the disk), shown in seconds with an SI
    // prefix (for example "150u" = 150 µs).
    state.counters["per_bookmark"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AddBookMark_1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
