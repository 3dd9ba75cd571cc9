// Text engine speeds: paginating a 50,000-unit chapter (target 1 ms) and a 2,000,000-unit book
// (target 30 ms on one core) with the reader's paginator, the same work done with Pango (one layout
// per paragraph, unhinted) timed in the same run for comparison (target: 50 times faster), and
// drawing one page at scale 2 (target 0.7 ms warm) beside Pango drawing the same page text (target:
// at least as fast). The text is generated deterministically.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "../tests/support/TextSample.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/text/Frame.h"
#include "reader/E_Paging.h"
#include "reader/ReaderSettings.h"

namespace fs = std::filesystem;

namespace {

// The phone's text area: screen width − 10, screen height − band 50 − 20 − 35 − gap 15.
constexpr double kWidth = 365;
// With the rules above, 375 − 10 = 365 wide and 667 − 50 − 20 − 35 − 15 = 547 high.
constexpr double kHeight = 547;
// Absolute size of the Pango font; paginate passes the same 18 to the reader's paginator.
constexpr double kSize = 18;
// Added after every line by PangoPager and between paragraphs in the Pango drawing, and also
// stored as the reader's spacing setting.
constexpr double kSpacing = 12;

// A home of its own for the run, so the user's settings are never touched.
struct BenchHome {
    // MOYE_HOME is set before the standard defaults are written, so the size, spacing and style
    // settings go into this temporary home.
    BenchHome() {
        std::string pattern = (fs::temp_directory_path() / "moye-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
        setenv("MOYE_HOME", path.c_str(), 1);
        auto& d = ns::UserDefaults::standard();
        d.setObject("Corvanthe_Font_Size", ns::Value(std::string("18")));
        d.setObject("Corvanthe_Font_Spacing", ns::Value(kSpacing));
        d.setObject("Corvanthe_Font_Style", ns::Value(std::string("4")));
    }
    ~BenchHome() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

// Function-local static: made on the first call and removed when the process ends; the paginator
// benchmarks call it before any paging so the settings are in place.
BenchHome& home() {
    static BenchHome h;
    return h;
}

const std::string& chapter50k() {
    // Generated once from seed 7 as 50,000 UTF-16 units and converted to UTF-8; the first call
    // comes before the timed loop.
    static const std::string text = ns::fromUtf16(textsample::Generator(7).text(50000));
    return text;
}

const std::vector<std::string>& book2M() {
    static const std::vector<std::string> chapters = [] {
        std::vector<std::string> out;
        // Seed 11, 2,000,000 units split into chapters by the generator, each chapter converted
        // separately.
        for (const auto& c : textsample::Generator(11).book(2000000)) {
            out.push_back(ns::fromUtf16(c));
        }
        return out;
    }();
    return chapters;
}

// A fresh E_Paging on each call, so no state carries over between calls or chapters; the result is
// the page count.
size_t paginate(const std::string& text) {
    E_Paging paging;
    paging.setContentFont(18);
    paging.setTextRenderSize({kWidth, kHeight});
    paging.setTextAttributes(readerPageAttributes());
    paging.setContentText(text);
    paging.paginate();
    return paging.pageCount();
}

// Pages as Pango lays them out: one layout per paragraph, lines stacked with the spacing, a page
// ending before the line that would cross the bottom.
class PangoPager {
public:
    // Unhinted metrics and style with unrounded glyph positions, so line heights are not snapped;
    // the size is absolute, in Pango units.
    PangoPager() {
        m_map = pango_cairo_font_map_new();
        m_ctx = pango_font_map_create_context(m_map);
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(m_ctx, o);
        cairo_font_options_destroy(o);
        pango_context_set_round_glyph_positions(m_ctx, FALSE);
        pango_context_set_language(m_ctx, pango_language_from_string("zh-cn"));
        m_desc = pango_font_description_from_string("Noto Sans CJK SC");
        pango_font_description_set_absolute_size(m_desc, kSize * PANGO_SCALE);
    }
    ~PangoPager() {
        pango_font_description_free(m_desc);
        g_object_unref(m_ctx);
        g_object_unref(m_map);
    }

    size_t pages(const std::string& text) {
        size_t pages = 1;
        double y = 0;
        size_t start = 0;
        PangoLayout* layout = pango_layout_new(m_ctx);
        pango_layout_set_font_description(layout, m_desc);
        pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_justify(layout, TRUE);
        while (start < text.size()) {
            size_t nl = text.find('\n', start);
            // The last paragraph, which has no newline, ends at the text's end; start = end + 1
            // then steps past the newline or ends the loop.
            size_t end = nl == std::string::npos ? text.size() : nl;
            pango_layout_set_text(layout, text.data() + start, static_cast<int>(end - start));
            PangoLayoutIter* it = pango_layout_get_iter(layout);
            do {
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(it, nullptr, &logical);
                double h = logical.height / static_cast<double>(PANGO_SCALE);
                // The y > 0 guard puts a line taller than the page on an empty page rather than
                // opening page after page.
                if (y > 0 && y + h > kHeight) {
                    ++pages;
                    y = 0;
                }
                y += h + kSpacing;
            } while (pango_layout_iter_next_line(it));
            pango_layout_iter_free(it);
            start = end + 1;
        }
        g_object_unref(layout);
        return pages;
    }

private:
    PangoFontMap* m_map = nullptr;
    PangoContext* m_ctx = nullptr;
    PangoFontDescription* m_desc = nullptr;
};

// The page count of the last iteration is reported as a counter.
void BM_PaginateChapter50k(benchmark::State& state) {
    home();
    const std::string& text = chapter50k();
    size_t pages = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pages = paginate(text));
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_PaginateChapter50k)->Unit(benchmark::kMillisecond);

// Chapters are paged one by one, so each chapter starts on a new page and the total is their sum.
void BM_PaginateBook2M(benchmark::State& state) {
    home();
    const auto& chapters = book2M();
    size_t pages = 0;
    for (auto _ : state) {
        pages = 0;
        for (const auto& c : chapters) {
            pages += paginate(c);
        }
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["chapters"] = static_cast<double>(chapters.size());
}
BENCHMARK(BM_PaginateBook2M)->Unit(benchmark::kMillisecond);

void BM_PangoChapter50k(benchmark::State& state) {
    PangoPager pager;
    const std::string& text = chapter50k();
    size_t pages = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pages = pager.pages(text));
    }
    state.counters["pages"] = static_cast<double>(pages);
}
// The fixed count changes the run's name to "BM_PangoChapter50k/iterations:5", the name
// RatioReporter looks up.
BENCHMARK(BM_PangoChapter50k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PangoBook2M(benchmark::State& state) {
    PangoPager pager;
    const auto& chapters = book2M();
    size_t pages = 0;
    for (auto _ : state) {
        pages = 0;
        for (const auto& c : chapters) {
            pages += pager.pages(c);
        }
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = static_cast<double>(pages);
}
// Likewise named "BM_PangoBook2M/iterations:1" for the ratio lookup.
BENCHMARK(BM_PangoBook2M)->Unit(benchmark::kMillisecond)->Iterations(1);

// One page of the chapter as the reading screen shows it: its frame and a context of the text
// area's size at scale 2.
struct Page {
    // stringOfPage(3) is the fourth page, so the chapter must paginate to at least four pages; the
    // text is drawn black.
    Page() {
        home();
        E_Paging paging;
        paging.setTextRenderSize({kWidth, kHeight});
        paging.setTextAttributes(readerPageAttributes());
        paging.setContentText(chapter50k());
        paging.paginate();
        text = paging.stringOfPage(3);
        attrs = paging.stringAttrWithFont(18);
        attrs.foregroundColor = gfx::Color::black();
    }
    std::string text;
    text::Attributes attrs;
};

const Page& page() {
    static const Page p;
    return p;
}

// Fills the whole 375 × 617 context, so each draw starts from the same background.
void paintPaper(gfx::Context& ctx) {
    ctx.setFillColor(gfx::Color(0.95, 0.95, 0.90));
    ctx.fillRect({0, 0, 375, 617});
}

void BM_DrawPageScale2(benchmark::State& state) {
    const Page& p = page();
    // The frame is laid out once, before timing, so the loop times only the paper and the drawing
    // of the frame.
    text::Framesetter fs(text::AttributedString(p.text, p.attrs));
    text::Frame frame = fs.createFrame({0, 0}, gfx::Rect(5, 20, kWidth, kHeight));
    auto ctx = gfx::Context::bitmap({375, 617}, 2, true);
    for (auto _ : state) {
        paintPaper(*ctx);
        frame.draw(*ctx, true);
    }
    state.counters["chars"] = static_cast<double>(ns::utf16Length(p.text));
    state.counters["lines"] = static_cast<double>(frame.lines().size());
    size_t glyphs = 0;
    for (const auto& run : frame.glyphRuns(true)) {
        glyphs += run.glyphs.size();
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
    // The label shows the family actually used, to compare with Pango's label.
    state.SetLabel(p.attrs.font->familyName());
}
BENCHMARK(BM_DrawPageScale2)->Unit(benchmark::kMillisecond);

// The same page text drawn by Pango into the same kind of context: one justified layout per
// paragraph (laid out before the timing), stacked with the paragraph spacing, unhinted as above.
void BM_PangoDrawPageScale2(benchmark::State& state) {
    const Page& p = page();
    auto ctx = gfx::Context::bitmap({375, 617}, 2, true);
    cairo_t* cr = ctx->cairo();
    // Made from the benchmark's own cairo context, so Pango draws into the same bitmap; unlike
    // PangoPager, gray antialiasing is also set.
    PangoContext* pango = pango_cairo_create_context(cr);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango, o);
    cairo_font_options_destroy(o);
    pango_context_set_round_glyph_positions(pango, FALSE);
    pango_context_set_language(pango, pango_language_from_string("zh-cn"));
    // The family and point size come from the page's attributes, so both sides draw the same font
    // at the same size.
    PangoFontDescription* desc = pango_font_description_from_string(p.attrs.font->familyName().c_str());
    pango_font_description_set_absolute_size(desc, p.attrs.font->pointSize * PANGO_SCALE);
    std::vector<PangoLayout*> layouts;
    int lines = 0;
    int glyphs = 0;
    for (size_t start = 0; start < p.text.size();) {
        // find returns npos for the last paragraph; min turns it into the text's size.
        size_t end = std::min(p.text.find('\n', start), p.text.size());
        PangoLayout* layout = pango_layout_new(pango);
        pango_layout_set_font_description(layout, desc);
        pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_justify(layout, TRUE);
        // Spacing between lines inside a paragraph; between paragraphs the draw loop adds kSpacing
        // itself.
        pango_layout_set_spacing(layout, static_cast<int>(kSpacing * PANGO_SCALE));
        pango_layout_set_text(layout, p.text.data() + start, static_cast<int>(end - start));
        lines += pango_layout_get_line_count(layout);
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        do {
            // The iterator gives a null run at the end of each line, and those are skipped when
            // counting glyphs.
            if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it)) {
                glyphs += run->glyphs->num_glyphs;
            }
        } while (pango_layout_iter_next_run(it));
        pango_layout_iter_free(it);
        layouts.push_back(layout);
        start = end + 1;
    }
    // The face Pango found for the family, to show it is the one the page is drawn with.
    PangoFont* font = pango_context_load_font(pango, desc);
    PangoFontDescription* found = font ? pango_font_describe(font) : nullptr;
    state.SetLabel(found ? pango_font_description_get_family(found) : "?");
    if (found) {
        pango_font_description_free(found);
    }
    if (font) {
        g_object_unref(font);
    }
    pango_font_description_free(desc);
    for (auto _ : state) {
        paintPaper(*ctx);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // Starts at the same origin (5, 20) as the frame in BM_DrawPageScale2.
        double y = 20;
        for (PangoLayout* layout : layouts) {
            cairo_move_to(cr, 5, y);
            pango_cairo_show_layout(cr, layout);
            int height = 0;
            pango_layout_get_size(layout, nullptr, &height);
            // The layout's height is in Pango units, so it is divided by PANGO_SCALE before the
            // paragraph gap is added.
            y += height / static_cast<double>(PANGO_SCALE) + kSpacing;
        }
    }
    for (PangoLayout* layout : layouts) {
        g_object_unref(layout);
    }
    g_object_unref(pango);
    state.counters["lines"] = lines;
    state.counters["glyphs"] = glyphs;
}
BENCHMARK(BM_PangoDrawPageScale2)->Unit(benchmark::kMillisecond);

// Prints how many times faster the paginator is than Pango on the same text, and the page drawing
// ratio (from the medians when the runs are repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps each run's adjusted real time by name before printing; repeated runs arrive as
    // aggregates with a "_median" suffix.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Printed after the console table. The ratio is Pango's time over ours: 50 ms against 1 ms
    // prints 50.0x.
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* pango, const char* ours, const char* label) {
            double p = time(pango), o = time(ours);
            if (p > 0 && o > 0) {
                std::printf("%s: paginator %.1fx faster than Pango\n", label, p / o);
            }
        };
        ratio("BM_PangoChapter50k/iterations:5", "BM_PaginateChapter50k", "50k chapter");
        ratio("BM_PangoBook2M/iterations:1", "BM_PaginateBook2M", "2M book");
        double p = time("BM_PangoDrawPageScale2"), o = time("BM_DrawPageScale2");
        if (p > 0 && o > 0) {
            std::printf("page drawing: %.2fx Pango's speed (Pango time / ours)\n", p / o);
        }
    }

private:
    // The median when the run was repeated, else the single run's time; 0 when not run.
    double time(const std::string& name) const {
        // The median is preferred over the single run's time.
        for (const std::string& key : {name + "_median", name}) {
            if (auto it = m_times.find(key); it != m_times.end()) {
                return it->second;
            }
        }
        return 0;
    }

    std::map<std::string, double> m_times;
};

}  // namespace

// A custom main so the ratio reporter replaces the default console output; it returns 0 whatever
// the runs report.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
