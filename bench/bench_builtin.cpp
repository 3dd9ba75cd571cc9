// A built-in book of 1,000 chapters (about 3,000 characters each): the archive extracted alone,
// and the shelf's whole first opening step (extraction, catalogue read, index moved, counts written,
// every chapter renumbered into UnzippedTxt and marked excluded from backup).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../tests/support/BuiltInBooks.h"
#include "BenchHome.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ZipArchive.h"
#include "shelf/DLViewController.h"

namespace {

constexpr int kChapters = 1000;
const std::string kName = "千章内置书";

// Appends one numbered line until the text reaches at least 9,000 bytes; for k = 0 each line is 59
// UTF-8 bytes, so the loop stops after 153 lines at 9,027 bytes (about 3,000 characters).
std::string chapterText(int k) {
    std::string text;
    while (text.size() < 9000) {
        text += "第" + std::to_string(k + 1) + "章的正文，一句接着一句，写满这一章。\n";
    }
    return text;
}

// Builds the home and shelves the book on the first call only; later calls, from the second
// benchmark, return the same book, so its folder and database are not wiped between benchmarks.
std::shared_ptr<BookModel> setUp() {
    static std::shared_ptr<BookModel> book;
    if (book) {
        return book;
    }
    freshShelfHome("moye-bench-builtin");
    book = builtin_support::shelve(kName, builtin_support::numberedBook(kChapters, chapterText));
    return book;
}

std::string bookFolder(const BookModel& book) {
    return Common::saveBookPath(book.bookDownloadLocalPath);
}

void BM_ExtractBuiltInArchive(benchmark::State& state) {
    const auto book = setUp();
    // Emptied before each timed run, so every extraction writes all entries afresh rather than
    // finding them already there.
    const std::string target = ns::temporaryDirectory() + "/extract";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target);
        state.ResumeTiming();
        auto archive = ns::ZipArchive::open(bookFolder(*book) + "/" + kName + ".zip");
        const ns::ZipArchive::Extraction result = archive->extractAll(target);
        // The archive holds one entry beyond the 1,000 chapters, so anything other than 1,001
        // written files counts as a failed run.
        if (!result.ok || result.written.size() != kChapters + 1) {
            state.SkipWithError("the archive did not extract whole");
            break;
        }
    }
    state.SetLabel("1,000 chapters of about 9 KB, extracted with every entry checked");
}
BENCHMARK(BM_ExtractBuiltInArchive)->Unit(benchmark::kMillisecond);

void BM_UnpackAndRenumberBuiltInBook(benchmark::State& state) {
    const auto book = setUp();
    auto shelf = std::make_shared<DLViewController>();
    // The unpacked folder is removed before every run, so each timed unpack repeats the whole
    // first opening.
    const std::string unpacked = *ShelfBuiltInBooks::unzippedFolder(kName);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(unpacked);
        state.ResumeTiming();
        shelf->builtInBooks().unpack(book);
        state.PauseTiming();
        // Chapters are renumbered from zero, so 999.txt is the last of the 1,000; the check runs
        // with the timer paused.
        if (!std::filesystem::exists(unpacked + "/999.txt")) {
            state.SkipWithError("the book was not laid out");
            break;
        }
        state.ResumeTiming();
    }
    state.SetLabel("1,000 chapters: extract, read the catalogue, move and renumber, mark for backup");
}
BENCHMARK(BM_UnpackAndRenumberBuiltInBook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
