// The binding language's costs: a frame's evaluation of the game's ten default bindings (no
// text is parsed on that path; five runs, the table takes the median), parsing a binding, and
// resolving a long-form word. The last two happen only as controls are loaded or edited.
#include <benchmark/benchmark.h>

#include "input/input.h"
#include "lockstep/setup.h"
#include "runtime/devices.h"

namespace {

// The library as the game sets it up, with its buttons, on scripted devices: the first pad's
// left stick pushed left and Up held.
void start_input() {
    dp_setup();
    rt::devices_reset();
    rt::devices_pad_connected(0, true);
    rt::devices_pad_axis(0, rt::gp_axislh, -0.8);
    rt::devices_key(rt::vk_up, true);
    rt::devices_latch();
}

void BM_EvaluateDefaultBindings(benchmark::State& state) {
    start_input();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < g_dp_button_count; ++i) {
            sum += dp_input_node_exec_expr(g_dp_button_nodes[i], g_dp_button_inputs[i], 0, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EvaluateDefaultBindings)->MinTime(0.1)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_ParseBinding(benchmark::State& state) {
    start_input();
    const auto node = dp_input_node_create();
    for (auto _ : state) {
        benchmark::DoNotOptimize(dp_input_node_set_expr(node, "Z|Y|W|Up|gamepad1b1"));
    }
}
BENCHMARK(BM_ParseBinding);

void BM_ResolveLongForm(benchmark::State& state) {
    start_input();
    for (auto _ : state) {
        benchmark::DoNotOptimize(dp_input_parse_input("gamepad1_shoulder_trigger_right"));
    }
}
BENCHMARK(BM_ResolveLongForm);

}  // namespace
