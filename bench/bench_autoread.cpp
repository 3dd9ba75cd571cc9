// Auto-read in the reading screen on a phone at scale 2: the two page images a page end renders
// (the page uncovered next and the page now read, each a throw-away page controller built, coloured
// and drawn in the curtain's size), and one frame of the screen with the curtain mid-pass.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "../tests/support/TextSample.h"
#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Display.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "reader/AutoReadBookView.h"
#include "reader/ReaderScenes.h"
#include "reader/screen/LookChapterViewController.h"
#include "reader/screen/ScreenScenes.h"
#include "sources/download/BookFolder.h"

namespace {

// A shelf book of one long first-service chapter, open in a window on its first page.
struct AutoReadBench {
    AutoReadBench() {
        // A home of the run's own: the user's settings and library stay untouched.
        home =
            (std::filesystem::temp_directory_path() / ("moye-autoread-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(home);
        setenv("MOYE_HOME", home.c_str(), 1);
        ns::DeviceProfile::reset();
        ns::UserDefaults& settings = ns::UserDefaults::standard();
        settings.setBool("needTxtHelp", false);
        settings.setString("NightModelKey", "ThemeName_Normal");
        settings.setInteger("Corvanthe_readmodeal", 1);
        settings.setString("Corvanthe_Font_Style", "4");
        settings.setString("Corvanthe_Font_Size", "18");
        settings.setDouble("Corvanthe_Font_Spacing", 12);
        settings.setInteger("AutoReadSpeed", 5);
        registerReaderScenes(mainStoryboard());
        registerScreenScenes(mainStoryboard());

        ns::Value data = ns::Value::dictionary();
        data.set("content", ns::fromUtf16(textsample::Generator(11).text(8000)));
        ns::Value answer = ns::Value::dictionary();
        answer.set("data", data);
        const std::string relative = BookFolder::relativePath("autoread-bench");
        BookFolder folder(Common::saveBookPath(relative));
        folder.ensureExists();
        folder.writeIndex(BookFolder::indexRecord("第一章", 0));
        ns::writeFileAtomically(folder.chapterPath(0), ns::toJson(answer));

        auto row = std::make_shared<BookModel>();
        row->bookName = "自动阅读";
        row->BookAuthor = "测";
        row->bookSource = 1;
        row->bookSubCount = 1;
        row->bookDownloadLocalPath = relative;
        row->bookDownloadWebPath = "http://www.example.com/autoread";
        screen = std::dynamic_pointer_cast<LookChapterViewController>(
            mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier));
        screen->openShelfBook(row, false);
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        window->setRootViewController(screen);
        ui::Display::commit();
    }
    // The screen goes while the text layer's shared buffers still exist.
    void close() {
        window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
    }
    ~AutoReadBench() {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    std::string home;
    std::shared_ptr<LookChapterViewController> screen;
    std::shared_ptr<ui::Window> window;
};

AutoReadBench& bench() {
    static AutoReadBench b;
    return b;
}

void BM_AutoReadPageEndImages(benchmark::State& state) {
    LookChapterViewController& screen = *bench().screen;
    const std::int64_t pages = screen.totalPages();
    // Warm: fonts, glyphs and the page scene are loaded by a first pair.
    benchmark::DoNotOptimize(screen.autoRead().pageImage(1));
    std::int64_t page = 1;
    for (auto _ : state) {
        auto uncovered = screen.autoRead().pageImage(page);
        auto read = screen.autoRead().pageImage(page - 1);
        benchmark::DoNotOptimize(uncovered);
        benchmark::DoNotOptimize(read);
        page = page + 1 < pages ? page + 1 : 1;
    }
    state.SetLabel("two pages of " + std::to_string(pages) + ", 375 x 617 points at 2x");
}
BENCHMARK(BM_AutoReadPageEndImages)->Unit(benchmark::kMillisecond);

// One frame: the screen with the curtain's line a third of the way down.
void BM_AutoReadCurtainFrame(benchmark::State& state) {
    AutoReadBench& b = bench();
    b.screen->openAutoRead();
    const auto& curtain = b.screen->autoRead().curtain();
    curtain->autoReadSuspended();
    const auto third = static_cast<std::int32_t>(curtain->bounds().height() / 3 * curtain->speed);
    curtain->aHeight = third;
    curtain->animateWave();
    ui::Renderer::renderScreen(2);
    for (auto _ : state) {
        // One tick from the same place each time: the line never reaches the foot here.
        curtain->aHeight = third;
        curtain->animateWave();
        auto frame = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(frame);
    }
    b.screen->closeAutoRead();
    state.SetLabel("the whole screen at 2x");
}
BENCHMARK(BM_AutoReadCurtainFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench().close();
    return 0;
}
