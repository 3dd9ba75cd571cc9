// The YiSou detail screen with a catalogue of 20,000 chapters: the catalogue answer parsed and made
// into chapter records, then from the answers handed to the screen to its first frame drawn at
// scale 2 (the records kept, the collection view reloaded, laid out and drawn), and both together.
// Requests the screen sends meanwhile fail at once: the device has no network here.
#include <benchmark/benchmark.h>

#include <string>

#include "core/MainStoryboard.h"
#include "detail/DetailCollectionViewController.h"
#include "detail/DetailScenes.h"
#include "detail/MuLuTableViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Display.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "sources/requests/SourceTable.h"

namespace {

constexpr int kChapters = 20000;

std::string catalogueBody() {
    std::string items;
    items.reserve(static_cast<size_t>(kChapters) * 160);
    for (int n = 1; n <= kChapters; ++n) {
        std::string number = std::to_string(n);
        items += (n > 1 ? "," : "");
        items += R"({"chapter_name":"第)" + number + R"(章 风起青萍之末","nid":"94000003000_)" + number +
                 R"(","curl":"http://www.biquge.test/4000003000/)" + number +
                 R"(.html","site":"www.biquge.test","sort":)" + number + "}";
    }
    return R"({"success":1,"total":)" + std::to_string(kChapters) + R"(,"items":[)" + items + "]}";
}

ns::Value detailAnswer() {
    std::string recommendations;
    for (int i = 0; i < 10; ++i) {
        recommendations += (i ? "," : "");
        recommendations += R"({"gid":"40000001)" + std::to_string(10 + i) + R"(","novel_name":"推荐之书)" +
                           std::to_string(i) + R"(","cover_url":"","nid":"9400000110"})";
    }
    std::string body =
        R"({"success":1,"gid":"4000003000","nid":"94000003000","name":"三千章长篇","author":"长河",)"
        R"("category":"玄幻","classes":"连载","desc":"三千章的长篇巨著。故事从一个小镇开始。",)"
        R"("last_chapter_name":"第20000章 终","last_time":1458518400000,"img_url":"",)"
        R"("cate_book_items":[)" +
        recommendations + R"(],"rec_items":[]})";
    return *ns::parseJson(body);
}

const std::string& body() {
    static const std::string text = catalogueBody();
    return text;
}

void setUp() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    ns::DeviceProfile profile = ns::DeviceProfile::current();
    profile.reachability = ns::ReachabilityKind::None;
    ns::DeviceProfile::setCurrent(profile);
    registerDetailScenes(mainStoryboard());
}

// A detail screen on a navigation stack in a window, its first (empty) frame drawn.
struct DetailScene {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<DetailCollectionViewController> screen;

    DetailScene() {
        screen = std::dynamic_pointer_cast<DetailCollectionViewController>(
            mainStoryboard().instantiate(std::string(sourceInfo(BookSource::YiSou).detailScene)));
        screen->setOpeningIds("4000003000", "");
        screen->bookName = "三千章长篇";
        window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
        window->makeKeyAndVisible();
        ui::Display::commit();
        ui::Renderer::renderScreen(2);
    }
    ~DetailScene() {
        window->setRootViewController(nullptr);
        window->setHidden(true);
        // The failed requests' completions, then the HUD they leave.
        ns::RunLoop::main().runUntilIdle();
        kit::HUD::reset();
    }
};

void BM_DetailCatalogueParse(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        auto answer = ns::parseJson(body());
        ChapterList chapters = catalogueEntries(sourceInfo(BookSource::YiSou), *answer);
        benchmark::DoNotOptimize(chapters);
    }
    state.SetLabel("20,000 entries: bytes to JSON to chapter records");
}
BENCHMARK(BM_DetailCatalogueParse)->Unit(benchmark::kMillisecond);

// Times, for each iteration, from the answers handed in to the first frame; the scene is made and
// taken down outside the timing. `catalogue` gives the catalogue answer (parsing it or not).
template <class Catalogue>
void answersToFirstFrame(benchmark::State& state, Catalogue catalogue) {
    setUp();
    const ns::Value detail = detailAnswer();
    for (auto _ : state) {
        state.PauseTiming();
        {
            DetailScene scene;
            state.ResumeTiming();
            scene.screen->readDetailAnswer(detail);
            scene.screen->readCatalogueAnswer(catalogue());
            ui::Display::commit();
            auto image = ui::Renderer::renderScreen(2);
            benchmark::DoNotOptimize(image);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_DetailAnswersToFirstFrame(benchmark::State& state) {
    const ns::Value parsed = *ns::parseJson(body());
    answersToFirstFrame(state, [&]() -> const ns::Value& { return parsed; });
    state.SetLabel("parsed answers: records kept, reload, layout and the frame at 2x");
}
BENCHMARK(BM_DetailAnswersToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_DetailBytesToFirstFrame(benchmark::State& state) {
    answersToFirstFrame(state, [] { return *ns::parseJson(body()); });
    state.SetLabel("the catalogue's bytes parsed, then as above: the target is 80 ms");
}
BENCHMARK(BM_DetailBytesToFirstFrame)->Unit(benchmark::kMillisecond);

// The catalogue screen of the same 20,000 chapters, newest first ("subSort" 0): from the push to
// its first frame (the reversal, the table's reload and layout, the frame at 2x), and one order
// switch to its frame. The target is 16 ms each.
struct CatalogueScene {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<MuLuTableViewController> screen;

    explicit CatalogueScene(const ChapterList& chapters) : CatalogueScene("yiSouMuLuTableViewController") {
        screen->bookDetailChapterArry = chapters;
    }
    // The first service's catalogue, its chapters the dictionaries of its detail answer.
    explicit CatalogueScene(const ns::Value& chapterDicts)
        : CatalogueScene(MuLuTableViewController::kSourceOneScene) {
        screen->bookDetailSubDict = chapterDicts;
    }
    explicit CatalogueScene(const char* scene) {
        ns::UserDefaults::standard().setInteger("subSort", 0);
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        ui::Display::commit();
        ui::Renderer::renderScreen(2);
        screen = std::dynamic_pointer_cast<MuLuTableViewController>(mainStoryboard().instantiate(scene));
        screen->bookName = "三千章长篇";
    }
    void push() {
        navigation->pushViewController(screen, false);
        ui::Display::commit();
        benchmark::DoNotOptimize(ui::Renderer::renderScreen(2));
    }
    ~CatalogueScene() {
        window->setRootViewController(nullptr);
        window->setHidden(true);
        ns::RunLoop::main().runUntilIdle();
    }
};

const ChapterList& catalogueChapters() {
    static const ChapterList chapters = catalogueEntries(sourceInfo(BookSource::YiSou), *ns::parseJson(body()));
    return chapters;
}

// The first service's 20,000 chapter dictionaries.
const ns::Value& firstServiceChapters() {
    static const ns::Value chapters = [] {
        ns::Value list = ns::Value::array();
        for (int i = 1; i <= 20000; ++i) {
            const std::string n = std::to_string(i);
            list.append(ns::Value::dictionary({{"text", "第" + n + "章"},
                                               {"href", "http://www.site.test/book/" + n + ".html"},
                                               {"cid", n},
                                               {"index", n}}));
        }
        return list;
    }();
    return chapters;
}

template <class Chapters>
void pushNewestFirst(benchmark::State& state, const Chapters& chapters) {
    setUp();
    for (auto _ : state) {
        state.PauseTiming();
        {
            CatalogueScene scene(chapters);
            state.ResumeTiming();
            scene.push();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_CatalogueNewestFirstToFrame(benchmark::State& state) {
    pushNewestFirst(state, catalogueChapters());
    state.SetLabel("20,000 chapters, newest first: push to the first frame at 2x (target 16 ms)");
}
BENCHMARK(BM_CatalogueNewestFirstToFrame)->Unit(benchmark::kMillisecond);

void BM_FirstServiceCatalogueNewestFirstToFrame(benchmark::State& state) {
    pushNewestFirst(state, firstServiceChapters());
    state.SetLabel(
        "the first service's 20,000 dictionaries, newest first: push to the first frame (target 16 ms)");
}
BENCHMARK(BM_FirstServiceCatalogueNewestFirstToFrame)->Unit(benchmark::kMillisecond);

void BM_CatalogueOrderSwitchToFrame(benchmark::State& state) {
    setUp();
    CatalogueScene scene(catalogueChapters());
    scene.push();
    for (auto _ : state) {
        scene.screen->sortButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        ui::Display::commit();
        benchmark::DoNotOptimize(ui::Renderer::renderScreen(2));
    }
    state.SetLabel("20,000 chapters: one order switch to its frame at 2x (target 16 ms)");
}
BENCHMARK(BM_CatalogueOrderSwitchToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
