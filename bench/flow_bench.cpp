// The cost of one lock-step frame advance with four players, the game's controls defined:
// four players on this machine (local play), and one here with three remote players whose
// states have arrived (online, desync detection on; the remote states are made in the loop, as
// their messages would make them, and agree with ours). Five runs each; the table takes the
// median.
#include <benchmark/benchmark.h>

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/setup.h"
#include "lockstep/state.h"
#include "net/drivers.h"
#include "net/match.h"
#include "runtime/clock.h"

namespace {

void start_match(bool online) {
    rt::clock_use_virtual(true);
    dp_game_handlers h;
    h.start = [] {};  // the match stays in this room
    dp_setup(h);
    g_dp_debug_state = 0;
    dp_host(-1);
    for (size_t slot = 1; slot < 4; ++slot) {
        const dp_player_ref p = dp_player_create();
        p->uid = online ? 2 + static_cast<double>(slot) : g_dp_local_uid;
        g_dp_player_list[slot] = p;
    }
    if (online) {
        g_dp_net_is_online = true;
        g_dp_flow_delay = 3;
        dp_flow_start();
    } else {
        dp_start();
    }
}

void BM_FrameAdvanceFourLocal(benchmark::State& state) {
    start_match(false);
    for (auto _ : state) {
        dp_flow_next();
        benchmark::DoNotOptimize(g_dp_flow_currentSeed);
    }
    dp_reset();
}
BENCHMARK(BM_FrameAdvanceFourLocal)->MinTime(0.1)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_FrameAdvanceOneLocalThreeRemote(benchmark::State& state) {
    start_match(true);
    for (auto _ : state) {
        dp_flow_next();
        // The remote machines agree: their states of this frame carry its check value.
        for (size_t slot = 1; slot < 4; ++slot) {
            const dp_state_ref s = dp_state_create();
            s->seed = g_dp_flow_currentSeed;
            g_dp_player_list[slot]->stateQueue.push_back(s);
        }
    }
    if (g_dp_player_list[1] == nullptr) state.SkipWithError("a remote machine was dropped");
    dp_reset();
}
BENCHMARK(BM_FrameAdvanceOneLocalThreeRemote)->MinTime(0.1)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace
