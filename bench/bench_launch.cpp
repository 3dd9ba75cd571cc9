// Start-up cost: the headless launch to ready (first start and warm start), and reading a large
// catalogue answer as JSON.
#include "app/AppDelegate.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SearchIndex.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string makeHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "moye-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    setenv("MOYE_HOME", pattern.c_str(), 1);
    ns::UserDefaults::resetStandardForTesting();
    return pattern;
}

// Removes a home once the launch's background work is done with it: what it posted to the main
// queue, and the Spotlight entries it writes there from its own queue.
void removeHome(const std::string& home) {
    ns::RunLoop::main().runUntilIdle();
    ns::SearchIndex::defaultSearchableIndex().waitUntilIdle();
    ns::UserDefaults::resetStandardForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

void launchOnce() {
    ui::Application& application = ui::Application::shared();
    application.reset();
    application.setDelegate(std::make_shared<AppDelegate>());
    benchmark::DoNotOptimize(application.launch());
}

// A first start: empty home, the template database copied, every default written.
void BM_LaunchFirstStart(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = makeHome();
        state.ResumeTiming();
        launchOnce();
        state.PauseTiming();
        removeHome(home);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchFirstStart)->Unit(benchmark::kMillisecond);

// A warm start: the database and the settings file exist; the settings are read back from disk.
void BM_LaunchWarm(benchmark::State& state) {
    const std::string home = makeHome();
    launchOnce();
    ns::UserDefaults::standard().synchronize();
    for (auto _ : state) {
        ns::UserDefaults::resetStandardForTesting();
        launchOnce();
    }
    removeHome(home);
}
BENCHMARK(BM_LaunchWarm)->Unit(benchmark::kMillisecond);

// A catalogue answer of 5,000 chapters in the mixed-catalogue form.
std::string makeCatalogue(int chapters) {
    std::string json =
        R"({"ok":true,"mixToc":{"_id":"57206c3539a913ad65d35c7b","book":"57206c3539a913ad65d35c7b","chapters":[)";
    for (int i = 0; i < chapters; ++i) {
        if (i > 0) {
            json += ',';
        }
        json += ns::format(
            R"({"title":"第%d章 风起云涌之卷%d","link":"http://book.example.test/chapters/%d/%d.html?source=mix&index=%d","unreadble":false})",
            i + 1, i / 100 + 1, 1000 + i / 100, i, i);
    }
    json += R"(],"updated":"2016-03-21T08:00:00.000Z"}})";
    return json;
}

void BM_ParseCatalogueJson(benchmark::State& state) {
    const std::string json = makeCatalogue(5000);
    for (auto _ : state) {
        std::optional<ns::Value> value = ns::parseJson(json);
        if (!value || (*value)["mixToc"]["chapters"].count() != 5000) {
            state.SkipWithError("catalogue did not parse");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_ParseCatalogueJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
