// Start-up as the user sees it: from nothing to the first frame of the tab shell drawn (the
// storyboard's scenes, the launch, the window with the tab shell and its first tab, one frame of the
// screen at scale 2), and one full-screen redraw of the tab shell at scale 2.
//
// The first start of the process (fonts, images and the bundle read for the first time) is the cold
// start; it is reported as the counter "cold_ms" of the start benchmarks. The iterations that
// follow start the interface again in the same process, with those caches warm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/StoryboardScenes.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SearchIndex.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

namespace {

std::string makeHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "moye-start-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    setenv("MOYE_HOME", pattern.c_str(), 1);
    ns::UserDefaults::resetStandardForTesting();
    return pattern;
}

// Starts the interface as the program does and draws its first frame.
std::shared_ptr<ui::Window> startToFirstFrame() {
    ui::Application::shared().reset();
    std::shared_ptr<ui::Window> window = startApplication();
    gfx::ImagePtr frame = ui::Renderer::renderScreen(2);
    benchmark::DoNotOptimize(frame);
    return window;
}

void tearDown(std::shared_ptr<ui::Window>& window) {
    window->setRootViewController(nullptr);
    window->setHidden(true);
    window.reset();
    ui::Application::shared().reset();
    // What the launch left for the main queue (its background work reports back there), and the
    // Spotlight entries it writes in the background.
    ns::RunLoop::main().runUntilIdle();
    ns::SearchIndex::defaultSearchableIndex().waitUntilIdle();
}

void removeHome(const std::string& home) {
    ns::UserDefaults::resetStandardForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

// The very first start of this process, measured once.
double coldStartMilliseconds() {
    static std::optional<double> cold;
    if (!cold) {
        const std::string home = makeHome();
        const auto begin = std::chrono::steady_clock::now();
        std::shared_ptr<ui::Window> window = startToFirstFrame();
        cold = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        tearDown(window);
        removeHome(home);
    }
    return *cold;
}

// A first start on a new device: empty home, the template database copied, every default written.
void BM_FirstStartToTabShellFrame(benchmark::State& state) {
    ns::DeviceProfile::reset();
    state.counters["cold_ms"] = coldStartMilliseconds();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = makeHome();
        state.ResumeTiming();
        std::shared_ptr<ui::Window> window = startToFirstFrame();
        state.PauseTiming();
        tearDown(window);
        removeHome(home);
        state.ResumeTiming();
    }
    state.SetLabel("empty home; 375x667 pt at 2x");
}
BENCHMARK(BM_FirstStartToTabShellFrame)->Unit(benchmark::kMillisecond);

// The usual start: the database and the settings are there from an earlier run.
void BM_StartToTabShellFrame(benchmark::State& state) {
    ns::DeviceProfile::reset();
    state.counters["cold_ms"] = coldStartMilliseconds();
    const std::string home = makeHome();
    {
        std::shared_ptr<ui::Window> window = startToFirstFrame();
        ns::UserDefaults::standard().synchronize();
        tearDown(window);
    }
    for (auto _ : state) {
        state.PauseTiming();
        ns::UserDefaults::resetStandardForTesting();
        state.ResumeTiming();
        std::shared_ptr<ui::Window> window = startToFirstFrame();
        state.PauseTiming();
        tearDown(window);
        state.ResumeTiming();
    }
    removeHome(home);
    state.SetLabel("home from an earlier run; 375x667 pt at 2x");
}
BENCHMARK(BM_StartToTabShellFrame)->Unit(benchmark::kMillisecond);

// One frame of the whole screen with the tab shell up (its rank pager on screen), drawn again.
void BM_TabShellRedrawScale2(benchmark::State& state) {
    ns::DeviceProfile::reset();
    const std::string home = makeHome();
    std::shared_ptr<ui::Window> window = startToFirstFrame();
    for (auto _ : state) {
        gfx::ImagePtr frame = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(frame);
    }
    tearDown(window);
    removeHome(home);
    state.SetLabel("375x667 pt at 2x");
}
BENCHMARK(BM_TabShellRedrawScale2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
