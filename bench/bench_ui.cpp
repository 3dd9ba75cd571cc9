// Drawing the user interface: one full-screen frame at scale 2 of a representative screen (a tab
// shell around a navigation stack with a themed bar and a list whose nine visible rows have two lines each),
// warm (the tree exists and has been drawn before; median and spread over repeated runs) and from
// scratch (tree built, laid out and drawn).
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
