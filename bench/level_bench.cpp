// The cost of one step of a busy level: the construction yard with four players, thirty enemies
// and fifty bullets in flight, with everything a step does there (waves, crates, enemies and
// their corpses, effects, the backdrop, the director's and the boxes' Draw events). Before each
// timed step the scene is topped up again (enemies shot down, bullets spent), untimed.
//
// Reported: the time of one step, and `budget_percent`, that time as a share of the 10 ms a step
// may take at 100 steps per second (the library prints this inverted rate with an "s").
// "Drawn" also rasterises the frame, as a window would show it.
#include <benchmark/benchmark.h>

#include <string>

#include "app/install.h"
#include "clean_slate.h"
#include "hud/text.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/projectiles.h"
#include "game/room_ids.h"
#include "game/uber_cont.h"
#include "input/globals.h"
#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "lockstep/state.h"
#include "net/match.h"
#include "runtime/assets.h"
#include "runtime/audio.h"
#include "runtime/clock.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/files.h"
#include "runtime/graphics_assets.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/room.h"
#include "runtime/system.h"
#include "runtime/world.h"

namespace {

constexpr int players = 4, enemies = 30, bullets = 50;
constexpr double step_budget_seconds = 0.010;

// The whole game installed, as the program does at start-up, and the shipped yard entered
// through a small start room that makes the game record.
bool enter_yard() {
    bench::clean_slate();
    if (!rt::assets_load_graphics().empty()) return false;
    rt::parameters_set({"firepit"});
    game_globals_reset();
    firepit_install();
    draw_stack_reset();
    dp_setup();
    g_dp_net_is_online = false;
    g_dp_input_async0 = dp_state_create();
    g_dp_input_async1 = dp_state_create();
    // Profile writes (the play count) go to a scratch folder.
    rt::save_folder_set("/tmp/firepit-level-bench");
    rt::random_set_seed(1234);

    rt::Room yard;
    bool found = false;
    for (const rt::AssetFile& f : rt::asset_files_of_kind(".room")) {
        std::string error;
        if (rt::room_parse(f.text, f.path, yard, error) && yard.index == rm_level0) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    rt::Room start;
    start.index = 0;
    start.name = "rm_bench_start";
    start.code = "level_bench_start";
    start.instances = {{"UberCont", 0, 0, ""}};
    rt::room_add(start);
    rt::room_add(yard);
    rt::room_code_register("level_bench_start", [] { rt::room_goto(rm_level0); });
    std::string error;
    if (!rt::world_start(error)) return false;
    rt::first<UberCont>()->difficulty = 3;
    rt::world_step();
    return rt::room() == rm_level0;
}

// Spots inside the yard's walls, from the benchmark's own sequence (the game's generator is
// left to the game).
struct Spots {
    unsigned state = 99;
    double next(double lo, double hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * ((state >> 8) / 16777216.0);
    }
};

void top_up(Spots& spots) {
    for (int slot = static_cast<int>(rt::instance_number(obj_Player)); slot < players; ++slot) {
        if (Player* p = rt::create<Player>(spots.next(30, 230), 82)) p->dp_index = slot;
    }
    rt::with<Player>([](Player& p) { p.shield = 10; });  // nobody ends the run
    for (int n = rt::instance_number(obj_enemy); n < enemies; ++n) {
        const int kind = n % 3 == 0 ? obj_Flyer : n % 3 == 1 ? obj_Zombie : obj_Fattie;
        rt::instance_create(spots.next(30, 230), spots.next(20, 80), kind);
    }
    for (int n = rt::instance_number(obj_Bullet); n < bullets; ++n) {
        if (Bullet* b = rt::create<Bullet>(spots.next(30, 230), spots.next(20, 140))) {
            b->motion_set(spots.next(0, 360), 4);
        }
    }
}

// One step as the program runs it without a sound device: the voices age with the step's time.
void one_step() {
    rt::clock_step(rt::room_speed);
    rt::devices_latch();
    rt::world_step();
    rt::audio_advance_ms(1000.0 / rt::room_speed);
}

void busy_level(benchmark::State& state, bool drawn) {
    if (!enter_yard()) {
        state.SkipWithError("the yard could not be entered");
        return;
    }
    rt::renderer_set_rasterize(drawn);
    Spots spots;
    for (int i = 0; i < 200; ++i) {  // settle: waves, corpses and smoke under way
        top_up(spots);
        one_step();
    }
    for (auto _ : state) {
        state.PauseTiming();
        top_up(spots);
        state.ResumeTiming();
        one_step();
    }
    state.counters["budget_percent"] = benchmark::Counter(
        step_budget_seconds / 100,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["instances"] = rt::instance_number(rt::all);
    dp_reset();
    rt::world_reset();
}

void BM_BusyLevelStep(benchmark::State& state) {
    busy_level(state, false);
}
// A fixed number of steps: corpses and smoke pile up as a run goes on, so every run of the
// benchmark measures the same stretch of play.
constexpr int timed_steps = 2000;
BENCHMARK(BM_BusyLevelStep)->Unit(benchmark::kMicrosecond)->Iterations(timed_steps);

void BM_BusyLevelStepDrawn(benchmark::State& state) {
    busy_level(state, true);
}
BENCHMARK(BM_BusyLevelStepDrawn)->Unit(benchmark::kMicrosecond)->Iterations(timed_steps);

}  // namespace
