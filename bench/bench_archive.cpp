// Keyed-archive reading of shared objects: an archive whose objects each refer twice to the next
// (a few hundred bytes for 40 levels) must decode in well under a millisecond; decoding every
// reference afresh would take 2^levels steps. And of long arrays: time linear in the length, where
// fetching each element by its index from the start of the array took quadratic time (seconds for
// 100,000 elements, 2 million never finished).
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/KeyedArchiveSample.h"
#include "platform/foundation/KeyedArchiver.h"

namespace {

void BM_UnarchiveSharedLevels(benchmark::State& state) {
    const std::string bytes = archive_sample::sharedLevels(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto value = ns::unarchiveObject(bytes, "root");
        if (!value) {
            state.SkipWithError("the archive did not decode");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_UnarchiveSharedLevels)->Arg(24)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_UnarchiveLongArray(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string bytes = archive_sample::longArray(count);
    for (auto _ : state) {
        auto value = ns::unarchiveObject(bytes, "root");
        if (!value || value->count() != count) {
            state.SkipWithError("the archive did not decode");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_UnarchiveLongArray)->Arg(25000)->Arg(100000)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
