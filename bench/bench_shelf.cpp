// The bookshelf with 1,000 books: from the shelf appearing (the list read, the collection view
// reloaded, laid out and its first frame drawn at scale 2) in grid and list form, and one screen of
// scrolling drawn frame by frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchHome.h"
#include "core/BookModel.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Display.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "shelf/DLViewController.h"

namespace {

constexpr int kBooks = 1000;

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

}  // namespace

BENCHMARK_MAIN();
