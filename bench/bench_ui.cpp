// Drawing the user interface: one full-screen frame at scale 2 of a representative screen (a tab
// shell around a navigation stack with a themed bar and a list whose nine visible rows have two lines each),
// warm (the tree exists and has been drawn before; median and spread over repeated runs) and from
// scratch (tree built, laid out and drawn); and a reader page controller built from its scene, filled
// with a page and rendered twice at scale 2, as auto-read does for every page, the first time in the
// process and warm; the reader's chapter list of 3,000 chapters from its scene to its first frame, and
// one step of its fast slider (the table moved and the screen drawn again); the reading menu: one
// auto-read curtain tick with the screen drawn again, the curtain's ticks keeping pace on the real
// clock, and the two bars and the font panel each built and drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "../tests/support/TextSample.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "reader/AutoReadBookView.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_Paging.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/FontSettingView.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReaderScenes.h"
#include "reader/ReaderSettings.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Display.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"

namespace {

class ChapterList : public ui::TableViewController {
public:
    int numberOfRows(ui::TableView&, int) override { return 200; }
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& ip) override {
        auto cell = table.dequeueReusableCell("chapterCell");
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "chapterCell");
            cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        }
        cell->textLabel().setText("第" + std::to_string(ip.row + 1) + "章 风起青萍之末，浪成微澜之间");
        cell->detailTextLabel().setText("更新于 2016-03-21 08:00 · 3120 字");
        return cell;
    }
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override { return 60.0; }
};

struct Scene {
    std::shared_ptr<ui::Window> window;

    Scene() {
        window = std::make_shared<ui::Window>();
        auto list = std::make_shared<ChapterList>();
        list->setTitle("目录");
        list->navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle("到底部"));
        auto nav = std::make_shared<ui::NavigationController>(list);
        nav->navigationBar().setBarTintColor(gfx::Color::fromHex("4bc8b6"));
        nav->navigationBar().setTintColor(gfx::Color::white());
        ui::TextAttributes title;
        title.foregroundColor = gfx::Color::white();
        title.font = gfx::Font::systemFont(18);
        nav->navigationBar().setTitleTextAttributes(title);
        nav->tabBarItem().setTitle("书架");
        std::vector<ui::ViewControllerPtr> tabs{nav};
        for (const char* name : {"分类", "排行", "设置"}) {
            auto vc = std::make_shared<ui::ViewController>();
            vc->tabBarItem().setTitle(name);
            tabs.push_back(vc);
        }
        auto tabBar = std::make_shared<ui::TabBarController>();
        tabBar->setViewControllers(tabs);
        tabBar->tabBar().setTintColor(gfx::Color::fromHex("4bc8b6"));
        window->setRootViewController(tabBar);
        window->makeKeyAndVisible();
        ui::Display::commit();
    }
    ~Scene() {
        window->setRootViewController(nullptr);
        window->setHidden(true);
    }
};

// A home of its own for the run, so the user's settings are never touched; the reader's settings of
// an 18-point page with 9 points of line spacing, by day.
struct PageBench {
    PageBench() {
        std::string pattern = (std::filesystem::temp_directory_path() / "moye-bench-XXXXXX").string();
        home = mkdtemp(pattern.data());
        setenv("MOYE_HOME", home.c_str(), 1);
        ns::DeviceProfile::reset();
        auto& d = ns::UserDefaults::standard();
        d.setObject("Corvanthe_Font_Size", ns::Value(std::string("18")));
        d.setObject("Corvanthe_Font_Spacing", ns::Value(9.0));
        d.setObject("Corvanthe_Font_Style", ns::Value(int64_t(0)));
        d.setObject("NightModelKey", ns::Value(std::string("ThemeName_Normal")));
        registerReaderScenes(mainStoryboard());
        paging.setTextRenderSize({365, 547});
        paging.setTextAttributes(readerPageAttributes());
        paging.setContentText(text::AttributedString(textsample::Generator(11).text(6000)).string());
        paging.paginate();
    }
    ~PageBench() {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    std::string home;
    E_Paging paging;
};

PageBench& pageBench() {
    static PageBench bench;
    return bench;
}

// Page i built from the scene and filled, as the reading screen shows it.
std::shared_ptr<PageReadingViewController> filledPage(uint64_t i) {
    PageBench& b = pageBench();
    auto page = std::dynamic_pointer_cast<PageReadingViewController>(
        mainStoryboard().instantiate("PageReadingController"));
    const ui::ViewPtr& view = page->view();
    view->insertSubview(page->pageview(), 0);
    const text::Attributes attributes = b.paging.stringAttrWithFont(18);
    page->pageview()->textView()->textStorage()->setAttributedString(
        text::AttributedString(b.paging.stringOfPage(i), attributes));
    page->chapterNameLabel()->setText("第一章 风起青萍之末");
    page->chapterNameLabel()->setFont(attributes.font->withSize(15));
    page->pageNumLabel()->setText(" " + std::to_string(i + 1) + " / " + std::to_string(b.paging.pageCount()) +
                                  " ");
    page->pageNumLabel()->setFont(attributes.font->withSize(15));
    return page;
}

// Builds page i from the scene, fills it and renders it twice at scale 2.
void buildFillAndRenderPage(uint64_t i) {
    auto page = filledPage(i);
    for (int n = 0; n < 2; ++n) {
        auto image = ui::Renderer::renderToImage(*page->view(), 2);
        benchmark::DoNotOptimize(image);
    }
}

void BM_PageFirstBuildFillRenderTwice(benchmark::State& state) {
    pageBench();
    for (auto _ : state) {
        buildFillAndRenderPage(0);
    }
    state.SetLabel("the first page of the process: fonts and glyphs loaded on the way");
}
BENCHMARK(BM_PageFirstBuildFillRenderTwice)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PageBuildFillRenderTwice(benchmark::State& state) {
    uint64_t i = 0;
    for (auto _ : state) {
        buildFillAndRenderPage(i);
        i = (i + 1) % pageBench().paging.pageCount();
    }
    state.SetLabel("375x617 pt page at 2x, 18 pt text, twice per page");
}
BENCHMARK(BM_PageBuildFillRenderTwice)->Unit(benchmark::kMillisecond);

void BM_FullScreenRedrawScale2(benchmark::State& state) {
    ns::DeviceProfile::reset();
    Scene scene;
    ui::Renderer::renderScreen(2);
    for (auto _ : state) {
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel("375x667 pt at 2x: tab shell, themed bar, 9 two-line rows");
}
// Repeated, so that the spread between runs shows beside the median (its coefficient of variation).
BENCHMARK(BM_FullScreenRedrawScale2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->DisplayAggregatesOnly(true);

void BM_BuildLayOutAndDrawScale2(benchmark::State& state) {
    ns::DeviceProfile::reset();
    for (auto _ : state) {
        Scene scene;
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_BuildLayOutAndDrawScale2)->Unit(benchmark::kMillisecond);

// The chapter list as the reading screen presents it, in a window: 3,000 titles, the current one in
// the middle.
struct ChapterListScene {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<ChapterListViewController> list;

    ChapterListScene() {
        registerReaderScenes(mainStoryboard());
        list =
            std::dynamic_pointer_cast<ChapterListViewController>(mainStoryboard().instantiate("ChapterList"));
        for (int i = 1; i <= 3000; ++i) {
            list->bookCellDetail.emplace_back("第" + std::to_string(i) + "章 风起青萍之末");
        }
        list->isLocalChapter = true;
        list->currentChapter = 1500;
        window->setRootViewController(std::make_shared<ui::NavigationController>(list));
        window->makeKeyAndVisible();
        ui::Display::commit();
    }
    ~ChapterListScene() {
        window->setRootViewController(nullptr);
        window->setHidden(true);
    }
};

void BM_ChapterList3000ToFirstFrame(benchmark::State& state) {
    pageBench();
    for (auto _ : state) {
        ChapterListScene scene;
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel("scene, 3,000 titles, current row centred, drawn at 2x");
}
BENCHMARK(BM_ChapterList3000ToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ChapterListFastSliderStep(benchmark::State& state) {
    pageBench();
    ChapterListScene scene;
    ui::Renderer::renderScreen(2);
    ui::Slider& slider = *scene.list->progressSlider();
    int row = 0;
    for (auto _ : state) {
        row = (row + 37) % 3000;
        slider.setValue(static_cast<float>(row));
        slider.sendActionsForControlEvents(ui::ControlEventValueChanged);
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel("one step: the row to the bottom, the screen drawn again at 2x");
}
BENCHMARK(BM_ChapterListFastSliderStep)->Unit(benchmark::kMillisecond);

// The auto-read curtain over a page in a window: the next page above the line, the current one
// below, both rendered at 2x from the page scene. Without a delegate it runs on page after page.
struct CurtainScene {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<AutoReadBookView> curtain;

    CurtainScene() {
        pageBench();
        auto root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        auto current = filledPage(0), next = filledPage(1);
        const gfx::Rect frame = current->view()->frame();
        curtain = std::make_shared<AutoReadBookView>(frame);
        curtain->setCurrentBGImage(ui::Renderer::renderToImage(*next->view(), 2));
        curtain->setLastBGImage(ui::Renderer::renderToImage(*current->view(), 2));
        root->view()->addSubview(curtain);
        ui::Display::commit();
    }
    ~CurtainScene() {
        curtain->autoReadSuspended();
        window->setRootViewController(nullptr);
        window->setHidden(true);
    }
};

void BM_AutoReadTickAndRedrawScale2(benchmark::State& state) {
    CurtainScene scene;
    ui::Renderer::renderScreen(2);
    for (auto _ : state) {
        scene.curtain->animateWave();
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel("warm: the line moved, the curtain's two page patterns and the screen drawn at 2x");
}
BENCHMARK(BM_AutoReadTickAndRedrawScale2)->Unit(benchmark::kMillisecond);

// Five seconds of auto-read on the real clock with the screen drawn at 60 frames a second: the
// curtain's 0.02 s timer should tick 250 times.
void BM_AutoReadFiveSecondsRealClock(benchmark::State& state) {
    CurtainScene scene;
    ns::UserDefaults::standard().setInteger("AutoReadSpeed", 1);
    for (auto _ : state) {
        scene.curtain->aHeight = 0;
        auto frames = ns::Timer::scheduled(1.0 / 60, true, [] {
            auto image = ui::Renderer::renderScreen(2);
            benchmark::DoNotOptimize(image);
        });
        scene.curtain->autoReadStart();
        ns::RunLoop::main().runFor(5);
        scene.curtain->autoReadSuspended();
        frames->invalidate();
        state.counters["ticks"] = scene.curtain->aHeight;
    }
    state.SetLabel("ticks in 5 s (250 keep pace)");
}
BENCHMARK(BM_AutoReadFiveSecondsRealClock)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MenuBarsBuildAndDraw(benchmark::State& state) {
    pageBench();
    for (auto _ : state) {
        auto top = std::make_shared<E_SettingTopBar>(gfx::Rect{0, -64, 375, 64});
        auto bottom = std::make_shared<E_SettingBottomBar>(gfx::Rect{0, 667, 375, 100});
        bottom->chapterTotalPage = 20;
        bottom->chapterCurrentPage = 7;
        bottom->showToolBar();
        benchmark::DoNotOptimize(ui::Renderer::renderToImage(*top, 2));
        benchmark::DoNotOptimize(ui::Renderer::renderToImage(*bottom, 2));
    }
    state.SetLabel("top and bottom bar, each built and drawn at 2x");
}
BENCHMARK(BM_MenuBarsBuildAndDraw)->Unit(benchmark::kMillisecond);

void BM_FontPanelBuildAndDraw(benchmark::State& state) {
    pageBench();
    for (auto _ : state) {
        auto panel = std::make_shared<FontSettingView>(gfx::Rect{0, 667, 375, 240});
        benchmark::DoNotOptimize(ui::Renderer::renderToImage(*panel, 2));
    }
    state.SetLabel("built and drawn at 2x");
}
BENCHMARK(BM_FontPanelBuildAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
