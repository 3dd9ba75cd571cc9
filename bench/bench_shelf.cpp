// The bookshelf with 1,000 books: from the shelf appearing (the list read, the collection view
// reloaded, laid out and its first frame drawn at scale 2) in grid and list form, and one screen of
// scrolling drawn frame by frame; a tap on a downloaded book until the reading screen is presented.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../tests/support/TextSample.h"
#include "BenchHome.h"
#include "core/BookModel.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Display.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "reader/ReaderScenes.h"
#include "reader/screen/LookChapterViewController.h"
#include "reader/screen/ScreenScenes.h"
#include "shelf/DLViewController.h"
#include "sources/download/BookFolder.h"

namespace {

constexpr int kBooks = 1000;
constexpr const char* kOpenedBook = "开卷之书";

void setUp() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    freshShelfHome("moye-bench-shelf");
    for (int i = 0; i < kBooks; ++i) {
        BookModel book;
        book.bookName = "书架之书" + std::to_string(i);
        book.BookAuthor = "作者" + std::to_string(i % 37);
        book.bookSource = 3 + i % 4;
        book.bookDownloadLocalPath = "BooksDownloads/book" + std::to_string(i);
        book.bookDownloadWebPath = "http://book.test/" + std::to_string(i);
        book.bookDownloadStatus = i % 3 == 0 ? 0 : 20;
        book.bookSubCount = 20;
        book.bookUpdateTime = static_cast<float>(1.45e9 + i);
        DataController::addDL(book);
    }
    // The book the tap opens: three chapters of 20,000 units in its folder, the latest update, so
    // that it is the first cell in the order by update time.
    const std::string relative = BookFolder::relativePath("bench-opened");
    BookFolder folder(Common::saveBookPath(relative));
    folder.ensureExists();
    std::string index;
    textsample::Generator generator(7);
    for (int i = 0; i < 3; ++i) {
        const std::string title = "第" + std::to_string(i + 1) + "章";
        index += BookFolder::indexRecord(title, i);
        ns::Value chapter = ns::Value::dictionary();
        chapter.set("content", ns::Value(ns::replaceAll(ns::fromUtf16(generator.text(20000)), "\n", "<br>")));
        ns::writeFileAtomically(folder.chapterPath(i), ns::toJson(chapter));
    }
    folder.writeIndex(index);
    BookModel opened;
    opened.bookName = kOpenedBook;
    opened.BookAuthor = "作者";
    opened.bookSource = 4;
    opened.bookDownloadLocalPath = relative;
    opened.bookDownloadWebPath = "http://book.test/opened";
    opened.bookDownloadStatus = 3;
    opened.bookSubCount = 3;
    opened.bookUpdateTime = 1.46e9f;
    DataController::addDL(opened);
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    defaults.setBool("DLViewneedHelp", false);
    defaults.setBool("needTxtHelp", false);
    registerReaderScenes(mainStoryboard());
    registerScreenScenes(mainStoryboard());
}

struct ShelfScene {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<DLViewController> shelf = std::make_shared<DLViewController>();

    explicit ShelfScene(int form) {
        ns::UserDefaults::standard().setInteger("DLBOOK_TYPE", form);
        window->makeKeyAndVisible();
    }
    void appear() {
        window->setRootViewController(std::make_shared<ui::NavigationController>(shelf));
        ui::Display::commit();
    }
    ~ShelfScene() {
        window->setRootViewController(nullptr);
        window->setHidden(true);
        ns::RunLoop::main().runUntilIdle();
    }
};

void appearingToFirstFrame(benchmark::State& state, int form) {
    setUp();
    for (auto _ : state) {
        state.PauseTiming();
        {
            ShelfScene scene(form);
            state.ResumeTiming();
            scene.appear();
            auto image = ui::Renderer::renderScreen(2);
            benchmark::DoNotOptimize(image);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_ShelfGridAppearingToFirstFrame(benchmark::State& state) {
    appearingToFirstFrame(state, 0);
    state.SetLabel("1,000 books, grid: list read, reload, layout, frame at 2x (target 30 ms)");
}
BENCHMARK(BM_ShelfGridAppearingToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ShelfListAppearingToFirstFrame(benchmark::State& state) {
    appearingToFirstFrame(state, 1);
    state.SetLabel("1,000 books, list: as above (target 30 ms)");
}
BENCHMARK(BM_ShelfListAppearingToFirstFrame)->Unit(benchmark::kMillisecond);

// One frame per step of a screen's height scrolled in 30 steps; the time is per frame.
void scrolling(benchmark::State& state, int form) {
    setUp();
    ShelfScene scene(form);
    scene.appear();
    ui::CollectionView& collection = scene.shelf->collectionView();
    const double step = collection.bounds().height() / 30;
    double offset = 0;
    const double end = collection.contentSize().height - collection.bounds().height();
    for (auto _ : state) {
        offset += step;
        if (offset > end) {
            offset = 0;
        }
        collection.setContentOffset({0, offset});
        ui::Display::commit();
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
}

void BM_ShelfGridScrollFrame(benchmark::State& state) {
    scrolling(state, 0);
    state.SetLabel("grid, one frame of scrolling at 2x (target 8 ms)");
}
BENCHMARK(BM_ShelfGridScrollFrame)->Unit(benchmark::kMillisecond);

void BM_ShelfListScrollFrame(benchmark::State& state) {
    scrolling(state, 1);
    state.SetLabel("list, one frame of scrolling at 2x (target 8 ms)");
}
BENCHMARK(BM_ShelfListScrollFrame)->Unit(benchmark::kMillisecond);

// A tap on the first cell (a downloaded book) until the reading screen is presented, in grid form.
// The tap waits 0.1 s before the flight and the flight lasts 0.7 s; both run on a virtual clock, so
// the time is the work: the reading screen made and its book opened, its first page drawn into the
// flying cover, the flight's frames and the presentation.
void BM_ShelfTapToReaderPresented(benchmark::State& state) {
    setUp();
    ns::UserDefaults::standard().setInteger("DLBook_SORT", 1);
    ns::VirtualClock::install();
    ns::RunLoop& loop = ns::RunLoop::main();
    for (auto _ : state) {
        state.PauseTiming();
        bool presented = false;
        {
            ShelfScene scene(0);
            scene.appear();
            DLViewController& shelf = *scene.shelf;
            // Past the repeat guard of the previous tap.
            loop.runFor(ShelfCoverFlight::kRepeatGuard + 0.1);
            ui::CollectionView& collection = shelf.collectionView();
            const ui::IndexPath first{0, 0};
            if (shelf.booksList.empty() || shelf.booksList.front()->bookName != kOpenedBook) {
                state.SkipWithError("the opened book is not the first cell");
                break;
            }
            state.ResumeTiming();
            shelf.didSelectItem(collection, first);
            presented = loop.runUntil([&shelf] { return shelf.presentedViewController() != nullptr; }, 10);
            state.PauseTiming();
            // The screen read its book: a chapter of 20,000 units fills many pages.
            presented =
                presented && shelf.coverFlight().reader() && shelf.coverFlight().reader()->totalPages() > 1;
            shelf.comeBackDlViewController(kOpenedBook, "作者", "", 4);
            loop.runFor(1.5);
        }
        state.ResumeTiming();
        if (!presented) {
            state.SkipWithError("the reading screen was not presented with its book");
            break;
        }
    }
    loop.discardPendingWork();
    ns::VirtualClock::uninstall();
    ns::UserDefaults::standard().setInteger("DLBook_SORT", 0);
    state.SetLabel("1,000 books, grid: tap to reading screen presented, delays on a virtual clock");
}
BENCHMARK(BM_ShelfTapToReaderPresented)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
