#include "app/loop.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/sound_record.h"
#include "runtime/audio.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// Sleeps until the next step is due. A run that fell far behind (a stall, a debugger) starts
// counting again from now instead of racing to catch up.
void pace(Clock::time_point& next) {
    const double speed = rt::room_speed > 0 ? rt::room_speed : 50;
    next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / speed));
    const auto now = Clock::now();
    if (next < now - std::chrono::milliseconds(250)) {
        next = now;
    } else {
        std::this_thread::sleep_until(next);
    }
}

// Writes the pictures asked for this step; a file that cannot be written is reported and
// the run goes on, ending with a failure status.
bool save_screenshots(const Options& options, long long step) {
    bool ok = true;
    for (const auto& [at, file] : options.screenshots) {
        if (at != step) continue;
        if (!rt::framebuffer_save_png(file)) {
            std::fprintf(stderr, "firepit: cannot write the screenshot %s\n", file.c_str());
            ok = false;
        }
    }
    return ok;
}

// A traced run says when its first frame is out, on the monotonic clock every program on the
// machine reads, so start-up can be timed from outside apart from the rest of the run (the
// start-up benchmark does). Under the virtual clock the line holds no time: the same input
// script must give the same trace.
void trace_first_frame(const Options& options) {
    if (options.virtual_clock) {
        rt::show_debug_message("first frame presented");
        return;
    }
    const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    char line[80];
    std::snprintf(line, sizeof line, "first frame presented at %.6f s on the monotonic clock", now);
    rt::show_debug_message(line);
}

}  // namespace

int run(const Options& options, rt::Backend& backend) {
    std::string error;
    if (!rt::world_start(error)) {
        std::fprintf(stderr, "firepit: %s\n", error.c_str());
        return 1;
    }
    if (options.steps == 0) rt::world_end_now();
    int status = 0;
    auto next = Clock::now();
    SoundRecord sound;
    // A wait inside a step (the start of a network match) keeps the window answering.
    rt::clock_set_wait_pump([&backend] { backend.pump_during_wait(); });
    long long step = 0;
    for (; !rt::world_ended(); ++step) {
        if (options.virtual_clock) rt::clock_step(rt::room_speed);
        backend.pump();
        rt::devices_latch();
        if (backend.close_requested() || (options.steps > 0 && step + 1 >= options.steps)) {
            rt::world_stop_after_step();
        }
        rt::world_step();
        // Without a sound device nothing pulls the mixer: voices advance with the step's time,
        // mixed into the recording when one is kept.
        const double step_ms = 1000.0 / (rt::room_speed > 0 ? rt::room_speed : 50);
        if (options.audio.empty()) {
            rt::audio_advance_ms(step_ms);
        } else {
            sound.add_ms(step_ms);
        }
        // The Draw stage has finished the frame (or left the last one while drawing is off); a
        // window shows it only when it is new.
        backend.present(rt::framebuffer_pixels(), rt::framebuffer_width(),
                        rt::framebuffer_height());
        if (step == 0 && !options.trace.empty()) trace_first_frame(options);
        if (!save_screenshots(options, step)) status = 1;
        if (!options.unpaced && !rt::world_ended()) pace(next);
    }
    if (backend.failed()) status = 1;
    // A traced run with a window says how many of its steps showed a new picture.
    if (const long long shown = backend.pictures_shown(); shown > 0 && !options.trace.empty()) {
        rt::show_debug_message("pictures shown: " + std::to_string(shown) + " in " +
                               std::to_string(step) + " steps");
    }
    if (!options.audio.empty() && !sound.save(options.audio)) {
        std::fprintf(stderr, "firepit: cannot write the sound to %s\n", options.audio.c_str());
        status = 1;
    }
    rt::clock_set_wait_pump(nullptr);
    rt::world_reset();
    return status;
}

}  // namespace app
