// The reader's cleaning of a chapter: the advertising-line cleaner followed by the HTML-to-plain-text
// conversion, as the reading screen runs them while a chapter opens. The plain row-by-row cleaner of
// the tests runs beside the real one for the ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "../tests/sources/cleaner/CleanerReference.h"
#include "platform/foundation/Strings.h"
#include "sources/text/HtmlText.h"
#include "sources/text/bookContentReplaceUrlOrSomeOthersStr.h"

namespace {

// A 20,000-unit chapter (the size of a long web-novel chapter) with a few advertising lines.
const std::string& chapter() {
    static const std::string text = ns::fromUtf16(cleaner_reference::realisticChapter(1, 20000));
    return text;
}

// About 1 MB of UTF-8: a whole book's worth of chapters pasted together.
const std::string& megabyte() {
    static const std::string text = ns::fromUtf16(cleaner_reference::realisticChapter(2, 350000));
    return text;
}

// 1 MiB of UTF-8 exactly: the same kind of text, made long enough and cut at a character boundary
// just before the mebibyte, the rest filled up with ASCII prose.
const std::string& mebibyte() {
    static const std::string text = [] {
        constexpr std::size_t kBytes = 1 << 20;
        std::string t = ns::fromUtf16(cleaner_reference::realisticChapter(3, 500000));
        std::size_t cut = std::min(t.size(), kBytes);
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        t.resize(cut);
        t.resize(kBytes, 'x');
        return t;
    }();
    return text;
}

// 258 literal replace-all passes, exact matching only: what a direct port of the row list would do.
std::u16string literalPasses(std::u16string text) {
    for (const std::string_view line : AdvertisingLines::rows()) {
        const std::u16string row = ns::toUtf16(line);
        std::u16string out;
        out.reserve(text.size());
        std::size_t from = 0;
        for (std::size_t at = text.find(row); at != std::u16string::npos; at = text.find(row, from)) {
            out.append(text, from, at - from);
            from = at + row.size();
        }
        out.append(text, from);
        text.swap(out);
    }
    return text;
}

void cleanAndConvert(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::string plain = HtmlText::plainText(
            bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(text));
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void referenceCleanAndConvert(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::string plain = HtmlText::plainText(ns::fromUtf16(cleaner_reference::clean(ns::toUtf16(text))));
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void literalPassesAndConvert(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::string plain = HtmlText::plainText(ns::fromUtf16(literalPasses(ns::toUtf16(text))));
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Chapter20k_CleanAndConvert(benchmark::State& state) {
    cleanAndConvert(state, chapter());
}
void BM_Chapter20k_RowByRowReferenceAndConvert(benchmark::State& state) {
    referenceCleanAndConvert(state, chapter());
}
void BM_Chapter20k_258LiteralPassesAndConvert(benchmark::State& state) {
    literalPassesAndConvert(state, chapter());
}
// The same chain kept in UTF-16 between the steps: one conversion in, one out.
void BM_Chapter20k_CleanAndConvertUtf16(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string units = ns::toUtf16(chapter());
        units = HtmlText::plainText(
            std::u16string_view(bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(
                std::u16string_view(units))));
        std::string plain = ns::fromUtf16(units);
        benchmark::DoNotOptimize(plain);
    }
}
// The cleaner alone, at three sizes: its rate per byte should not depend on the size.
void cleanOnly(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::string out = bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["units"] = static_cast<double>(ns::utf16Length(text));
}
void BM_Chapter20k_CleanOnly(benchmark::State& state) {
    cleanOnly(state, chapter());
}
void BM_Units350k_CleanOnly(benchmark::State& state) {
    cleanOnly(state, megabyte());
}
void BM_Mebibyte_CleanOnly(benchmark::State& state) {
    cleanOnly(state, mebibyte());
}
void BM_Chapter20k_ConvertOnly(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = HtmlText::plainText(chapter());
        benchmark::DoNotOptimize(out);
    }
}
void BM_Megabyte_CleanAndConvert(benchmark::State& state) {
    cleanAndConvert(state, megabyte());
}
void BM_Megabyte_RowByRowReferenceAndConvert(benchmark::State& state) {
    referenceCleanAndConvert(state, megabyte());
}

BENCHMARK(BM_Chapter20k_CleanAndConvert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chapter20k_RowByRowReferenceAndConvert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chapter20k_258LiteralPassesAndConvert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chapter20k_CleanAndConvertUtf16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chapter20k_CleanOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Units350k_CleanOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mebibyte_CleanOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chapter20k_ConvertOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Megabyte_CleanAndConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Megabyte_RowByRowReferenceAndConvert)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
