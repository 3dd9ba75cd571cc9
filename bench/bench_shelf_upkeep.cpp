// The shelf's upkeep: pull-to-refresh over 200 shelf books against the stand-in services (sources 3
// to 6, every catalogue unchanged, so the check ends in "暂无更新哦"), the catalogues asked for one at
// a time on the main operation queue as the shelf asks for them; and the multiple delete of 100
// selected books with their rows and folders (the shelf list read again after each book, as the
// shelf does).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "StandInServices.h"
#include "app/AppDelegate.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/net/HostTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Display.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shelf/DLViewController.h"
#include "sources/download/BookFolder.h"

namespace fs = std::filesystem;

namespace {

// Shelf rows made once for the refresh benchmark; the same count times the iterations gives the
// requests_per_s counter.
constexpr int kCheckedBooks = 200;
// Rows with folders made again before each timed delete, so every iteration deletes this many.
constexpr int kDeletedBooks = 100;

// One set-up shared by both benchmarks through readyBench; when the services fail to start, ready
// stays false and window, delegate and shelf stay null.
struct Bench {
    fs::path home;
    std::unique_ptr<services::StandInServices> services;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DLViewController> shelf;
    bool ready = false;

    Bench() {
        // The process id keeps the home apart from other runs; MOYE_HOME is set before the
        // defaults are reset and the tables are created, so those steps use this directory.
        home = fs::temp_directory_path() / ("moye-bench-shelf-upkeep-" + std::to_string(::getpid()));
        fs::create_directories(home);
        setenv("MOYE_HOME", home.c_str(), 1);
        ns::UserDefaults::resetStandardForTesting();
        services = std::make_unique<services::StandInServices>();
        // On failure the constructor stops here with ready false, and readyBench then marks every
        // benchmark skipped.
        if (!services->start()) {
            return;
        }
        services->requests().setLimit(100);
        // The client reaches every outside host at its stand-in.
        std::map<std::string, std::string> routes;
        // One route per role in kAllRoles, keyed by that role's host name.
        for (services::ServiceRole role : services::kAllRoles) {
            routes[std::string(services::hostName(role))] = services->address(role);
        }
        net::HostTable::shared().setRoutes(routes);
        // The tables are prepared before the DLViewController is created below.
        Common::copyFavFils();
        DataController::createSorting();
        DataController::createBrowseTable();
        DataController::addSouGouBookNeedField();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        // The application's state (the download queue) for the shelf's checks.
        delegate = std::make_shared<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        shelf = std::make_shared<DLViewController>();
        window->setRootViewController(std::make_shared<ui::NavigationController>(shelf));
        ui::Display::commit();
        ready = true;
    }

    // Teardown order: the view tree is released and the window hidden, the main loop drained, and
    // only then is the delegate cleared and the services stopped; errors from removing the home
    // are ignored.
    ~Bench() {
        if (window) {
            window->setRootViewController(nullptr);
            window->setHidden(true);
        }
        ns::RunLoop::main().runUntilIdle();
        ui::Application::shared().setDelegate(nullptr);
        if (services) {
            services->stop();
        }
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // value_or gives an empty list when nothing can be read, so the loop then deletes nothing;
    // each row is deleted by its bookPK.
    void clearShelf() {
        for (const auto& book : DataController::getDataFromDL().value_or(DataController::BookList{})) {
            DataController::delDL(book->bookPK);
        }
    }

    // `count` rows of the stand-in's books of sources 3 to 6, each stored with its whole catalogue.
    void shelveUnchanged(int count) {
        // Candidates are the books of sources 3 to 6 with fewer than 1000 chapters each.
        std::vector<const services::SampleBook*> books;
        for (int source : {3, 4, 5, 6}) {
            for (const auto* book : services->library().booksOfSource(source)) {
                if (services->library().chapterCount(*book) < 1000) {
                    books.push_back(book);
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            // Rows cycle through the candidates: with 150 candidates, row 150 reuses the first
            // book, and its name still differs because i is appended.
            const services::SampleBook& sample = *books[static_cast<std::size_t>(i) % books.size()];
            BookModel row;
            row.bookName = sample.title + std::to_string(i);
            row.BookAuthor = sample.author;
            row.bookSource = sample.source;
            row.bookDownloadWebPath = services->library().catalogueAddress(sample);
            row.bookDownloadLocalPath = "BooksDownloads/upkeep" + std::to_string(i);
            row.souGouBookID = sample.id;
            // Falls back to the id when there is no second id.
            row.souGouBookMD = sample.secondId.empty() ? sample.id : sample.secondId;
            row.bookDownloadStatus = services->library().chapterCount(sample);
            row.bookSubCount = row.bookDownloadStatus;
            DataController::addDL(row);
        }
    }

    // `count` rows with folders, as putting books on the shelf makes them.
    void shelveWithFolders(int count) {
        // Static, so it keeps counting across calls: each folder gets its own stamp, and a second
        // call with 100 rows starts at now + 101.
        static double stamp = ns::Date::now();
        for (int i = 0; i < count; ++i) {
            stamp += 1;
            // When no folder is made, the row's local path is left empty.
            const auto shelved = BookFolder::create("删除之书", stamp, nullptr);
            BookModel row;
            row.bookName = "删除之书" + std::to_string(i);
            row.BookAuthor = "作者";
            // Sources cycle 3, 4, 5, 6; for example i = 5 gives 4.
            row.bookSource = 3 + i % 4;
            row.bookDownloadWebPath = "http://book.test/" + std::to_string(i);
            row.bookDownloadLocalPath = shelved ? shelved->relativePath : "";
            row.bookDownloadStatus = 20;
            row.bookSubCount = 20;
            DataController::addDL(row);
        }
    }

    // The shelf reads its list again.
    void reload() {
        // The main loop is drained after the post, so the shelf has read its list again before
        // this returns.
        ns::NotificationCenter::defaultCenter().post("DLBook_SORT_CHANGE");
        ns::RunLoop::main().runUntilIdle();
    }
};

// The benchmarks' shared set-up, or nothing (the run marked skipped) when the services did not start.
Bench* readyBench(benchmark::State& state) {
    // Made on the first call and shared by every benchmark after it; ready is checked on each
    // call.
    static auto* instance = new Bench;
    if (!instance->ready) {
        state.SkipWithError("the stand-in services did not start");
        return nullptr;
    }
    return instance;
}

// Exact match against the whole HUD history, which the refresh loop clears before each check.
bool sawHud(const std::string& text) {
    for (const auto& record : kit::HUD::history()) {
        if (record.text == text) {
            return true;
        }
    }
    return false;
}

void BM_ShelfPullToRefresh200Books(benchmark::State& state) {
    Bench* ready = readyBench(state);
    if (!ready) {
        return;
    }
    Bench& b = *ready;
    // The shelf is filled once, outside the timed loop, so every iteration checks the same 200
    // rows.
    b.clearShelf();
    b.shelveUnchanged(kCheckedBooks);
    b.reload();
    std::size_t unchanged = 0;
    for (auto _ : state) {
        kit::HUD::clearHistory();
        b.shelf->upkeep().checkShelf();
        // Returns once the HUD shows the text or when runUntil's limit of 120 passes.
        ns::RunLoop::main().runUntil([] { return sawHud("暂无更新哦"); }, 120);
        // Checked again because runUntil can also return at its limit without the text.
        unchanged += sawHud("暂无更新哦") ? 1 : 0;
    }
    // A single iteration without the text marks the whole benchmark with an error.
    if (unchanged != static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("a check did not end in 暂无更新哦");
    }
    // One catalogue request per book per iteration: 3 iterations in 1.5 s of real time give 600 /
    // 1.5 = 400 per second.
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(kCheckedBooks) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetLabel("200 books, sources 3-6, one request at a time, all unchanged");
}
BENCHMARK(BM_ShelfPullToRefresh200Books)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShelfDelete100Selected(benchmark::State& state) {
    Bench* ready = readyBench(state);
    if (!ready) {
        return;
    }
    Bench& b = *ready;
    for (auto _ : state) {
        // Refilling, reloading, entering edit mode and selecting all are left out of the timing;
        // only deleteSelectionNow is timed.
        state.PauseTiming();
        b.clearShelf();
        b.shelveWithFolders(kDeletedBooks);
        b.reload();
        b.shelf->editMode().toggle();
        b.shelf->editMode().selectAll();
        state.ResumeTiming();
        b.shelf->editMode().deleteSelectionNow();
        state.PauseTiming();
        // Gives the follow-up work on the main loop 0.6 to finish before the list is checked,
        // still outside the timing.
        ns::RunLoop::main().runFor(0.6);
        if (!b.shelf->booksList.empty()) {
            state.SkipWithError("books were left on the shelf");
        }
        state.ResumeTiming();
    }
    state.SetLabel("100 selected books: keys, rows, bookmarks, folders");
}
BENCHMARK(BM_ShelfDelete100Selected)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
