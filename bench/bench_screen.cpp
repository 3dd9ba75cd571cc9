// The reading screen: a shelf book's chapter of 20,000 units opened from its book folder to its
// first page drawn at scale 2, for each source's stored format, warm (the process has opened one
// before); the same work apart (reading the file, locating and cleaning the text, paginating,
// drawing the page); and a page turn (the handler alone, and with the frame), from the turn to the first
// frame of its transition at scale 2.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "../tests/support/TextSample.h"
#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/TextEncoding.h"
#include "platform/ui/Display.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "reader/E_Paging.h"
#include "reader/ReaderScenes.h"
#include "reader/ReaderSettings.h"
#include "reader/screen/LookChapterViewController.h"
#include "reader/screen/ScreenScenes.h"
#include "sources/download/BookFolder.h"
#include "sources/requests/SourceTable.h"
#include "sources/text/ChapterText.h"

namespace {

constexpr std::size_t kChapterUnits = 20000;

// The chapter as each source stores it: paragraphs broken by "<br>" (or line feeds) inside the
// source's answer.
std::string storedChapter(int source, const std::string& text) {
    const std::string html = ns::replaceAll(text, "\n", "<br>");
    auto object = [](std::initializer_list<std::pair<const char*, ns::Value>> members) {
        ns::Value v = ns::Value::dictionary();
        for (const auto& [key, value] : members) {
            v.set(key, value);
        }
        return v;
    };
    switch (source) {
        case 3:
            return net::encodeText("{\"chapter\":[]}}]}" + text, net::TextEncoding::GB18030).value_or("");
        case 4:
            return ns::toJson(object({{"content", ns::Value(html)}}));
        case 5:
            return ns::toJson(object({{"chapter", object({{"body", ns::Value(text)}})}}));
        case 6: {
            ns::Value chapters = ns::Value::array();
            chapters.append(object({{"content", ns::Value(html)}}));
            return ns::toJson(object({{"data", object({{"chapter", chapters}})}}));
        }
        default:
            return ns::toJson(object({{"data", object({{"content", ns::Value(html)}})}}));
    }
}

struct ScreenBench {
    ScreenBench() {
        std::string pattern = (std::filesystem::temp_directory_path() / "moye-bench-XXXXXX").string();
        home = mkdtemp(pattern.data());
        setenv("MOYE_HOME", home.c_str(), 1);
        ns::DeviceProfile::reset();
        auto& d = ns::UserDefaults::standard();
        d.setString("Corvanthe_Font_Size", "18");
        d.setDouble("Corvanthe_Font_Spacing", 12);
        d.setString("Corvanthe_Font_Style", "4");
        d.setInteger("Corvanthe_readmodeal", 1);
        d.setString("NightModelKey", "ThemeName_Normal");
        d.setBool("needTxtHelp", false);
        registerReaderScenes(mainStoryboard());
        registerScreenScenes(mainStoryboard());
        text = text::AttributedString(textsample::Generator(7).text(kChapterUnits)).string();
        for (int source : {1, 3, 4, 5, 6}) {
            const std::string relative = BookFolder::relativePath("bench-" + std::to_string(source));
            BookFolder folder(Common::saveBookPath(relative));
            folder.ensureExists();
            folder.writeIndex(BookFolder::indexRecord("第一章", 0));
            ns::writeFileAtomically(folder.chapterPath(0), storedChapter(source, text));
            paths[source] = relative;
        }
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }
    ~ScreenBench() {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    std::shared_ptr<LookChapterViewController> open(int source) {
        auto screen = std::dynamic_pointer_cast<LookChapterViewController>(
            mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier));
        auto row = std::make_shared<BookModel>();
        row->bookName = "书";
        row->BookAuthor = "作者";
        row->bookSource = source;
        row->bookSubCount = 1;
        row->bookDownloadWebPath = "http://www.example.com/book";
        screen->contentType = 0;
        screen->isLocalBookReading = true;
        screen->bookPath = paths[source];
        screen->localBookModel = row;
        screen->bookName = row->bookName;
        screen->bookAuthor = row->BookAuthor;
        window->setRootViewController(screen);
        ui::Display::commit();
        return screen;
    }

    std::string home;
    std::string text;
    std::map<int, std::string> paths;
    std::shared_ptr<ui::Window> window;
};

ScreenBench& bench() {
    static ScreenBench b;
    return b;
}

// Back and forth inside the chapter, so that every call is a page turn.
void turnOnce(LookChapterViewController& screen, bool& forward) {
    if (screen.currentPage() + 1 >= screen.totalPages()) {
        forward = false;
    } else if (screen.currentPage() == 0) {
        forward = true;
    }
    if (forward) {
        screen.gotoNextPage();
    } else {
        screen.gotoLastPage();
    }
}

void BM_FolderChapterOpenToFirstPageDrawn(benchmark::State& state) {
    const int source = static_cast<int>(state.range(0));
    ScreenBench& b = bench();
    // Warm: fonts, glyphs and the scene factories are loaded by a first opening.
    b.open(source);
    ui::Renderer::renderScreen(2);
    for (auto _ : state) {
        auto screen = b.open(source);
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel("source " + std::to_string(source) + ", 20,000 units, phone at 2x");
}
BENCHMARK(BM_FolderChapterOpenToFirstPageDrawn)
    ->Arg(1)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond);

void BM_ChapterFileRead(benchmark::State& state) {
    ScreenBench& b = bench();
    const std::string path = BookFolder(Common::saveBookPath(b.paths[1])).chapterPath(0);
    for (auto _ : state) {
        auto body = ns::readFile(path);
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_ChapterFileRead)->Unit(benchmark::kMicrosecond);

void BM_ChapterLocateAndClean(benchmark::State& state) {
    const int source = static_cast<int>(state.range(0));
    ScreenBench& b = bench();
    const std::string body = storedChapter(source, b.text);
    const SourceInfo& row = *sourceInfo(source);
    for (auto _ : state) {
        auto located = ChapterText::locate(body, row);
        auto cleaned = ChapterText::clean(*located.text, row.folderCleaning);
        benchmark::DoNotOptimize(cleaned);
    }
    state.SetLabel("source " + std::to_string(source));
}
BENCHMARK(BM_ChapterLocateAndClean)->Arg(1)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_ChapterPaginate(benchmark::State& state) {
    ScreenBench& b = bench();
    const std::u16string text = ns::toUtf16(b.text);
    for (auto _ : state) {
        E_Paging paging;
        paging.setTextRenderSize(LookChapterViewController::textArea());
        paging.setTextAttributes(readerPageAttributes());
        paging.setContentText(text);
        paging.paginate();
        benchmark::DoNotOptimize(paging.pageCount());
    }
}
BENCHMARK(BM_ChapterPaginate)->Unit(benchmark::kMillisecond);

void BM_FirstPageDraw(benchmark::State& state) {
    ScreenBench& b = bench();
    b.open(1);
    for (auto _ : state) {
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_FirstPageDraw)->Unit(benchmark::kMillisecond);

// A page turn: the turn's handler (the page built, copied into the page on display, the transition
// added), then, with argument 1, the first frame of the transition at scale 2. Turns follow each other
// at once, each before the last one's transition has moved; with argument 2 each starts from rest
// (the last transition ended and the page drawn still, outside the timing), as a reader turns.
void BM_PageTurn(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    const bool fromRest = state.range(0) == 2;
    ScreenBench& b = bench();
    auto screen = b.open(1);
    ui::Renderer::renderScreen(2);
    bool forward = true;
    for (auto _ : state) {
        turnOnce(*screen, forward);
        if (draw) {
            auto image = ui::Renderer::renderScreen(2);
            benchmark::DoNotOptimize(image);
        }
        if (fromRest) {
            state.PauseTiming();
            screen->pageViewController()->view()->layer().removeAllAnimations();
            benchmark::DoNotOptimize(ui::Renderer::renderScreen(2));
            state.ResumeTiming();
        }
    }
    state.SetLabel(fromRest ? "from rest: the handler, then the first frame of the reveal at 2x"
                   : draw   ? "the handler, then the first frame of the reveal at 2x"
                            : "the handler alone");
}
BENCHMARK(BM_PageTurn)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A font-size change: from the delayed call of the change (the chapter paginated again for the new
// size, the page on display rebuilt and recoloured) to the page drawn at scale 2. The size goes back
// and forth between 18 and 19 so that every call paginates anew.
void BM_FontSizeChangeToPageDrawn(benchmark::State& state) {
    ScreenBench& b = bench();
    auto screen = b.open(1);
    ui::Renderer::renderScreen(2);
    bool bigger = true;
    for (auto _ : state) {
        ns::UserDefaults::standard().setString("Corvanthe_Font_Size", bigger ? "19" : "18");
        bigger = !bigger;
        screen->delaypreferredContentSizeChanged();
        auto image = ui::Renderer::renderScreen(2);
        benchmark::DoNotOptimize(image);
    }
    ns::UserDefaults::standard().setString("Corvanthe_Font_Size", "18");
    state.SetLabel("20,000 units, phone at 2x");
}
BENCHMARK(BM_FontSizeChangeToPageDrawn)->Unit(benchmark::kMillisecond);

// The position save of leaving (and of going to the background): the record filled, the statistics
// row looked up and the position row updated.
void BM_PositionSaveOnLeaving(benchmark::State& state) {
    ScreenBench& b = bench();
    Common::copyFavFils();
    auto screen = b.open(1);
    screen->homeExit();
    for (auto _ : state) {
        screen->homeExit();
    }
    state.SetLabel(screen->position().recordId() != 0 ? "one row updated" : "no database");
}
BENCHMARK(BM_PositionSaveOnLeaving)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The screens go while the text layer's shared buffers still exist.
    bench().window->setRootViewController(nullptr);
    bench().window.reset();
    return 0;
}
