// Cost of one draw from the shared generator: the game draws thousands per step (particles,
// spawns, the view shake), so a draw must stay in the nanoseconds.
#include "runtime/random.h"

#include <benchmark/benchmark.h>

namespace {

void BM_random(benchmark::State& state) {
    rt::random_set_seed(1);
    for (auto _ : state) benchmark::DoNotOptimize(rt::random(100));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_random);

void BM_irandom(benchmark::State& state) {
    rt::random_set_seed(1);
    for (auto _ : state) benchmark::DoNotOptimize(rt::irandom(100));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_irandom);

void BM_choose(benchmark::State& state) {
    rt::random_set_seed(1);
    for (auto _ : state) benchmark::DoNotOptimize(rt::choose({1, 2, 3, 4}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_choose);

}  // namespace
