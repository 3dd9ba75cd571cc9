// Book database speeds: listing a 1,000-book shelf (the shelf screen does it at every appearance;
// target 10 ms) and adding bookmarks one operation each (one connection and one transaction per
// call, as every DataController operation works).
#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        auto shelf = DataController::getDataFromDL();
        if (!shelf || shelf->size() != 1000) {
            state.SkipWithError("the shelf did not list 1000 books");
            break;
        }
        benchmark::DoNotOptimize(shelf);
    }
}
BENCHMARK(BM_GetDataFromDL_1000Books)->Unit(benchmark::kMillisecond);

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
