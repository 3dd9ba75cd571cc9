// The search results: a pull-to-refresh of "小说" (full first pages from every service) until the
// three services' first pages are listed and the visible rows are drawn at 2x, against the stand-in
// services over loopback, with the covers already in the image loader's memory cache (target 30 ms).
// Each step is reported: restart_ms (counters reset, list emptied, reload), answers_ms (the three
// requests out and their answers listed), draw_ms (layout and drawing of the screen).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "StandInServices.h"
#include "core/MainStoryboard.h"
#include "discovery/BrowseLists.h"
#include "discovery/DiscoveryScenes.h"
#include "discovery/SearchResultTableViewController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kit/ImageLoader.h"
#include "platform/net/HostTable.h"
#include "platform/ui/Display.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The stand-in services and the results screen in a window.
struct Scene {
    Scene() {
        home = fs::temp_directory_path() / ("moye-bench-discovery-" + std::to_string(::getpid()));
        fs::create_directories(home);
        setenv("MOYE_HOME", home.c_str(), 1);
        services = std::make_unique<services::StandInServices>();
        started = services->start();
        const std::string hosts = (home / "Hosts.plist").string();
        if (started && services->writeHostsPlist(hosts)) {
            setenv("MOYE_HOSTS", hosts.c_str(), 1);
            net::HostTable::shared().reload();
        }
        registerDiscoveryScenes(mainStoryboard());
        screen = std::dynamic_pointer_cast<SearchResultTableViewController>(
            mainStoryboard().instantiate(SearchResultTableViewController::kSceneIdentifier));
        screen->setKeyword("小说");
        window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
        window->makeKeyAndVisible();
        ui::Display::commit();
        waitForAnswers();
        // Let the visible covers arrive once, so later rounds find them in the memory cache.
        ns::RunLoop::main().runUntil([] { return false; }, 1.0);
        ui::Renderer::renderScreen(2);
    }
    ~Scene() {
        window->setRootViewController(nullptr);
        window->setHidden(true);
        services->stop();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    static bool done(const net::DataTask::Ptr& task) {
        return task && task->state() == net::DataTask::State::Completed;
    }
    bool waitForAnswers() {
        auto answered = [this] {
            return done(screen->zhuiShuSearchResultTask) && done(screen->getSearchResultTask) &&
                   done(screen->leiDianSearchResultTask) && !screen->refreshHeader->isRefreshing();
        };
        ns::RunLoop::main().runUntil([] { return false; }, 0);
        return ns::RunLoop::main().runUntil(answered, 30);
    }

    fs::path home;
    std::unique_ptr<services::StandInServices> services;
    bool started = false;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<SearchResultTableViewController> screen;
};

void BM_SearchRestartToDrawnRows(benchmark::State& state) {
    Scene scene;
    if (!scene.started) {
        state.SkipWithError("the stand-in services did not start");
        return;
    }
    double restart = 0;
    double answers = 0;
    double draw = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        scene.screen->refreshHeader->beginRefreshing();
        restart += msSince(start);
        Clock::time_point sent = Clock::now();
        if (!scene.waitForAnswers()) {
            state.SkipWithError("the answers did not come");
            return;
        }
        answers += msSince(sent);
        Clock::time_point drawing = Clock::now();
        ui::Display::commit();
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
        draw += msSince(drawing);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["restart_ms"] = restart / rounds;
    state.counters["answers_ms"] = answers / rounds;
    state.counters["draw_ms"] = draw / rounds;
    state.counters["rows"] = static_cast<double>(scene.screen->booksList.size());
    state.counters["cover_requests"] = static_cast<double>(kit::ImageLoader::shared().requestCount());
    state.SetLabel(
        "小说, three first pages (20, 20 and 10 entries), visible rows drawn at 2x, covers cached");
}
BENCHMARK(BM_SearchRestartToDrawnRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// A chart whose answers the benchmark hands in itself.
class FedChart : public RankTableViewController {
public:
    using BrowseListViewController::answered;
    using BrowseListViewController::pagedList;
};

// `count` chart entries from `from` on, as the service writes them; every fifth title holds a word
// of the title filter.
std::string chartPage(int from, int count) {
    std::string data;
    for (int i = from; i < from + count; ++i) {
        data +=
            (data.empty() ? "" : ",") + std::string(R"({"id":)") + std::to_string(600000 + i) +
            R"(,"name":")" + (i % 5 == 4 ? "艳史" : "书名") + std::to_string(i) +
            R"(","cover":"","author":"作者","desc":"一本书的简介，写得不长也不短。","classify":"玄幻","status":)" +
            std::to_string(i % 2) + "}";
    }
    return R"({"errno":0,"data":[)" + data + "]}";
}

// One category page of 20 books appended to a list of 100 or 2,000 rows: the answer parsed, the
// titles filtered, each row tested against the listed ones (a hash of the row, not a comparison with
// every row), the table reloaded and the visible rows drawn at 2x (target 5 ms at 2,000 rows).
void BM_CategoryPageAppended(benchmark::State& state) {
    const int listed = static_cast<int>(state.range(0));
    fs::path home = fs::temp_directory_path() / ("moye-bench-browse-" + std::to_string(::getpid()));
    fs::create_directories(home);
    setenv("MOYE_HOME", home.c_str(), 1);
    auto window = std::make_shared<ui::Window>();
    auto chart = std::make_shared<FedChart>();
    window->setRootViewController(std::make_shared<ui::NavigationController>(chart));
    window->makeKeyAndVisible();
    ui::Display::commit();
    // The chart's own first request goes nowhere: let it fail before measuring.
    ns::RunLoop::main().runUntil([&] { return !chart->list().isFetching(); }, 30);
    ns::RunLoop::main().runUntil([] { return false; }, 0.1);
    // Pages of 20 until `listed` rows are listed (filtered titles leave 16 of every 20).
    PagedBookList& list = chart->pagedList();
    chart->answered(list.refresh(), ns::parseJson(chartPage(0, 20)));
    int next = 20;
    while (static_cast<int>(list.rows().size()) < listed) {
        if (auto ticket = list.loadMore()) {
            chart->answered(*ticket, ns::parseJson(chartPage(next, 20)));
        }
        next += 20;
    }
    const PagedBookList filled = list;
    const std::string page = chartPage(next, 20);
    // The fonts and the cell images are loaded once before measuring.
    ui::Display::commit();
    ui::Renderer::renderScreen(2);
    for (auto _ : state) {
        state.PauseTiming();
        list = filled;
        std::optional<PagedBookList::Ticket> ticket = list.loadMore();
        state.ResumeTiming();
        chart->answered(*ticket, ns::parseJson(page));
        ui::Display::commit();
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
    state.counters["rows"] = static_cast<double>(list.rows().size());
    state.SetLabel("20 chart entries (4 filtered) appended, reloaded, visible rows drawn at 2x");
    window->setRootViewController(nullptr);
    window->setHidden(true);
    std::error_code ignored;
    fs::remove_all(home, ignored);
}
BENCHMARK(BM_CategoryPageAppended)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
