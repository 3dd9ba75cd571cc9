// Keyed-archive reading of shared objects: an archive whose objects each refer twice to the next
// (a few hundred bytes for 40 levels) must decode in well under a millisecond; decoding every
// reference afresh would take 2^levels steps.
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

}  // namespace

BENCHMARK_MAIN();
