// The earlier reader views: a selectable page laid out and drawn at scale 2 (warm), one move of a
// long press (hit test, word, loupe drawn again), the drawer's blurred snapshot of a 375 × 667 page,
// and a drawer search for a keyword that does not occur in a joined text of 2,000,000 units.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "../tests/support/TextSample.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Strings.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Renderer.h"
#include "reader/E_DrawerView.h"
#include "reader/E_ReaderDataSource.h"
#include "reader/E_ReaderView.h"

namespace {

// A home of its own for the run, so the user's settings are never touched.
struct Home {
    Home() : path(std::filesystem::temp_directory_path() / ("moye-bench-views-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
        setenv("MOYE_HOME", path.c_str(), 1);
        ns::DeviceProfile::reset();
    }
    ~Home() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

Home& home() {
    static Home h;
    return h;
}

// A page of generated novel text at 18 points, laid out.
std::shared_ptr<E_ReaderView> makePage(double width, double height) {
    home();
    auto page = E_ReaderView::create({0, 0, width, height});
    page->font = 18;
    page->text = ns::fromUtf16(textsample::Generator(11).text(600));
    page->keyWord = "的";
    page->render();
    return page;
}

// The page drawn into a bitmap of its size at scale 2 that the run keeps, as a window's frame is
// drawn into the surface it keeps.
void drawInto(gfx::Context& context, const E_ReaderView& page) {
    context.clearRect(page.bounds());
    ui::Renderer::renderView(page, context);
}

// A page with a selection drawn at scale 2, laid out again before each drawing when `relayout`.
void pageAtScale2(benchmark::State& state, bool relayout) {
    auto page = makePage(375, 667);
    page->setSelectedRange({40, 6});
    auto context = gfx::Context::bitmap(page->bounds().size, 2);
    drawInto(*context, *page);
    for (auto _ : state) {
        if (relayout) {
            page->render();
        }
        drawInto(*context, *page);
        benchmark::ClobberMemory();
    }
    state.SetLabel(relayout ? "layout, keyword highlights, selection and text at 2x"
                            : "drawing only (laid out before), at 2x");
}

void BM_SelectablePageRenderAndDrawScale2(benchmark::State& state) {
    pageAtScale2(state, true);
}
BENCHMARK(BM_SelectablePageRenderAndDrawScale2)->Unit(benchmark::kMillisecond);

void BM_SelectablePageDrawScale2(benchmark::State& state) {
    pageAtScale2(state, false);
}
BENCHMARK(BM_SelectablePageDrawScale2)->Unit(benchmark::kMillisecond);

void BM_LongPressMove(benchmark::State& state) {
    auto page = makePage(375, 667);
    const auto& lines = page->getCTFrame()->lines();
    const text::Line& line = lines[lines.size() / 2];
    double x = 10;
    auto context = gfx::Context::bitmap({E_MagnifiterView::kSize, E_MagnifiterView::kSize}, 2);
    for (auto _ : state) {
        x = x > 340 ? 10 : x + 7;
        const gfx::Point p{x, line.origin.y - 2};
        const std::int64_t i = page->getTouchIndexWithTouchPoint(p);
        page->setSelectedRange(page->characterRangeAtIndex(i));
        const auto& loupe = page->magnifierView();
        loupe->setTouchPoint(p);
        context->clearRect(loupe->bounds());
        ui::Renderer::renderView(*loupe, *context);
        benchmark::ClobberMemory();
    }
    state.SetLabel("hit test, word, loupe drawn at 2x");
}
BENCHMARK(BM_LongPressMove)->Unit(benchmark::kMillisecond);

void BM_DrawerBlurredSnapshot(benchmark::State& state) {
    auto paper = std::make_shared<ui::View>(gfx::Rect{0, 0, 375, 667});
    paper->setBackgroundColor(gfx::Color::white());
    paper->addSubview(makePage(375, 667));
    auto drawer = E_DrawerView::create(paper->bounds(), paper);
    for (auto _ : state) {
        auto image = drawer->blurredSnapshot();
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel("375 x 667 at scale 1, blurred");
}
BENCHMARK(BM_DrawerBlurredSnapshot)->Unit(benchmark::kMillisecond);

void BM_DrawerSearchAbsentKeyword(benchmark::State& state) {
    home();
    // 200 chapters of 10,000 units each.
    const std::string chapter = ns::fromUtf16(textsample::Generator(7, false).text(10000));
    E_ReaderDataSource source;
    source.chapterText = [&](std::int64_t n) -> std::optional<std::string> {
        return n <= 200 ? std::optional<std::string>(chapter) : std::nullopt;
    };
    source.resetTotalString();
    for (auto _ : state) {
        auto result = source.searchWithKeyWords("Zyzzyva");
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::to_string(source.totalString.size()) + " units, no hit");
}
BENCHMARK(BM_DrawerSearchAbsentKeyword)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
