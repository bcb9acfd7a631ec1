// The runtime as a fresh program finds it, for the benchmarks that install the whole game in
// this process after others have run: on the virtual clock, no devices held, the draw state,
// the world, the objects, the rooms and the sounds back to their start.
#pragma once

#include "runtime/audio.h"
#include "runtime/clock.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace bench {

inline void clean_slate() {
    rt::clock_use_virtual(true);
    rt::clock_reset();
    rt::devices_reset();
    rt::draw_reset_state();
    rt::draw_enable_drawevent(true);
    rt::world_reset();
    rt::objects_clear();
    rt::rooms_clear();
    rt::audio_reset();
}

}  // namespace bench
