// Cost of one draw from the shared generator (particles, spawns, the view shake all draw), so a
// draw must stay in the nanoseconds. Five runs each; the table takes the median.
#include "runtime/random.h"

#include <benchmark/benchmark.h>

namespace {

void BM_random(benchmark::State& state) {
    rt::random_set_seed(1);
    for (auto _ : state) benchmark::DoNotOptimize(rt::random(100));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_random)->MinTime(0.1)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_irandom(benchmark::State& state) {
    rt::random_set_seed(1);
    for (auto _ : state) benchmark::DoNotOptimize(rt::irandom(100));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_irandom)->MinTime(0.1)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_choose(benchmark::State& state) {
    rt::random_set_seed(1);
    for (auto _ : state) benchmark::DoNotOptimize(rt::choose({1, 2, 3, 4}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_choose)->MinTime(0.1)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace
