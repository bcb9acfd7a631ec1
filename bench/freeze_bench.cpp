// What the lock-step flow's freeze between two frames costs the real program in a level: the
// program's own start-up and frame loop, here in this process, headless, drawing every frame
// as a window would, unpaced on the virtual clock, through the busy run's menus into the
// construction yard and 3,000 steps of running and shooting there. A level runs through the
// flow, which freezes the game world after each frame and wakes it for the next.
//
// The freeze and the wake are timed where the flow makes them: the link routes the calls
// through the wrappers below (-Wl,--wrap). Each brings the collision index up to date before
// its time is taken, so that the index work it leaves for the next query counts as its own.
// The figure is the time of a freeze and a wake over the time of the two steps of a frame they
// ran in, each the median over the run, on the steady clock (the goal: under 2%).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/install.h"
#include "clean_slate.h"
#include "game/globals.h"
#include "hud/text.h"
#include "lockstep/globals.h"
#include "measure.h"
#include "net/match.h"
#include "program_run.h"
#include "runtime/assets.h"
#include "runtime/audio.h"
#include "runtime/clock.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/files.h"
#include "runtime/graphics_assets.h"
#include "runtime/headless/headless_backend.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/room.h"
#include "runtime/system.h"
#include "runtime/world.h"
#include "runtime/world_state.h"

namespace {

// The steady clock, read without a system call: the processor-time clock of a thread costs
// one, which would weigh on a call of a microsecond or two.
double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool g_timing = false;        // only the benchmark below times the calls
std::vector<double> g_calls;  // the seconds of each freeze and wake that changed the state

}  // namespace

// The calls the flow makes, timed. The names are the functions' names as the linker sees them.
extern "C" void __real__Z22dp_flow_deactivateGamev();
extern "C" void __real__Z20dp_flow_activateGamev();

template <void (*real)()>
static void timed_call() {
    if (!g_timing) {
        real();
        return;
    }
    const bool was = g_dp_flow_gameIsActivated;
    const double t0 = seconds_now();
    real();
    rt::detail::flush();  // what the call left to the index is its cost too
    const double took = seconds_now() - t0;
    if (was != g_dp_flow_gameIsActivated) g_calls.push_back(took);
}

extern "C" void __wrap__Z22dp_flow_deactivateGamev() {
    timed_call<__real__Z22dp_flow_deactivateGamev>();
}
extern "C" void __wrap__Z20dp_flow_activateGamev() {
    timed_call<__real__Z20dp_flow_activateGamev>();
}

namespace {

constexpr int kSteps = 3000;

// The program's start-up, as main does it, with a clean slate first.
bool start_program(bench::SaveFolder& home, rt::InputScript& script) {
    bench::clean_slate();
    game_globals_reset();
    draw_stack_reset();
    rt::renderer_set_rasterize(true);
    rt::save_folder_set(home.path);
    rt::parameters_set({"firepit"});
    if (!rt::assets_load_graphics().empty()) return false;
    firepit_install();
    std::string error;
    if (!rt::objects_check(error) || !rt::rooms_load_assets(error) || !rt::rooms_check(error)) {
        return false;
    }
    if (!rt::script_parse(bench::busy_script(kSteps), "busy", script, error)) return false;
    return rt::world_start(error);
}

void BM_FreezeShareOfLevelStep(benchmark::State& state) {
    bench::SaveFolder home;
    rt::InputScript script;
    if (!start_program(home, script)) {
        state.SkipWithError("the program could not start");
        return;
    }
    auto backend = rt::make_headless_backend(std::move(script));
    g_calls.clear();
    std::vector<double> steps;  // the seconds of each step in the level
    long long instances = 0;
    for (auto _ : state) {
        // The frame loop of the program, as it runs without a sound device.
        for (long long step = 0; step < kSteps && !rt::world_ended(); ++step) {
            rt::clock_step(rt::room_speed);
            backend->pump();
            rt::devices_latch();
            const bool in_level = step >= bench::kBusyLevelFrom;
            g_timing = in_level;
            const double t0 = seconds_now();
            rt::world_step();
            if (in_level) {
                steps.push_back(seconds_now() - t0);
                instances += rt::instance_number(rt::all);
            }
            g_timing = false;
            rt::audio_advance_ms(1000.0 / (rt::room_speed > 0 ? rt::room_speed : 50));
            backend->present(rt::framebuffer_pixels(), rt::framebuffer_width(),
                             rt::framebuffer_height());
        }
        double total = 0;
        for (double t : steps) total += t;
        state.SetIterationTime(total);
    }
    // A frame is two steps: the one that advances it (and wakes the game) and the one that
    // stands still (frozen in its first event). Medians, so that a moment the machine gave to
    // another process weighs on neither.
    std::vector<double> frames;
    for (size_t i = 0; i + 1 < steps.size(); i += 2) frames.push_back(steps[i] + steps[i + 1]);
    if (g_calls.size() < kSteps / 2 || frames.empty()) {
        state.SkipWithError("the level did not run through the lock-step flow");
    } else {
        // What two readings of the clock around nothing take is not the calls' cost.
        std::vector<double> empty;
        for (int i = 0; i < 1001; ++i) {
            const double t0 = seconds_now();
            rt::detail::flush();
            empty.push_back(seconds_now() - t0);
        }
        const double call = std::max(0.0, bench::median(g_calls) - bench::median(empty));
        const double frame = bench::median(frames);
        state.counters["freeze_share"] = 2 * call / frame;
        state.counters["freeze_us"] = call * 1e6;
        state.counters["frame_us"] = frame * 1e6;
        state.counters["instances"] =
            static_cast<double>(instances) / static_cast<double>(steps.size());
    }
    dp_reset();
    rt::world_reset();
    rt::clock_use_virtual(false);
}
BENCHMARK(BM_FreezeShareOfLevelStep)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
