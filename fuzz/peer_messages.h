// What the peer-message fuzz targets share: the library started with the game's controls, as
// the program has it when messages arrive, and a buffer holding the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"

namespace fuzzpeer {

inline bool start() {
    rt::debug_set_trace_file("/dev/null");  // refused messages say so
    dp_setup();
    return true;
}

inline void noop() {}
inline void noop_slot(int) {}

// For the targets of the network layer: the layer installed and the library started with a
// game that does nothing at its start, steps and departures, on the virtual clock (the start's
// wait jumps instead of sleeping).
inline bool start_online() {
    rt::debug_set_trace_file("/dev/null");
    rt::clock_use_virtual(true);
    dp_net_install();
    dp_game_handlers h;
    h.start = noop;
    h.step = noop;
    h.departure = noop_slot;
    dp_setup(h);
    g_dp_flow_on_end = noop;
    return true;
}

// A buffer of exactly the bytes (at least one byte: the runtime has no empty buffers).
inline int buffer_of(const std::uint8_t* data, std::size_t size) {
    const int b = rt::buffer_create(size > 0 ? static_cast<int>(size) : 1, rt::buffer_fixed, 1);
    for (std::size_t i = 0; i < size; ++i) rt::buffer_write(b, rt::buffer_u8, data[i]);
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    return b;
}

}  // namespace fuzzpeer
